// The vector kernels of the Base64 codec, one table of them per codec path (codec_path.h).
//
// A kernel takes only what is plainly clean: whole lines or whole runs of groups to encode, and
// runs of Base64 characters, four by four, to decode. It returns how much it took, and the plain
// loops of base64_encoder.cpp and base64_decoder.cpp do the rest from there, so every rule of the
// format (padding, "=", stray bytes, groups cut by a line break) stays in one plain implementation.
// The plain path's table takes nothing at all. No kernel reads a byte past the input it is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base64_format.h"
#include "codec_path.h"

namespace codec::simd {

// The most bytes a kernel may write past what it reports: its outputs need this much spare room.
inline constexpr std::size_t kKernelSlack = 64;

struct Base64Kernels {
  using Alphabet = Base64Format::Alphabet;
  // False for the plain path's table, whose kernels take nothing: its callers skip them.
  bool vector;
  // Up to `lines` whole lines of 57 bytes from `in`, each to its 76 characters and CR LF; reads
  // nothing at or past in + readable (readable >= 57 * lines). Returns how many lines it wrote.
  std::size_t (*encode_lines)(const std::uint8_t* in, std::size_t lines, std::size_t readable,
                              std::uint8_t* out, Alphabet alphabet);
  // The same written as UTF-16, a unit per character.
  std::size_t (*encode_lines16)(const std::uint8_t* in, std::size_t lines, std::size_t readable,
                                char16_t* out, Alphabet alphabet);
  // Up to `groups` whole groups of 3 bytes, with no line breaks; returns how many it wrote.
  std::size_t (*encode_groups)(const std::uint8_t* in, std::size_t groups, std::size_t readable,
                               std::uint8_t* out, Alphabet alphabet);
  std::size_t (*encode_groups16)(const std::uint8_t* in, std::size_t groups, std::size_t readable,
                                 char16_t* out, Alphabet alphabet);
  // Decodes from the start of `in` (size bytes, a group boundary) while the characters come in
  // clean groups of four, skipping CR and LF where they fall between groups. Stops before "=",
  // any other byte, a group a line break cuts, or a last block too short for the vector. Returns
  // the bytes of `in` it took; `*written` gets the count of bytes decoded into `out`, which has
  // room for size / 4 * 3 + kKernelSlack.
  std::size_t (*decode)(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                        std::size_t* written, Alphabet alphabet);
  // UTF-16 Base64 text to a byte per unit as NarrowBase64Text (utf8.h) writes it, whole blocks
  // only; returns how many units it took.
  std::size_t (*narrow)(const char16_t* in, std::size_t size, std::uint8_t* out);
};

// The kernels of a path this processor offers.
const Base64Kernels& KernelsFor(CodecPath path);

// One table per instruction set, each in its own file compiled for that set alone.
const Base64Kernels& Sse41Kernels();
const Base64Kernels& Avx2Kernels();
const Base64Kernels& Avx512VbmiKernels();
const Base64Kernels& NeonKernels();

}  // namespace codec::simd
