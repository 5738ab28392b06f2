// The text entry points for a code page, a piece of text at a time, as utf8_base64.h does it for
// UTF-8: each piece's bytes and their Base64 (or the Base64 text's bytes and what they decode to)
// pass through small buffers that stay in the cache, and only the result takes fresh memory. The
// result is exactly what the whole route gives (text to bytes, the stream codec, bytes to text);
// the piece size is a parameter so that tests can cut pieces anywhere.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ansi_text.h"
#include "base64_format.h"
#include "utf8_base64.h"

namespace codec {

std::u16string EncodeCodePageBase64Text(std::u16string_view text, const CodePage& code_page,
                                        const Base64Format& format,
                                        std::size_t piece_units = kUtf8PieceUnits);
std::u16string DecodeCodePageBase64Text(std::u16string_view text, const CodePage& code_page,
                                        Base64Format::Alphabet alphabet,
                                        std::size_t piece_units = kUtf8PieceUnits);
// The same for text that holds no wrappers, looked for a piece at a time as
// DecodeUnwrappedUtf8Base64Text does: nothing when the text may hold some.
std::optional<std::u16string> DecodeUnwrappedCodePageBase64Text(
    std::u16string_view text, const CodePage& code_page, Base64Format::Alphabet alphabet,
    std::size_t piece_units = kUtf8PieceUnits);

}  // namespace codec
