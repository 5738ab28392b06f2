#include "data_uri.h"

#include "text_shape.h"

namespace codec::forms {
namespace {

constexpr std::u16string_view kScheme = u"data:";

bool IsAsciiAlphanumeric(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// A character of a media type, a parameter's name or an unquoted value (RFC 2045's tokens).
bool IsTokenCharacter(char16_t c) {
  return c > u' ' && c < 0x7F &&
         std::u16string_view(u"()<>@,;:\\\"/[]?=").find(c) == std::u16string_view::npos;
}

std::string AsciiText(std::u16string_view text, bool lower) {
  std::string ascii;
  ascii.reserve(text.size());
  for (const char16_t c : text)
    ascii += static_cast<char>(lower ? AsciiLower(c) : c);
  return ascii;
}

// Reads "type/subtype" and the ";name=value" parameters of a header, white space allowed around
// ";" and "=", up to a final ";base64". False when the header is anything else.
bool ReadHeader(std::u16string_view header, DataUri& uri) {
  std::size_t i = 0;
  const auto skip_space = [&] {
    while (i < header.size() && (header[i] == u' ' || header[i] == u'\t'))
      ++i;
  };
  const auto token = [&] {
    const std::size_t start = i;
    while (i < header.size() && IsTokenCharacter(header[i]))
      ++i;
    return header.substr(start, i - start);
  };
  skip_space();
  const std::size_t type_start = i;
  if (!token().empty()) {
    if (i >= header.size() || header[i] != u'/') return false;
    ++i;
    if (token().empty()) return false;
    uri.media_type = AsciiText(header.substr(type_start, i - type_start), true);
  } else {
    uri.media_type = "text/plain";
  }
  bool base64 = false;
  while (skip_space(), i < header.size()) {
    if (header[i] != u';' || base64) return false;
    ++i;
    skip_space();
    const std::u16string_view name = token();
    skip_space();
    if (name.empty()) return false;
    if (i == header.size() || header[i] == u';') {
      // The only parameter without a value, and the last one.
      if (AsciiText(name, true) != "base64") return false;
      base64 = true;
      continue;
    }
    if (header[i] != u'=') return false;
    ++i;
    skip_space();
    std::u16string_view value;
    if (i < header.size() && header[i] == u'"') {
      const std::size_t close = header.find(u'"', i + 1);
      if (close == header.npos) return false;
      value = header.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      value = token();
    }
    if (AsciiText(name, true) == "charset") uri.charset = AsciiText(value, false);
  }
  return base64;
}

// Where the payload that starts `rest` ends: at the quote or bracket that opened the URI, or at
// the first character that Base64 text never holds.
std::size_t PayloadEnd(std::u16string_view rest, char16_t opener) {
  const char16_t closer = opener == u'(' ? u')' : opener;
  if (closer == u'"' || closer == u'\'' || closer == u'`' || closer == u')') {
    return std::min(rest.size(), rest.find(closer));
  }
  std::size_t end = 0;
  while (end < rest.size() &&
         (IsBase64Character(rest[end]) || rest[end] == u'%' || IsSpaceOrBreak(rest[end]))) {
    ++end;
  }
  return end;
}

// The data URI whose "data:" starts at `at`, if it is one.
std::optional<DataUri> ReadAt(std::u16string_view text, std::size_t at) {
  // "data:" inside a word ("metadata:") starts nothing.
  if (at > 0 && (IsAsciiAlphanumeric(text[at - 1]) || text[at - 1] == u'-' ||
                 text[at - 1] == u'.' || text[at - 1] == u'+')) {
    return std::nullopt;
  }
  const std::size_t header_start = at + kScheme.size();
  const std::size_t comma = text.find(u',', header_start);
  if (comma == text.npos) return std::nullopt;
  DataUri uri;
  if (!ReadHeader(text.substr(header_start, comma - header_start), uri)) return std::nullopt;
  const std::u16string_view rest = text.substr(comma + 1);
  uri.payload = rest.substr(0, PayloadEnd(rest, at > 0 ? text[at - 1] : u'\0'));
  return uri;
}

// Where the next "data:" starts, in either case, from `from`.
std::size_t FindScheme(std::u16string_view text, std::size_t from) {
  for (std::size_t colon = text.find(u':', from); colon != text.npos;
       colon = text.find(u':', colon + 1)) {
    if (colon >= 4 && StartsWithNoCase(text.substr(colon - 4), kScheme)) return colon - 4;
  }
  return text.npos;
}

}  // namespace

std::optional<DataUri> FindDataUri(std::u16string_view text) {
  std::optional<DataUri> first;
  std::size_t count = 0;
  for (std::size_t at = FindScheme(text, 0); at != text.npos;
       at = FindScheme(text, at + kScheme.size())) {
    std::optional<DataUri> uri = ReadAt(text, at);
    if (!uri) continue;
    ++count;
    if (!first) first = std::move(uri);
  }
  if (first) first->count = count;
  return first;
}

}  // namespace codec::forms
