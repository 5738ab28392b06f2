// The SSE4.1 text kernels: ASCII packed and spread sixteen units at a time, and three-byte UTF-8
// written and read eight characters at a time with byte shuffles, as Lemire and Keiser describe
// for the common lengths ("Transcoding Billions of Unicode Characters per Second with SIMD",
// 2021). The double-byte kernels are in text_pairs_sse41.cpp.
#include "text_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <bit>

#include "text_sse41.h"

#define SSE41_TARGET __attribute__((target("ssse3,sse4.1")))

namespace codec::simd {
namespace {

// How many lanes from the first are set in a lane mask: the run a kernel takes.
inline std::size_t LeadingOnes(unsigned mask) {
  return static_cast<std::size_t>(std::countr_one(mask));
}

SSE41_TARGET std::size_t NarrowAscii(const char16_t* in, std::size_t size, std::uint8_t* out) {
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    if (!_mm_testz_si128(_mm_or_si128(a, b), high)) {
      const __m128i ascii =
          _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(a, high), _mm_setzero_si128()),
                          _mm_cmpeq_epi16(_mm_and_si128(b, high), _mm_setzero_si128()));
      return i + LeadingOnes(static_cast<unsigned>(_mm_movemask_epi8(ascii)));
    }
  }
  return i;
}

SSE41_TARGET std::size_t WidenAscii(const std::uint8_t* in, std::size_t size, char16_t* out) {
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_cvtepu8_epi16(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8),
                     _mm_unpackhi_epi8(v, _mm_setzero_si128()));
    const int beyond = _mm_movemask_epi8(v);
    if (beyond != 0)
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(beyond)));
  }
  return i;
}

}  // namespace

SSE41_TARGET std::size_t Sse41WriteUtf8Three(const char16_t* in, std::size_t size,
                                             std::uint8_t* out) {
  // Each unit's bytes E0|u>>12, 80|(u>>6 & 3F) as the two halves of one lane, 80|(u & 3F) in the
  // low half of another; the shuffles lay them out three by three.
  const __m128i first_a = _mm_setr_epi8(0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1, 8, 9, -1, 10);
  const __m128i first_b = _mm_setr_epi8(-1, -1, 0, -1, -1, 2, -1, -1, 4, -1, -1, 6, -1, -1, 8, -1);
  const __m128i second_a =
      _mm_setr_epi8(11, -1, 12, 13, -1, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i second_b =
      _mm_setr_epi8(-1, 10, -1, -1, 12, -1, -1, 14, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i six_bits = _mm_set1_epi16(0x3F);
  const __m128i continuation = _mm_set1_epi16(0x80);
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(u, 12), _mm_set1_epi16(0xE0));
    const __m128i middle =
        _mm_or_si128(_mm_and_si128(_mm_srli_epi16(u, 6), six_bits), continuation);
    const __m128i a = _mm_or_si128(lead, _mm_slli_epi16(middle, 8));
    const __m128i b = _mm_or_si128(_mm_and_si128(u, six_bits), continuation);
    std::uint8_t* o = out + 3 * i;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                     _mm_or_si128(_mm_shuffle_epi8(a, first_a), _mm_shuffle_epi8(b, first_b)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16),
                     _mm_or_si128(_mm_shuffle_epi8(a, second_a), _mm_shuffle_epi8(b, second_b)));
    const __m128i wide = _mm_cmpeq_epi16(_mm_max_epu16(u, _mm_set1_epi16(0x800)), u);
    const __m128i surrogate =
        _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xF800))),
                        _mm_set1_epi16(static_cast<short>(0xD800)));
    const __m128i taken = _mm_andnot_si128(surrogate, wide);
    const unsigned mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(taken, _mm_setzero_si128())));
    if (mask != 0xFF) return i + LeadingOnes(mask);
  }
  return i;
}

namespace {

// Four three-byte sequences of `v`, which `spread` puts one a lane, to their code points, and
// the lanes that are well-formed.
SSE41_TARGET __m128i ThreeByteCodePoints(__m128i v, __m128i spread, __m128i& well_formed) {
  const __m128i d = _mm_shuffle_epi8(v, spread);
  const __m128i form =
      _mm_cmpeq_epi32(_mm_and_si128(d, _mm_set1_epi32(0x00C0C0F0)), _mm_set1_epi32(0x008080E0));
  const __m128i code_point =
      _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(d, _mm_set1_epi32(0x0F)), 12),
                                _mm_srli_epi32(_mm_and_si128(d, _mm_set1_epi32(0x3F00)), 2)),
                   _mm_srli_epi32(_mm_and_si128(d, _mm_set1_epi32(0x3F0000)), 16));
  // Not overlong, and not a surrogate.
  const __m128i wide = _mm_cmpgt_epi32(code_point, _mm_set1_epi32(0x7FF));
  const __m128i surrogate =
      _mm_cmpeq_epi32(_mm_and_si128(code_point, _mm_set1_epi32(0xF800)), _mm_set1_epi32(0xD800));
  well_formed = _mm_andnot_si128(surrogate, _mm_and_si128(form, wide));
  return code_point;
}

}  // namespace

SSE41_TARGET std::size_t Sse41ReadUtf8Three(const std::uint8_t* in, std::size_t size,
                                            char16_t* out) {
  // Eight sequences from 24 bytes: the first four from a load at 0, the next four from a load at
  // 8, so that neither reads past the 24.
  const __m128i spread_first = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i spread_second =
      _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
  std::size_t i = 0;
  for (; i + 24 <= size; i += 24) {
    __m128i first_ok;
    __m128i second_ok;
    const __m128i first = ThreeByteCodePoints(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), spread_first, first_ok);
    const __m128i second = ThreeByteCodePoints(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8)), spread_second, second_ok);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i / 3), _mm_packus_epi32(first, second));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(first_ok))) |
                          static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(second_ok))) << 4;
    if (mask != 0xFF) return i + 3 * LeadingOnes(mask);
  }
  return i;
}

const TextKernels& Sse41TextKernels() {
  static constexpr TextKernels kernels{NarrowAscii,      WidenAscii,          Sse41EncodePairs,
                                       Sse41DecodePairs, Sse41WriteUtf8Three, Sse41ReadUtf8Three};
  return kernels;
}

}  // namespace codec::simd

#endif
