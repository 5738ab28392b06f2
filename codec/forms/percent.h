// Base64 text carried in a URL: "+", "/" and "=" written as "%2B", "%2F" and "%3D" (RFC 3986).
// The decoder would drop the "%" and read the two hex digits as data, shifting every group after
// them, so such text is percent-decoded first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pasted_form.h"

namespace codec::forms {

// `text` with its "%XX" escapes read, when it has at least one, each stands for an ASCII
// character, and every other character is a Base64 character (of either alphabet) or a line
// break; nothing otherwise.
std::optional<std::u16string> PercentDecodedBase64(std::u16string_view text);

// The same as a pasted form, with its note.
std::optional<PastedForm> ReadPercentEncoding(std::u16string_view text);

}  // namespace codec::forms
