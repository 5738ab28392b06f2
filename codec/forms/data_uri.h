// Data URIs (RFC 2397) wherever they stand in a text: an HTML attribute, CSS "url(…)", Markdown,
// a JSON string, or the text on its own. Only those whose header ends in ";base64" are taken: the
// others carry their bytes percent-encoded, not as Base64.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace codec::forms {

struct DataUri {
  // The Base64 text after the comma, up to the quote or bracket that closes the URI, or else to
  // the first character that Base64 text, percent-encoded or wrapped, never holds.
  std::u16string_view payload;
  // The media type in lower case; "text/plain" when the header names none, as RFC 2397 says.
  std::string media_type;
  // The "charset" parameter as written, or empty.
  std::string charset;
  // How many Base64 data URIs the text holds, this one included.
  std::size_t count = 0;
};

// The first Base64 data URI in `text`.
std::optional<DataUri> FindDataUri(std::u16string_view text);

}  // namespace codec::forms
