// The plain steps every path's kernels share: where a line's blocks fall, how many lines or
// groups may be read safely, and the line breaks a decoding kernel steps over. No vector code, so
// each kernel file, whatever instruction set it is compiled for, inlines them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base64_format.h"

// Marks a kernel's loop, compiled for its instruction set: everything it calls is inlined into it,
// however large, so that no step of it stays out of line, where it would reload its tables from
// memory on every call (as GCC leaves a small function that a loop calls three times).
#define KERNEL_LOOP __attribute__((flatten))

namespace codec::simd {

inline constexpr std::size_t kLineBytes = 57;
inline constexpr std::size_t kLineCharacters = 76;
// A line and its CR LF.
inline constexpr std::size_t kLineStride = kLineCharacters + 2;

// How many of `lines` whole lines a kernel may encode when each of its loads reads up to `over`
// bytes past the end of the line's 57.
inline std::size_t SafeLines(std::size_t lines, std::size_t readable, std::size_t over) {
  if (readable < kLineBytes + over) return 0;
  return std::min(lines, (readable - over) / kLineBytes);
}

// How many blocks of `block_bytes` (a multiple of 3) a kernel may encode out of `groups` groups
// when each load reads up to `over` bytes past its block.
inline std::size_t SafeBlocks(std::size_t groups, std::size_t readable, std::size_t block_bytes,
                              std::size_t over) {
  const std::size_t readable_blocks =
      readable < block_bytes + over ? 0 : (readable - over) / block_bytes;
  return std::min(groups * 3 / block_bytes, readable_blocks);
}

// The CR and LF bytes from `at` on: line breaks the decoder drops, which a kernel may step over
// only where a group has just ended (the rule for every other byte stays with the plain path).
inline std::size_t LineBreaksAt(const std::uint8_t* in, std::size_t at, std::size_t size) {
  std::size_t end = at;
  while (end < size && (in[end] == '\r' || in[end] == '\n'))
    ++end;
  return end - at;
}

// Whether a whole line of 76 characters and its CR LF starts at `at`, as the encoder writes them:
// the decoding kernels take such a line in one step, with no search for its end.
inline bool EndsInCrLf(const std::uint8_t* in, std::size_t at, std::size_t size) {
  return size - at >= kLineStride && in[at + kLineCharacters] == '\r' &&
         in[at + kLineCharacters + 1] == '\n';
}

// The end of a decoding kernel's block that held a byte it cannot take, `clean` bytes into it:
// the whole groups before that byte are kept, and the kernel goes on past a line break that falls
// right after a group. Returns how far it got (from `at`) and whether it may go on.
struct BlockEnd {
  std::size_t taken;
  bool go_on;
};
inline BlockEnd EndOfDirtyBlock(const std::uint8_t* in, std::size_t at, std::size_t size,
                                std::size_t clean) {
  const std::size_t whole = clean / 4 * 4;
  if (whole != clean) return {whole, false};
  const std::size_t breaks = LineBreaksAt(in, at + whole, size);
  return {whole + breaks, breaks != 0};
}

}  // namespace codec::simd
