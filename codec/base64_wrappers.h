// The wrappers that Base64 text is often pasted in, read as what they are rather than as data.
//
// The decoder drops every character outside the Base64 alphabet, but the words of a wrapper are
// made of Base64 letters: decoded as data they add bytes in front and shift every group after
// them. Three wrappers are recognised, in this order:
//  - backslash escapes of a string literal (JSON, JavaScript, C, Python): "\n", "\r", "\t", "\b",
//    "\f" and "\v" are control characters, "\/", "\\", "\"" and "\'" the character after the
//    backslash, and "\uXXXX" the character it names. A backslash before anything else stays as it
//    is (the decoder drops it, as it always has);
//  - a data URI anywhere in the text (forms/data_uri.h): only the first one's Base64 text, up to
//    the quote or bracket that opened it, and percent-decoded when it is percent-encoded;
//  - PEM blocks (RFC 7468) from "-----BEGIN <label>-----" to "-----END <label>-----": only their
//    contents, in order, and not the "Name: value" header lines of the old form (RFC 1421) that
//    end at the first blank line.
// Text with none of them is the Base64 text as it stands, found so at little more than the cost of
// reading it once. The pasted forms (pasted_text.h) are read before the wrappers, and say what
// they read here too.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/pasted_form.h"

namespace codec {

struct Base64Wrappers {
  bool escapes = false;
  bool data_uri = false;
  // How many Base64 data URIs the text holds: only the first is read.
  std::size_t data_uris = 0;
  // The media type in lower case that the data URI or the pasted form names, such as "image/png"
  // (a data URI that names none: "text/plain").
  std::string media_type;
  // The text encoding the data URI or the pasted form names for the bytes, as written ("utf-8").
  std::string charset;
  // The data URI's Base64 text was percent-encoded.
  bool percent = false;
  // Each PEM label once, in the order of the blocks, such as "CERTIFICATE".
  std::vector<std::string> pem_labels;
  // The pasted form the text was read as, and what it says of itself (forms/pasted_form.h).
  std::optional<forms::PastedForm::Kind> form;
  std::vector<std::string> form_notes;

  bool Any() const { return escapes || data_uri || !pem_labels.empty() || form; }
  // The type the wrapper names for its content: the data URI's or the form's media type, or the
  // PEM label's when it is a well-known one; empty otherwise.
  std::string ContentType() const;
  bool operator==(const Base64Wrappers&) const = default;
};

// Whether UnwrapBase64 may find a wrapper, or the pasted forms a form, in `text`: false means both
// would leave the text as it is. `at_start` says whether `text` starts the whole text, the only
// place a JSON document can start.
bool MayHoldWrappers(std::u16string_view text, bool at_start = true);

// MayHoldWrappers asked of a text a piece at a time, for a reading that goes through the text in
// pieces and can look at each while it is in the cache: the pieces from the start say yes between
// them exactly when MayHoldWrappers says so of the whole text.
class WrapperLookInPieces {
 public:
  explicit WrapperLookInPieces(std::u16string_view text);
  // Whether [begin, end) of the text may hold wrappers, the pieces before it having said no.
  bool MayHold(std::size_t begin, std::size_t end) const;

 private:
  std::u16string_view text_;
  bool json_;
};

// The Base64 text inside `text`: `text` itself when it has no wrapper, or a view into `storage`,
// which holds the text with its wrappers read. `found` (when given) says what was read.
std::u16string_view UnwrapBase64(std::u16string_view text, std::u16string& storage,
                                 Base64Wrappers* found = nullptr);

}  // namespace codec
