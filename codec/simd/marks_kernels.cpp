#include "marks_kernels.h"

namespace codec::simd {
namespace {

std::size_t SkipNothing(const char16_t*, std::size_t, const MarkTable&) {
  return 0;
}

// The plain path keeps the look of unit_marks.h: SSE2 compares on x86-64, a loop elsewhere.
constexpr MarksKernels kPlainKernels{SkipNothing};

}  // namespace

const MarksKernels& MarksKernelsFor(CodecPath path) {
  switch (path) {
#if defined(__x86_64__)
    case CodecPath::Sse41:
      return Sse41MarksKernels();
    case CodecPath::Avx2:
      return Avx2MarksKernels();
    case CodecPath::Avx512Vbmi:
      return Avx512MarksKernels();
#elif defined(__aarch64__)
    case CodecPath::Neon:
      return NeonMarksKernels();
#endif
    default:
      return kPlainKernels;
  }
}

}  // namespace codec::simd
