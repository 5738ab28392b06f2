// The constant tables of the Base64 codec, all built at compile time.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

namespace codec {

inline constexpr std::string_view Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr std::uint8_t kPad = '=';

// Each Base64 character's index, 64 for "=". The other entries are never looked up, as only
// accepted characters reach the decoder's groups; they hold 64, and entry 0 holds 61.
inline constexpr std::array<std::int32_t, 128> Base64DecodeTable = [] {
  std::array<std::int32_t, 128> table{};
  table.fill(64);
  table[0] = 61;
  for (std::size_t i = 0; i < Base64Alphabet.size(); ++i) {
    table[static_cast<std::uint8_t>(Base64Alphabet[i])] = static_cast<std::int32_t>(i);
  }
  return table;
}();
static_assert(Base64DecodeTable['A'] == 0 && Base64DecodeTable['/'] == 63);
static_assert(Base64DecodeTable['='] == 64 && Base64DecodeTable['\n'] == 64);

// The bytes the decoder takes: the alphabet and "=".
inline constexpr std::array<bool, 256> kAccepted = [] {
  std::array<bool, 256> table{};
  for (const char c : Base64Alphabet)
    table[static_cast<std::uint8_t>(c)] = true;
  table[kPad] = true;
  return table;
}();
static_assert(kAccepted['+'] && kAccepted['='] && !kAccepted['\r'] && !kAccepted[0xAB]);
// 1 for each byte the decoder drops, to be ORed together over a run.
inline constexpr std::array<std::uint32_t, 256> kRejectedByte = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = kAccepted[i] ? 0 : 1;
  return table;
}();

// Two Base64 characters for every 12-bit value, laid out so that a 2-byte copy of an entry puts
// the first character first in memory on either byte order.
inline constexpr std::array<std::uint16_t, 4096> kCharacterPairs = [] {
  std::array<std::uint16_t, 4096> table{};
  for (std::size_t v = 0; v < table.size(); ++v) {
    const auto first = static_cast<std::uint8_t>(Base64Alphabet[v >> 6]);
    const auto second = static_cast<std::uint8_t>(Base64Alphabet[v & 63]);
    table[v] = std::endian::native == std::endian::little
                   ? static_cast<std::uint16_t>(first | second << 8)
                   : static_cast<std::uint16_t>(first << 8 | second);
  }
  return table;
}();

// For the decoder's fast path: each character's 6 bits placed where they land in a group's 24-bit
// value, one table per position, so a group is four lookups ORed together. A "=", or any byte
// that is not a Base64 character, sets bit 31 instead: its group leaves the fast path (a stray
// byte for FillGroupBuffer to drop, "=" for DecodeGroup).
inline constexpr std::uint32_t kSlowPathFlag = 0x80000000u;
inline constexpr std::array<std::array<std::uint32_t, 256>, 4> kGroupBits = [] {
  std::array<std::array<std::uint32_t, 256>, 4> tables{};
  for (std::size_t position = 0; position < 4; ++position) {
    tables[position].fill(kSlowPathFlag);
    for (std::size_t i = 0; i < Base64Alphabet.size(); ++i) {
      tables[position][static_cast<std::uint8_t>(Base64Alphabet[i])] = static_cast<std::uint32_t>(i)
                                                                       << (18 - 6 * position);
    }
  }
  return tables;
}();
static_assert(kGroupBits[0]['B'] == 1u << 18 && kGroupBits[3]['/'] == 63u);

}  // namespace codec
