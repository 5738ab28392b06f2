// The vector kernels of the look for marks (unit_marks.h), one table of them per codec path
// (codec_path.h).
//
// The marks are ASCII characters, looked up by nibble instead of compared one by one, so that a
// block costs the same however many marks there are: a unit is a mark when the entry of its low
// nibble and the entry of its high nibble share a bit. Each of the eight high nibbles of ASCII has
// a bit of its own, so the look is exact for any set. Units past ASCII are packed to bytes with
// saturation first (to 0 or 0xFF), which no mark is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codec_path.h"

namespace codec::simd {

struct MarkTable {
  // By low nibble: the bits of the high nibbles that make a mark with it.
  std::array<std::uint8_t, 16> low{};
  // By high nibble: its bit, for the nibbles of ASCII only.
  std::array<std::uint8_t, 16> high{};

  constexpr void Add(char16_t mark) {
    low[mark & 0x0F] = static_cast<std::uint8_t>(low[mark & 0x0F] | 1u << (mark >> 4));
    high[mark >> 4] = static_cast<std::uint8_t>(1u << (mark >> 4));
  }
  constexpr bool Holds(char16_t unit) const {
    return unit < 0x80 && (low[unit & 0x0F] & high[unit >> 4]) != 0;
  }
};

struct MarksKernels {
  // How many leading units of `size` hold no mark: whole blocks of the kernel's width, stopping
  // at the first block that holds one. Reads nothing at or past in + size.
  std::size_t (*skip_unmarked)(const char16_t* in, std::size_t size, const MarkTable& table);
};

// The kernels of a path this processor offers; the plain path's take nothing.
const MarksKernels& MarksKernelsFor(CodecPath path);

const MarksKernels& Sse41MarksKernels();
const MarksKernels& Avx2MarksKernels();
const MarksKernels& Avx512MarksKernels();
const MarksKernels& NeonMarksKernels();

}  // namespace codec::simd
