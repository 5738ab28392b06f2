// The 16-entry tables with which the SSE4.1 and AVX2 decoding kernels classify and translate a
// register of characters by their nibbles (after Muła and Lemire): a character is taken when the
// entry of its low nibble and that of its high nibble share a bit; and its value is the character
// plus the offset of its high nibble, corrected for the few characters that share a high nibble
// with others of a different offset. Built at compile time from the decoder's own tables, so the
// kernels take exactly the characters the plain path takes, "=" excepted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base64_tables.h"

namespace codec::simd {

// The bit of the high nibbles that take no character, which no low nibble's entry has.
inline constexpr std::int8_t kNone = static_cast<std::int8_t>(0x80);

struct NibbleTables {
  std::array<std::int8_t, 16> low;     // bits of the high nibbles this low nibble is taken with
  std::array<std::int8_t, 16> high;    // the bit of this high nibble's set of low nibbles, or
                                       // kNone where it has none
  std::array<std::int8_t, 16> offset;  // value - character, by high nibble (and `rolled` below)
  // One character whose offset is not its high nibble's finds its own in the entry before that
  // high nibble's, which no character takes: the kernel adds the -1 of a compare to the index.
  std::uint8_t rolled;
  // The other such characters, and what to add for them.
  std::array<std::uint8_t, 4> corrected;
  std::array<std::int8_t, 4> correction;
  std::size_t corrections;
};

constexpr NibbleTables MakeNibbleTables(const DecoderTables& t) {
  NibbleTables n{};
  const auto taken = [&](std::size_t c) { return c < 128 && t.accepted[c] && c != kPad; };
  const auto taken_lows = [&](std::size_t high) {
    std::uint16_t set = 0;
    for (std::size_t low = 0; low < 16; ++low)
      set = static_cast<std::uint16_t>(set | (taken(high * 16 + low) ? 1u << low : 0u));
    return set;
  };
  // One bit for each distinct set of low nibbles that a high nibble takes; beyond ASCII, none.
  std::array<std::uint16_t, 7> sets{};
  std::size_t bits = 0;
  n.high.fill(kNone);
  for (std::size_t high = 0; high < 8; ++high) {
    const std::uint16_t set = taken_lows(high);
    if (set == 0) continue;
    std::size_t bit = 0;
    while (bit < bits && sets[bit] != set)
      ++bit;
    if (bit == bits) sets[bits++] = set;
    n.high[high] = static_cast<std::int8_t>(1u << bit);
  }
  for (std::size_t low = 0; low < 16; ++low) {
    for (std::size_t bit = 0; bit < bits; ++bit) {
      if (sets[bit] >> low & 1) n.low[low] = static_cast<std::int8_t>(n.low[low] | 1 << bit);
    }
  }
  for (std::size_t high = 0; high < 8; ++high) {
    bool first = true;
    for (std::size_t low = 0; low < 16; ++low) {
      const std::size_t c = high * 16 + low;
      if (!taken(c)) continue;
      const int offset = t.decode[c] - static_cast<int>(c);
      if (first) {
        n.offset[high] = static_cast<std::int8_t>(offset);
        first = false;
      } else if (offset == n.offset[high]) {
        continue;
      } else if (n.rolled == 0 && taken_lows(high - 1) == 0) {
        n.rolled = static_cast<std::uint8_t>(c);
        n.offset[high - 1] = static_cast<std::int8_t>(offset);
      } else {
        n.corrected[n.corrections] = static_cast<std::uint8_t>(c);
        n.correction[n.corrections++] = static_cast<std::int8_t>(offset - n.offset[high]);
      }
    }
  }
  return n;
}

inline constexpr NibbleTables kStandardNibbles = MakeNibbleTables(kStandardDecoder);
inline constexpr NibbleTables kUrlSafeNibbles = MakeNibbleTables(kUrlSafeDecoder);
// "/" is the one standard character with another offset than its high nibble's ("+" first), and
// takes the entry of high nibble 1; the URL-safe decoder adds "-" and "_" ("-" rolled).
static_assert(kStandardNibbles.rolled == '/' && kStandardNibbles.corrections == 0);
static_assert(kUrlSafeNibbles.rolled == '-' && kUrlSafeNibbles.corrections == 2);
static_assert(kStandardNibbles.offset[4] == -'A' && kStandardNibbles.offset[3] == 52 - '0');

}  // namespace codec::simd
