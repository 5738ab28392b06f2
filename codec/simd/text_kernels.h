// The vector kernels of the text steps (code pages and UTF-8), one table of them per codec path
// (codec_path.h).
//
// A kernel takes only a plainly clean run from the start of its input: ASCII, a run of double-byte
// pairs, a run of three-byte UTF-8 characters. It returns how much it took, which may stop short of
// the run's end, and the plain loops of ansi_text.cpp and utf8.cpp do the rest from there, so every
// rule of the conversions (unmappable characters, lone lead bytes, surrogates, ill-formed UTF-8)
// stays in one plain implementation. The plain path's table takes ASCII in the old word-at-a-time
// way and nothing else.
//
// Each kernel reads nothing at or past in + size, and writes only within the room its comment
// gives, though it may write there past what it reports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec_path.h"

namespace codec::simd {

// What the double-byte kernels need of a code page's tables (code_page_tables.h). Both tables
// hold one entry of slack past their 0x10000, so that a 32-bit gather of the last entry stays in
// bounds.
struct DoubleBytePage {
  // UTF-16 unit to its bytes, a pair as lead << 8 | trail.
  const std::uint16_t* to_bytes;
  // lead << 8 | trail to its unit.
  const char16_t* pairs;
  // The lead bytes: two ranges, the second the same as the first when there is one only.
  std::uint8_t lead_low[2];
  std::uint8_t lead_high[2];
};

struct TextKernels {
  // Leading units below 0x80 to a byte each; `out` has room for `size` bytes. Returns how many.
  std::size_t (*narrow_ascii)(const char16_t* in, std::size_t size, std::uint8_t* out);
  // Leading bytes below 0x80 to a unit each; `out` has room for `size` units.
  std::size_t (*widen_ascii)(const std::uint8_t* in, std::size_t size, char16_t* out);
  // Leading units that the page writes as a pair, to their two bytes; `out` has room for
  // 2 * size bytes. Returns the units taken.
  std::size_t (*encode_pairs)(const char16_t* in, std::size_t size, const DoubleBytePage& page,
                              std::uint8_t* out);
  // Leading pairs of a lead byte and a trail byte other than 0, to their units; `out` has room
  // for size / 2 units. Returns the bytes taken, always even.
  std::size_t (*decode_pairs)(const std::uint8_t* in, std::size_t size, const DoubleBytePage& page,
                              char16_t* out);
  // Leading units from U+0800 to U+FFFF, surrogates excepted, to their three UTF-8 bytes; `out`
  // has room for 3 * size bytes. Returns the units taken.
  std::size_t (*write_utf8_three)(const char16_t* in, std::size_t size, std::uint8_t* out);
  // Leading well-formed three-byte UTF-8 sequences to their units; `out` has room for size / 3
  // units. Returns the bytes taken, a multiple of 3.
  std::size_t (*read_utf8_three)(const std::uint8_t* in, std::size_t size, char16_t* out);
};

// The kernels of a path this processor offers.
const TextKernels& TextKernelsFor(CodecPath path);

// The double-byte kernels of the plain path, and of the paths that have no gathers to look pairs
// up with: they take nothing.
std::size_t PairsNotEncoded(const char16_t* in, std::size_t size, const DoubleBytePage& page,
                            std::uint8_t* out);
std::size_t PairsNotDecoded(const std::uint8_t* in, std::size_t size, const DoubleBytePage& page,
                            char16_t* out);

// One table per instruction set, each in its own file compiled for that set alone.
const TextKernels& Sse41TextKernels();
const TextKernels& Avx2TextKernels();
const TextKernels& Avx512VbmiTextKernels();
const TextKernels& NeonTextKernels();

}  // namespace codec::simd
