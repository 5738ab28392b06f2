// ASCII runs take a fast path wherever the text encoding maps bytes 0 to 127 to U+0000 to U+007F
// (most Windows code pages, and UTF-8): a chunk at a time, they are checked and packed or spread
// in 64-bit words instead of one step per unit. The packing assumes little-endian words;
// elsewhere a plain loop copies the chunk.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace codec {

inline constexpr std::size_t kChunk = 16;
inline constexpr bool kLittleEndian = std::endian::native == std::endian::little;
inline constexpr std::uint64_t kUnitHighBits = 0xFF80FF80FF80FF80u;
inline constexpr std::uint64_t kByteHighBits = 0x8080808080808080u;

// Four ASCII units of a word to four bytes.
inline std::uint32_t PackUnits(std::uint64_t units) {
  units = (units | units >> 8) & 0x0000FFFF0000FFFFu;
  return static_cast<std::uint32_t>(units | units >> 16);
}

// Narrows whole chunks of ASCII units; returns how many units it took.
inline std::size_t NarrowAscii(const char16_t* in, std::size_t size, std::uint8_t* out) {
  std::size_t i = 0;
  for (; i + kChunk <= size; i += kChunk) {
    std::uint64_t words[kChunk / 4];
    std::memcpy(words, in + i, sizeof words);
    if ((words[0] | words[1] | words[2] | words[3]) & kUnitHighBits) break;
    if constexpr (kLittleEndian) {
      for (std::size_t k = 0; k < kChunk / 4; ++k) {
        const std::uint32_t packed = PackUnits(words[k]);
        std::memcpy(out + i + 4 * k, &packed, sizeof packed);
      }
    } else {
      for (std::size_t k = 0; k < kChunk; ++k)
        out[i + k] = static_cast<std::uint8_t>(in[i + k]);
    }
  }
  return i;
}

// Widens whole chunks of ASCII bytes; returns how many bytes it took.
inline std::size_t WidenAscii(const std::uint8_t* in, std::size_t size, char16_t* out) {
  std::size_t i = 0;
  for (; i + kChunk <= size; i += kChunk) {
    std::uint64_t words[kChunk / 8];
    std::memcpy(words, in + i, sizeof words);
    if ((words[0] | words[1]) & kByteHighBits) break;
    // A plain loop of fixed length from a local copy, which the output cannot overlap: the
    // compiler widens it in vector registers, which beats spreading words by hand.
    std::uint8_t bytes[kChunk];
    std::memcpy(bytes, words, sizeof bytes);
    for (std::size_t k = 0; k < kChunk; ++k)
      out[i + k] = bytes[k];
  }
  return i;
}

}  // namespace codec
