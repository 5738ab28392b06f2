// UTF-8 on its own: the conversions behind TextEncoding::Utf8(), the pieces the piecewise Base64
// entry points (utf8_base64.h) are made of, and the decoder's hint.
//  - Writing gives no byte order mark; an unpaired surrogate becomes U+FFFD, as Windows writes it.
//  - Reading replaces each maximal ill-formed subsequence with one U+FFFD (Unicode's recommended
//    practice, which Windows and browsers follow), keeps a byte order mark as U+FEFF and a zero
//    byte as U+0000.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "byte_stream.h"
#include "simd/codec_path.h"

namespace codec {

Bytes TextToUtf8(std::u16string_view text);
std::u16string Utf8ToText(std::span<const std::uint8_t> bytes);

// Writes the UTF-8 of `text` to `out`, which has room for three bytes a unit; returns the count.
// A text cut anywhere but right after a high surrogate writes the same bytes in two calls as in
// one.
std::size_t WriteUtf8(std::u16string_view text, std::uint8_t* out);
// Appends the text of `bytes` to `text`.
void AppendUtf8Text(std::span<const std::uint8_t> bytes, std::u16string& text);
// The four above on a chosen codec path (simd/codec_path.h), which gives the same result on every
// path; those without one take ActiveCodecPath().
Bytes TextToUtf8(std::u16string_view text, CodecPath path);
std::u16string Utf8ToText(std::span<const std::uint8_t> bytes, CodecPath path);
std::size_t WriteUtf8(std::u16string_view text, std::uint8_t* out, CodecPath path);
void AppendUtf8Text(std::span<const std::uint8_t> bytes, std::u16string& text, CodecPath path);
// How many bytes at the end of `bytes` start a sequence that bytes still to come could complete
// (0 to 3). Everything before them reads the same whatever follows.
std::size_t IncompleteUtf8Tail(std::span<const std::uint8_t> bytes);

// Base64 text as UTF-8 gives it to the decoder, a byte per unit: ASCII as it is, and 0x80 for
// any other unit, since the decoder drops every byte beyond ASCII in any case. `out` has room for
// text.size() bytes.
void NarrowBase64Text(std::u16string_view text, std::uint8_t* out);

// Whether `bytes` are well-formed UTF-8 with at least one character beyond ASCII.
bool IsUtf8BeyondAscii(std::span<const std::uint8_t> bytes);

}  // namespace codec
