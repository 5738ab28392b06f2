// The loop every vector path's decoding kernel runs, over the block functions of its own
// instruction set: whole lines as the encoder writes them in one step each, otherwise a block at a
// time, up to the first byte it cannot take. It has no vector code of its own; each kernel file
// defines KERNEL_TARGET as its instruction set's target attribute before including this, so the
// loop is compiled for that set and inlines the block functions, and calls it from a KERNEL_LOOP.
#pragma once

#ifndef KERNEL_TARGET
#error "KERNEL_TARGET names the instruction set of the kernel file that includes this"
#endif

#include <bit>
#include <cstddef>
#include <cstdint>

#include "base64_kernel_steps.h"

namespace codec::simd {

// `Blocks` gives, for its registers of kBlockCharacters characters:
//   Block(in, out): decodes one register's worth, written a whole register wide, and returns a
//     mask with kMaskBits bits for each character (1 unless it says), the lowest of a character's
//     set when it does not take it; an unsigned integer wide enough for all of them;
//   Line(in, out): decodes the 76 characters of a line into its 57 bytes; true when all were taken;
//   optionally Wide(in, out), a step of kWideCharacters (several registers) tried before a block
//     where that many are left: true when it took them all.
// The contract is the kernels' decode (base64_kernels.h).
template <class Blocks>
constexpr std::size_t MaskBitsOf() {
  if constexpr (requires { Blocks::kMaskBits; })
    return Blocks::kMaskBits;
  else
    return 1;
}

template <class Blocks>
KERNEL_TARGET inline std::size_t DecodeCleanRuns(const Blocks& blocks, const std::uint8_t* in,
                                                 std::size_t size, std::uint8_t* out,
                                                 std::size_t* written) {
  std::size_t at = 0;
  std::uint8_t* o = out;
  while (size - at >= Blocks::kBlockCharacters) {
    if (EndsInCrLf(in, at, size) && blocks.Line(in + at, o)) {
      at += kLineStride;
      o += kLineBytes;
      continue;
    }
    if constexpr (requires { blocks.Wide(in, o); }) {
      if (size - at >= Blocks::kWideCharacters && blocks.Wide(in + at, o)) {
        at += Blocks::kWideCharacters;
        o += Blocks::kWideCharacters / 4 * 3;
        continue;
      }
    }
    const auto bad = blocks.Block(in + at, o);
    if (bad == 0) {
      at += Blocks::kBlockCharacters;
      o += Blocks::kBlockCharacters / 4 * 3;
      continue;
    }
    const std::size_t clean =
        static_cast<std::size_t>(std::countr_zero(bad)) / MaskBitsOf<Blocks>();
    o += clean / 4 * 3;
    const BlockEnd end = EndOfDirtyBlock(in, at, size, clean);
    at += end.taken;
    if (!end.go_on) break;
  }
  *written = static_cast<std::size_t>(o - out);
  return at;
}

}  // namespace codec::simd
