#include "text_kernels.h"

#include "ascii_runs.h"

namespace codec::simd {
namespace {

std::size_t EncodeNoPairs(const char16_t*, std::size_t, const DoubleBytePage&, std::uint8_t*) {
  return 0;
}
std::size_t DecodeNoPairs(const std::uint8_t*, std::size_t, const DoubleBytePage&, char16_t*) {
  return 0;
}
std::size_t WriteNoUtf8(const char16_t*, std::size_t, std::uint8_t*) {
  return 0;
}
std::size_t ReadNoUtf8(const std::uint8_t*, std::size_t, char16_t*) {
  return 0;
}

// The plain path keeps the word-at-a-time ASCII loops it has always had and leaves the rest to the
// plain loops.
constexpr TextKernels kPlainKernels{NarrowAscii,   WidenAscii,  EncodeNoPairs,
                                    DecodeNoPairs, WriteNoUtf8, ReadNoUtf8};

}  // namespace

const TextKernels& TextKernelsFor(CodecPath path) {
  switch (path) {
#if defined(__x86_64__)
    case CodecPath::Sse41:
      return Sse41TextKernels();
    case CodecPath::Avx2:
      return Avx2TextKernels();
    case CodecPath::Avx512Vbmi:
      return Avx512VbmiTextKernels();
#endif
    default:
      // NEON has no kernels of its own yet: on arm64 the plain loops do the work.
      return kPlainKernels;
  }
}

}  // namespace codec::simd
