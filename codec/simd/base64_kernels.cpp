/*
 * Picks the kernel table for a codec path by a plain switch, and supplies the fallback table,
 * whose zero counts are valid answers for any input.
 */
#include "base64_kernels.h"

namespace codec::simd {
namespace {

// The plain path's kernels take nothing, which leaves everything to the plain loops.
std::size_t EncodeNoLines(const std::uint8_t*, std::size_t, std::size_t, std::uint8_t*,
                          Base64Format::Alphabet) {
  return 0;
}
std::size_t EncodeNoLines16(const std::uint8_t*, std::size_t, std::size_t, char16_t*,
                            Base64Format::Alphabet) {
  return 0;
}
// The decoded count comes back only through `written`, so it must be set even when nothing is
// taken.
std::size_t DecodeNothing(const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t* written,
                          Base64Format::Alphabet) {
  *written = 0;
  return 0;
}
std::size_t NarrowNothing(const char16_t*, std::size_t, std::uint8_t*) {
  return 0;
}

// Initialised by position: the line stubs also fill the group slots, since the signatures match
// and 0 means none of either.
constexpr Base64Kernels kPlainKernels{false,         EncodeNoLines,   EncodeNoLines16,
                                      EncodeNoLines, EncodeNoLines16, DecodeNothing,
                                      NarrowNothing};

}  // namespace

const Base64Kernels& KernelsFor(CodecPath path) {
  switch (path) {
#if defined(__x86_64__)
    case CodecPath::Sse41:
      return Sse41Kernels();
    case CodecPath::Avx2:
      return Avx2Kernels();
    case CodecPath::Avx512Vbmi:
      return Avx512VbmiKernels();
#elif defined(__aarch64__)
    case CodecPath::Neon:
      return NeonKernels();
#endif
    // Catches each path with no case in this build, so the switch always returns a table.
    default:
      return kPlainKernels;
  }
}

}  // namespace codec::simd
