// Line by line: each line of a text is a Base64 text of its own, as in a list of tokens one per
// line. Encoding gives each line of the text one unwrapped line of Base64 text; decoding reads
// each line on its own, so that a token without padding does not shift the ones after it. Line
// breaks stay as the text has them, one for one.
#pragma once

#include <string>
#include <string_view>

#include "base64.h"

namespace codec {

std::u16string EncodeBase64Lines(std::u16string_view text, const TextEncoding& encoding,
                                 const Base64Format& format);
// `hints`, when given, joins what the lines' decodings noticed, and names the lines that are not
// Base64 text: characters outside both alphabets, padding before the end, or a count of
// characters that no Base64 text has (one more than a multiple of four).
std::u16string DecodeBase64Lines(std::u16string_view text, const TextEncoding& encoding,
                                 const Base64Format& format, DecodeHints* hints);

}  // namespace codec
