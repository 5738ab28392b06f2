// The SSE4.1 double-byte kernels, eight units or pairs a block. SSE4.1 has no gathers, so each
// table entry is a plain load; what the block saves is the plain loop's test and branch per unit:
// the block is tested once, by one AND over its table entries when writing and one vector compare
// over its bytes when reading.
#include "text_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <bit>
#include <cstring>

#include "text_sse41.h"

#define SSE41_TARGET __attribute__((target("ssse3,sse4.1")))

namespace codec::simd {
namespace {

constexpr std::size_t kBlock = 8;

// A pair's entry is lead << 8 | trail with a lead byte of 0x81 or more (code_page_tables.h), so
// its top bit tells a pair from a single byte.
constexpr std::uint16_t kPairBit = 0x8000;

// Which 16-bit lanes of `v` lie from `low` to `high`.
SSE41_TARGET __m128i Within(__m128i v, std::uint8_t low, std::uint8_t high) {
  const __m128i clamped =
      _mm_min_epu16(_mm_max_epu16(v, _mm_set1_epi16(low)), _mm_set1_epi16(high));
  return _mm_cmpeq_epi16(clamped, v);
}

}  // namespace

SSE41_TARGET std::size_t Sse41EncodePairs(const char16_t* in, std::size_t size,
                                          const DoubleBytePage& page, std::uint8_t* out) {
  // Held apart from `page`, which the stores to `out` could otherwise be taken to change.
  const std::uint16_t* const to_bytes = page.to_bytes;
  std::size_t i = 0;
  for (; i + kBlock <= size; i += kBlock) {
    std::uint16_t all = 0xFFFF;
#pragma GCC unroll 8
    for (std::size_t k = 0; k < kBlock; ++k) {
      const std::uint16_t code = to_bytes[in[i + k]];
      all &= code;
      // Lead first.
      const std::uint16_t bytes = __builtin_bswap16(code);
      std::memcpy(out + 2 * (i + k), &bytes, 2);
    }
    if ((all & kPairBit) == 0) {
      std::size_t k = 0;
      while (to_bytes[in[i + k]] & kPairBit)
        ++k;
      return i + k;
    }
  }
  return i;
}

SSE41_TARGET std::size_t Sse41DecodePairs(const std::uint8_t* in, std::size_t size,
                                          const DoubleBytePage& page, char16_t* out) {
  const __m128i low_byte = _mm_set1_epi16(0xFF);
  const char16_t* const units = page.pairs;
  std::size_t i = 0;
  for (; i + 2 * kBlock <= size; i += 2 * kBlock) {
    // Each 16-bit lane holds a lead byte in its low half and its trail in the high.
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i lead = _mm_and_si128(words, low_byte);
    const __m128i is_lead = _mm_or_si128(Within(lead, page.lead_low[0], page.lead_high[0]),
                                         Within(lead, page.lead_low[1], page.lead_high[1]));
    const __m128i no_trail = _mm_cmpeq_epi16(_mm_srli_epi16(words, 8), _mm_setzero_si128());
    const auto pairs =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_andnot_si128(no_trail, is_lead)));
#pragma GCC unroll 8
    for (std::size_t k = 0; k < kBlock; ++k) {
      std::uint16_t pair;
      std::memcpy(&pair, in + i + 2 * k, 2);
      out[i / 2 + k] = units[__builtin_bswap16(pair)];
    }
    if (pairs != 0xFFFF) return i + (static_cast<std::size_t>(std::countr_one(pairs)) & ~1u);
  }
  return i;
}

}  // namespace codec::simd

#endif
