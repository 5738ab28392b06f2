// The AVX2 look for marks: thirty-two units a block, packed to bytes and looked up by nibble. The
// packing mixes the order of the units, which does not matter to whether the block holds a mark.
#include "marks_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define AVX2_TARGET __attribute__((target("avx2")))

namespace codec::simd {
namespace {

AVX2_TARGET std::size_t SkipUnmarked(const char16_t* in, std::size_t size, const MarkTable& table) {
  const __m256i low = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.low.data())));
  const __m256i high = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.high.data())));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 16)));
    const __m256i by_low = _mm256_shuffle_epi8(low, _mm256_and_si256(bytes, nibble));
    const __m256i by_high =
        _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
    if (!_mm256_testz_si256(by_low, by_high)) break;
  }
  return i;
}

}  // namespace

const MarksKernels& Avx2MarksKernels() {
  static constexpr MarksKernels kernels{SkipUnmarked};
  return kernels;
}

}  // namespace codec::simd

#endif
