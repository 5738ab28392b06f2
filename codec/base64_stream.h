// The stream encoder and decoder behind the text entry points of base64.h, with the group-sized
// steps they are made of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base64_format.h"
#include "byte_stream.h"
#include "simd/codec_path.h"

namespace codec {

// The encoder reads its input in blocks of this many bytes; a multiple of 3, so only the last group
// of the whole input can be short.
inline constexpr std::size_t kEncodeBlockSize = 510;
// The decoder hands over this many accepted characters per pass (19 groups, one full line).
inline constexpr std::size_t kDecodePassSize = 76;
inline constexpr std::size_t kLineLength = 76;
// The bytes of one whole line: bytes encoded in multiples of this give the same line breaks
// wherever they are cut.
inline constexpr std::size_t kBytesPerLine = kLineLength / 4 * 3;

// Encodes every byte from the input's position to its end and appends the Base64 text.
void EncodeBase64Stream(ByteStream& input, ByteStream& output, const Base64Format& format = {});
// The same on a chosen codec path (simd/codec_path.h), which gives the same text on every path;
// the overload above takes ActiveCodecPath().
void EncodeBase64Stream(ByteStream& input, ByteStream& output, const Base64Format& format,
                        CodecPath path);
// Writes the 4 characters of one group; of the three bytes only the first `count` (1 to 3) are
// data, the others are 0.
void EncodeGroup(const std::uint8_t group[3], int count, std::uint8_t* destination);
// The exact length of the Base64 text of `byte_count` bytes, line breaks included.
std::size_t EncodedLength(std::size_t byte_count,
                          Base64Format::Lines lines = Base64Format::Lines::Every76);

// Decodes from the input's position to its end and appends the bytes. With the URL-safe alphabet
// it takes "-" and "_" as well as "+" and "/"; everything else is the same.
// With `partial_group`, the input is one part of a longer text: the last one to three accepted
// characters, which make no whole group, are not decoded but left there (it is emptied when there
// are none). Decoding the next part with them in front of it gives what one call on the whole
// text would give.
void DecodeBase64Stream(ByteStream& input, ByteStream& output,
                        Base64Format::Alphabet alphabet = Base64Format::Alphabet::Standard,
                        Bytes* partial_group = nullptr);
// The same on a chosen codec path.
void DecodeBase64Stream(ByteStream& input, ByteStream& output, Base64Format::Alphabet alphabet,
                        Bytes* partial_group, CodecPath path);
// Moves the position to the next Base64 character or "=", or to the end.
void SkipToAlphabet(ByteStream& input,
                    Base64Format::Alphabet alphabet = Base64Format::Alphabet::Standard);
// Fills the buffer with up to 76 accepted characters, dropping every other byte; returns the count.
std::size_t FillGroupBuffer(ByteStream& input, std::span<std::uint8_t, kDecodePassSize> buffer,
                            Base64Format::Alphabet alphabet = Base64Format::Alphabet::Standard);
// Decodes the four accepted characters into up to 3 bytes; returns how many the group yields: 1,
// plus one for each of the last two characters that is not "=".
int DecodeGroup(const std::uint8_t characters[4], std::uint8_t bytes[3],
                Base64Format::Alphabet alphabet = Base64Format::Alphabet::Standard);
// Room enough for the bytes of this many input characters.
std::size_t DecodedLengthBound(std::size_t character_count);

}  // namespace codec
