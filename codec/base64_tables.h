// The constant tables of the Base64 codec, all built at compile time.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

namespace codec {

inline constexpr std::string_view Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// RFC 4648's alphabet for addresses and file names: "-" and "_" in place of "+" and "/".
inline constexpr std::string_view kUrlSafeAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
inline constexpr std::uint8_t kPad = '=';

// Each Base64 character's index, 64 for "=". The other entries are never looked up, as only
// accepted characters reach the decoder's groups; they hold 64, and entry 0 holds 61. With
// `url_safe`, "-" and "_" are 62 and 63 as well as "+" and "/".
constexpr std::array<std::int32_t, 128> MakeDecodeTable(bool url_safe) {
  std::array<std::int32_t, 128> table{};
  table.fill(64);
  table[0] = 61;
  for (std::size_t i = 0; i < Base64Alphabet.size(); ++i) {
    table[static_cast<std::uint8_t>(Base64Alphabet[i])] = static_cast<std::int32_t>(i);
  }
  if (url_safe) {
    table['-'] = 62;
    table['_'] = 63;
  }
  return table;
}
inline constexpr std::array<std::int32_t, 128> Base64DecodeTable = MakeDecodeTable(false);
static_assert(Base64DecodeTable['A'] == 0 && Base64DecodeTable['/'] == 63);
static_assert(Base64DecodeTable['='] == 64 && Base64DecodeTable['\n'] == 64);
static_assert(Base64DecodeTable['-'] == 64 && MakeDecodeTable(true)['-'] == 62);

// For the decoder's fast path: each character's 6 bits placed where they land in a group's 24-bit
// value, one table per position, so a group is four lookups ORed together. A "=", or any byte
// that is not a Base64 character, sets bit 31 instead: its group leaves the fast path (a stray
// byte for FillGroupBuffer to drop, "=" for DecodeGroup).
inline constexpr std::uint32_t kSlowPathFlag = 0x80000000u;

// Everything the decoder looks up, for one choice of alphabet.
struct DecoderTables {
  std::array<std::int32_t, 128> decode;
  // The bytes the decoder takes: the alphabet and "=".
  std::array<bool, 256> accepted;
  // 1 for each byte the decoder drops, to be ORed together over a run.
  std::array<std::uint32_t, 256> rejected;
  std::array<std::array<std::uint32_t, 256>, 4> group_bits;
};

constexpr DecoderTables MakeDecoderTables(bool url_safe) {
  DecoderTables t{};
  t.decode = MakeDecodeTable(url_safe);
  for (std::size_t byte = 0; byte < 128; ++byte) {
    t.accepted[byte] = t.decode[byte] < 64 && byte != 0;
  }
  t.accepted[kPad] = true;
  for (std::size_t position = 0; position < 4; ++position) {
    t.group_bits[position].fill(kSlowPathFlag);
  }
  for (std::size_t byte = 0; byte < 256; ++byte) {
    t.rejected[byte] = t.accepted[byte] ? 0 : 1;
    if (!t.accepted[byte] || byte == kPad) continue;
    for (std::size_t position = 0; position < 4; ++position) {
      t.group_bits[position][byte] = static_cast<std::uint32_t>(t.decode[byte])
                                     << (18 - 6 * position);
    }
  }
  return t;
}
inline constexpr DecoderTables kStandardDecoder = MakeDecoderTables(false);
// Takes both alphabets.
inline constexpr DecoderTables kUrlSafeDecoder = MakeDecoderTables(true);
static_assert(kStandardDecoder.accepted['+'] && kStandardDecoder.accepted['='] &&
              !kStandardDecoder.accepted['\r'] && !kStandardDecoder.accepted[0xAB] &&
              !kStandardDecoder.accepted['-'] && !kStandardDecoder.accepted[0]);
static_assert(kUrlSafeDecoder.accepted['-'] && kUrlSafeDecoder.accepted['_'] &&
              kUrlSafeDecoder.accepted['+'] && kUrlSafeDecoder.accepted['/']);
static_assert(kStandardDecoder.group_bits[0]['B'] == 1u << 18 &&
              kStandardDecoder.group_bits[3]['/'] == 63u &&
              kUrlSafeDecoder.group_bits[3]['_'] == 63u &&
              kStandardDecoder.group_bits[1]['='] == kSlowPathFlag);

// What the encoder looks up, for one alphabet: the alphabet, and two Base64 characters for every
// 12-bit value, laid out so that a 2-byte copy of an entry puts the first character first in
// memory on either byte order.
struct EncoderTables {
  std::string_view alphabet;
  std::array<std::uint16_t, 4096> pairs;
};

constexpr EncoderTables MakeEncoderTables(std::string_view alphabet) {
  EncoderTables t{alphabet, {}};
  for (std::size_t v = 0; v < t.pairs.size(); ++v) {
    const auto first = static_cast<std::uint8_t>(alphabet[v >> 6]);
    const auto second = static_cast<std::uint8_t>(alphabet[v & 63]);
    t.pairs[v] = std::endian::native == std::endian::little
                     ? static_cast<std::uint16_t>(first | second << 8)
                     : static_cast<std::uint16_t>(first << 8 | second);
  }
  return t;
}
inline constexpr EncoderTables kStandardEncoder = MakeEncoderTables(Base64Alphabet);
inline constexpr EncoderTables kUrlSafeEncoder = MakeEncoderTables(kUrlSafeAlphabet);

}  // namespace codec
