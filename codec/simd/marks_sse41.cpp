// The SSE4.1 look for marks: sixteen units a block, packed to bytes and looked up by nibble.
#include "marks_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define SSE41_TARGET __attribute__((target("ssse3,sse4.1")))

namespace codec::simd {
namespace {

SSE41_TARGET std::size_t SkipUnmarked(const char16_t* in, std::size_t size,
                                      const MarkTable& table) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.low.data()));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.high.data()));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    // The pack reads units as signed: 0x0100 to 0x7FFF become 0xFF, and 0x8000 and up become 0.
    // Units 0x80 to 0xFF keep their value, and their high nibbles have no bit in the table.
    const __m128i bytes =
        _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8)));
    const __m128i by_low = _mm_shuffle_epi8(low, _mm_and_si128(bytes, nibble));
    const __m128i by_high = _mm_shuffle_epi8(high, _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble));
    // For a mark '<' (0x3C), low[12] and high[3] both hold bit 3, so the AND is not zero and the
    // loop stops with i at the start of the block, not at the mark.
    if (!_mm_testz_si128(by_low, by_high)) break;
  }
  return i;
}

}  // namespace

const MarksKernels& Sse41MarksKernels() {
  static constexpr MarksKernels kernels{SkipUnmarked};
  return kernels;
}

}  // namespace codec::simd

#endif
