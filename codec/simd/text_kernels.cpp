#include "text_kernels.h"

#include "ascii_runs.h"

namespace codec::simd {

std::size_t PairsNotEncoded(const char16_t*, std::size_t, const DoubleBytePage&, std::uint8_t*) {
  return 0;
}
std::size_t PairsNotDecoded(const std::uint8_t*, std::size_t, const DoubleBytePage&, char16_t*) {
  return 0;
}

namespace {

std::size_t WriteNoUtf8(const char16_t*, std::size_t, std::uint8_t*) {
  return 0;
}
std::size_t ReadNoUtf8(const std::uint8_t*, std::size_t, char16_t*) {
  return 0;
}

// The plain path keeps the word-at-a-time ASCII loops it has always had and leaves the rest to the
// plain loops.
constexpr TextKernels kPlainKernels{NarrowAscii,     WidenAscii,  PairsNotEncoded,
                                    PairsNotDecoded, WriteNoUtf8, ReadNoUtf8};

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
#elif defined(__aarch64__)
    case CodecPath::Neon:
      return NeonTextKernels();
#endif
    default:
      return kPlainKernels;
  }
}

}  // namespace codec::simd
