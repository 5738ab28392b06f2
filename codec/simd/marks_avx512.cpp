// The AVX-512 look for marks: sixty-four units a block, packed to bytes and looked up by nibble.
// The packing mixes the order of the units, which does not matter to whether the block holds a
// mark.
#include "marks_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define AVX512_TARGET __attribute__((target("avx512f,avx512bw")))

namespace codec::simd {
namespace {

AVX512_TARGET std::size_t SkipUnmarked(const char16_t* in, std::size_t size,
                                       const MarkTable& table) {
  // The masked form: GCC 12 warns of the unmasked one's undefined start.
  constexpr __mmask16 kAll = 0xFFFF;
  const __m512i low = _mm512_maskz_broadcast_i32x4(
      kAll, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.low.data())));
  const __m512i high = _mm512_maskz_broadcast_i32x4(
      kAll, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.high.data())));
  const __m512i nibble = _mm512_set1_epi8(0x0F);
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const __m512i bytes =
        _mm512_packus_epi16(_mm512_loadu_si512(in + i), _mm512_loadu_si512(in + i + 32));
    const __m512i by_low = _mm512_shuffle_epi8(low, _mm512_and_si512(bytes, nibble));
    const __m512i by_high =
        _mm512_shuffle_epi8(high, _mm512_and_si512(_mm512_srli_epi16(bytes, 4), nibble));
    if (_mm512_test_epi8_mask(by_low, by_high) != 0) break;
  }
  return i;
}

}  // namespace

const MarksKernels& Avx512MarksKernels() {
  static constexpr MarksKernels kernels{SkipUnmarked};
  return kernels;
}

}  // namespace codec::simd

#endif
