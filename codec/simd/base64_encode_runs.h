// The loops every vector path's encoding kernels run, over the block encoder of its own
// instruction set: whole lines of 57 bytes as a few blocks each and their CR LF, or runs of
// blocks with no line breaks. Like base64_decode_runs.h they have no vector code of their own; each
// kernel file defines KERNEL_TARGET as its instruction set's target attribute before including
// this, so the loops are compiled for that set and, being KERNEL_LOOPs, inline the encoder whole.
#pragma once

#ifndef KERNEL_TARGET
#error "KERNEL_TARGET names the instruction set of the kernel file that includes this"
#endif

#include <cstddef>
#include <cstdint>
#include <utility>

#include "base64_kernel_steps.h"
#include "base64_kernels.h"

namespace codec::simd {

// `Encoder`, made from the alphabet, gives:
//   kBlockBytes (a multiple of 3), the bytes of one block, and kLoadOver, how far past them its
//     load may read;
//   kLine, the byte offsets of a line's blocks in order, together covering its 57 bytes (a later
//     one may overlap the one before, writing the same characters again);
//   Block(in, out), a template over the output unit: a block's bytes to its characters;
//   optionally LineEnd(in, out): the line's last block instead of Block, for an encoder that has a
//     cheaper step for it (`out` still where the block's characters start);
//   optionally kTailBytes and Tail(in, out): a shorter block, reading nothing past its bytes, taken
//     once after the runs of blocks where that many bytes are left.
template <class Encoder, class Unit, std::size_t... k>
KERNEL_TARGET inline void EncodeLine(const Encoder& encoder, const std::uint8_t* in, Unit* out,
                                     std::index_sequence<k...>) {
  constexpr auto& at = Encoder::kLine;
  (encoder.Block(in + at[k], out + at[k] / 3 * 4), ...);
  constexpr std::size_t last = at.back();
  if constexpr (requires { encoder.LineEnd(in, out); })
    encoder.LineEnd(in + last, out + last / 3 * 4);
  else
    encoder.Block(in + last, out + last / 3 * 4);
  out[kLineCharacters] = '\r';
  out[kLineCharacters + 1] = '\n';
}

template <class Encoder, class Unit>
KERNEL_TARGET KERNEL_LOOP std::size_t EncodeLineRuns(const std::uint8_t* in, std::size_t lines,
                                                     std::size_t readable, Unit* out,
                                                     Base64Format::Alphabet alphabet) {
  const Encoder encoder(alphabet);
  const std::size_t count = SafeLines(lines, readable, Encoder::kLoadOver);
  for (std::size_t line = 0; line < count; ++line, in += kLineBytes, out += kLineStride)
    EncodeLine(encoder, in, out, std::make_index_sequence<Encoder::kLine.size() - 1>());
  return count;
}

template <class Encoder, class Unit>
KERNEL_TARGET KERNEL_LOOP std::size_t EncodeGroupRuns(const std::uint8_t* in, std::size_t groups,
                                                      std::size_t readable, Unit* out,
                                                      Base64Format::Alphabet alphabet) {
  constexpr std::size_t kBytes = Encoder::kBlockBytes;
  constexpr std::size_t kCharacters = kBytes / 3 * 4;
  const Encoder encoder(alphabet);
  const std::size_t blocks = SafeBlocks(groups, readable, kBytes, Encoder::kLoadOver);
  for (std::size_t block = 0; block < blocks; ++block)
    encoder.Block(in + block * kBytes, out + block * kCharacters);
  std::size_t done = blocks * kBytes / 3;
  if constexpr (requires { encoder.Tail(in, out); }) {
    constexpr std::size_t kTail = Encoder::kTailBytes;
    if ((groups - done) * 3 >= kTail && readable - done * 3 >= kTail) {
      encoder.Tail(in + done * 3, out + done * 4);
      done += kTail / 3;
    }
  }
  return done;
}

// A path's table of kernels: the loops above over its encoder, and its decoding and narrowing.
template <class Encoder>
constexpr Base64Kernels KernelsWith(decltype(Base64Kernels::decode) decode,
                                    decltype(Base64Kernels::narrow) narrow) {
  return {true,
          EncodeLineRuns<Encoder, std::uint8_t>,
          EncodeLineRuns<Encoder, char16_t>,
          EncodeGroupRuns<Encoder, std::uint8_t>,
          EncodeGroupRuns<Encoder, char16_t>,
          decode,
          narrow};
}

}  // namespace codec::simd
