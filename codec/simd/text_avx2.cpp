// The AVX2 text kernels: ASCII packed and spread 32 units at a time, and double-byte pairs looked
// up eight at a time with gathers from the code page's tables. UTF-8 takes the SSE4.1 kernels.
#include "text_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <bit>

#include "text_sse41.h"

#define AVX2_TARGET __attribute__((target("avx2")))

namespace codec::simd {
namespace {

AVX2_TARGET std::size_t NarrowAscii(const char16_t* in, std::size_t size, std::uint8_t* out) {
  const __m256i high = _mm256_set1_epi16(static_cast<short>(0xFF80));
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 16));
    // packus interleaves the halves of a and b; the permute puts them back in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
    if (!_mm256_testz_si256(_mm256_or_si256(a, b), high)) {
      const __m256i zero = _mm256_setzero_si256();
      const __m256i ascii = _mm256_packs_epi16(_mm256_cmpeq_epi16(_mm256_and_si256(a, high), zero),
                                               _mm256_cmpeq_epi16(_mm256_and_si256(b, high), zero));
      const auto mask =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_permute4x64_epi64(ascii, 0xD8)));
      return i + static_cast<std::size_t>(std::countr_one(mask));
    }
  }
  return i;
}

AVX2_TARGET std::size_t WidenAscii(const std::uint8_t* in, std::size_t size, char16_t* out) {
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16),
                        _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
    const auto beyond = static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
    if (beyond != 0) return i + static_cast<std::size_t>(std::countr_zero(beyond));
  }
  return i;
}

// Eight 16-bit table entries at the indexes of eight 32-bit lanes.
AVX2_TARGET __m256i Gather16(const void* table, __m256i indexes) {
  return _mm256_and_si256(_mm256_i32gather_epi32(static_cast<const int*>(table), indexes, 2),
                          _mm256_set1_epi32(0xFFFF));
}

// Sixteen 32-bit lanes holding 16-bit values, in order, as one vector of sixteen units.
AVX2_TARGET __m256i Pack(__m256i low, __m256i high) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8);
}

AVX2_TARGET std::size_t EncodePairs(const char16_t* in, std::size_t size,
                                    const DoubleBytePage& page, std::uint8_t* out) {
  // A pair is lead << 8 | trail and goes out lead first.
  const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0,
                                        3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  const __m256i single = _mm256_set1_epi32(0xFF);
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i low =
        Gather16(page.to_bytes, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(units)));
    const __m256i high =
        Gather16(page.to_bytes, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(units, 1)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i),
                        _mm256_shuffle_epi8(Pack(low, high), swap));
    const auto pairs = static_cast<std::uint32_t>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(low, single))) |
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(high, single))) << 8);
    if (pairs != 0xFFFF) return i + static_cast<std::size_t>(std::countr_one(pairs));
  }
  return i;
}

// Which 16-bit lanes of `v` lie from `low` to `high`.
AVX2_TARGET __m256i Within(__m256i v, std::uint8_t low, std::uint8_t high) {
  const __m256i clamped =
      _mm256_min_epu16(_mm256_max_epu16(v, _mm256_set1_epi16(low)), _mm256_set1_epi16(high));
  return _mm256_cmpeq_epi16(clamped, v);
}

AVX2_TARGET std::size_t DecodePairs(const std::uint8_t* in, std::size_t size,
                                    const DoubleBytePage& page, char16_t* out) {
  const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0,
                                        3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  const __m256i low_byte = _mm256_set1_epi16(0xFF);
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    // Each 16-bit lane holds a lead byte in its low half and its trail in the high.
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i lead = _mm256_and_si256(words, low_byte);
    const __m256i is_lead = _mm256_or_si256(Within(lead, page.lead_low[0], page.lead_high[0]),
                                            Within(lead, page.lead_low[1], page.lead_high[1]));
    const __m256i no_trail =
        _mm256_cmpeq_epi16(_mm256_srli_epi16(words, 8), _mm256_setzero_si256());
    const __m256i indexes = _mm256_shuffle_epi8(words, swap);
    const __m256i low =
        Gather16(page.pairs, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(indexes)));
    const __m256i high =
        Gather16(page.pairs, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(indexes, 1)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i / 2), Pack(low, high));
    const auto pairs =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_andnot_si256(no_trail, is_lead)));
    if (pairs != 0xFFFFFFFF) return i + (static_cast<std::size_t>(std::countr_one(pairs)) & ~1u);
  }
  return i;
}

}  // namespace

const TextKernels& Avx2TextKernels() {
  static constexpr TextKernels kernels{NarrowAscii, WidenAscii,          EncodePairs,
                                       DecodePairs, Sse41WriteUtf8Three, Sse41ReadUtf8Three};
  return kernels;
}

}  // namespace codec::simd

#endif
