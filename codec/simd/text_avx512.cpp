// The AVX-512 text kernels (BW and VBMI): ASCII packed and spread 64 at a time, double-byte pairs
// looked up sixteen at a time with gathers, and three-byte UTF-8 laid out and gathered with byte
// permutes across the whole register, after Lemire and Keiser ("Transcoding Billions of Unicode
// Characters per Second with SIMD", 2021).
#include "text_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>
#include <bit>

// GCC 12's AVX-512 intrinsics fill the lanes they leave undefined from a variable initialised with
// itself, which it then warns of where they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace codec::simd {
namespace {

AVX512_TARGET std::size_t NarrowAscii(const char16_t* in, std::size_t size, std::uint8_t* out) {
  const __m512i high = _mm512_set1_epi16(static_cast<short>(0xFF80));
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const __m512i a = _mm512_loadu_si512(in + i);
    const __m512i b = _mm512_loadu_si512(in + i + 32);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm512_cvtepi16_epi8(a));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 32), _mm512_cvtepi16_epi8(b));
    const std::uint64_t beyond = _mm512_test_epi16_mask(a, high) |
                                 static_cast<std::uint64_t>(_mm512_test_epi16_mask(b, high)) << 32;
    if (beyond != 0) return i + static_cast<std::size_t>(std::countr_zero(beyond));
  }
  return i;
}

AVX512_TARGET std::size_t WidenAscii(const std::uint8_t* in, std::size_t size, char16_t* out) {
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const __m512i v = _mm512_loadu_si512(in + i);
    _mm512_storeu_si512(out + i, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(v)));
    _mm512_storeu_si512(out + i + 32, _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(v, 1)));
    const std::uint64_t beyond = _mm512_movepi8_mask(v);
    if (beyond != 0) return i + static_cast<std::size_t>(std::countr_zero(beyond));
  }
  return i;
}

// Sixteen 16-bit table entries at the indexes of sixteen 32-bit lanes.
AVX512_TARGET __m512i Gather16(const void* table, __m512i indexes) {
  return _mm512_and_si512(_mm512_i32gather_epi32(indexes, table, 2), _mm512_set1_epi32(0xFFFF));
}

AVX512_TARGET std::size_t EncodePairs(const char16_t* in, std::size_t size,
                                      const DoubleBytePage& page, std::uint8_t* out) {
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m512i units =
        _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)));
    const __m512i code = Gather16(page.to_bytes, units);
    // lead << 8 | trail goes out lead first.
    const __m512i swapped =
        _mm512_or_si512(_mm512_srli_epi32(code, 8),
                        _mm512_slli_epi32(_mm512_and_si512(code, _mm512_set1_epi32(0xFF)), 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), _mm512_cvtepi32_epi16(swapped));
    const std::uint32_t pairs = _mm512_cmpgt_epu32_mask(code, _mm512_set1_epi32(0xFF));
    if (pairs != 0xFFFF) return i + static_cast<std::size_t>(std::countr_one(pairs));
  }
  return i;
}

AVX512_TARGET __mmask16 Within(__m512i v, std::uint8_t low, std::uint8_t high) {
  return _mm512_cmple_epu32_mask(_mm512_sub_epi32(v, _mm512_set1_epi32(low)),
                                 _mm512_set1_epi32(high - low));
}

AVX512_TARGET std::size_t DecodePairs(const std::uint8_t* in, std::size_t size,
                                      const DoubleBytePage& page, char16_t* out) {
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    // A lane per pair: the lead byte in bits 0-7, the trail in bits 8-15.
    const __m512i words =
        _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)));
    const __m512i lead = _mm512_and_si512(words, _mm512_set1_epi32(0xFF));
    const __m512i trail = _mm512_srli_epi32(words, 8);
    const __mmask16 pairs = (Within(lead, page.lead_low[0], page.lead_high[0]) |
                             Within(lead, page.lead_low[1], page.lead_high[1])) &
                            _mm512_test_epi32_mask(trail, trail);
    const __m512i units = Gather16(page.pairs, _mm512_or_si512(_mm512_slli_epi32(lead, 8), trail));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i / 2), _mm512_cvtepi32_epi16(units));
    if (pairs != 0xFFFF) return i + 2 * static_cast<std::size_t>(std::countr_one(pairs));
  }
  return i;
}

// The byte indexes that lay out 32 units' UTF-8 three bytes each, 64 bytes and then 32, from the
// lanes `a` (E0 | u >> 12 in the low byte, 80 | (u >> 6 & 3F) in the high) and `b` (80 | (u & 3F)
// in the low byte), b's bytes numbered from 64.
constexpr std::array<std::uint8_t, 96> ThreeByteLayout() {
  std::array<std::uint8_t, 96> layout{};
  for (std::size_t k = 0; k < layout.size(); ++k) {
    const std::size_t unit = k / 3;
    const std::size_t place = k % 3;
    layout[k] = static_cast<std::uint8_t>(place == 2 ? 64 + 2 * unit : 2 * unit + place);
  }
  return layout;
}
constexpr std::array<std::uint8_t, 96> kThreeByteLayout = ThreeByteLayout();
static_assert(kThreeByteLayout[2] == 64 && kThreeByteLayout[95] == 64 + 62);

AVX512_TARGET std::size_t WriteUtf8Three(const char16_t* in, std::size_t size, std::uint8_t* out) {
  const __m512i first = _mm512_loadu_si512(kThreeByteLayout.data());
  const __m512i second = _mm512_castsi256_si512(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kThreeByteLayout.data() + 64)));
  const __m512i six_bits = _mm512_set1_epi16(0x3F);
  const __m512i continuation = _mm512_set1_epi16(0x80);
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const __m512i u = _mm512_loadu_si512(in + i);
    const __m512i lead = _mm512_or_si512(_mm512_srli_epi16(u, 12), _mm512_set1_epi16(0xE0));
    const __m512i middle =
        _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi16(u, 6), six_bits), continuation);
    const __m512i a = _mm512_or_si512(lead, _mm512_slli_epi16(middle, 8));
    const __m512i b = _mm512_or_si512(_mm512_and_si512(u, six_bits), continuation);
    std::uint8_t* o = out + 3 * i;
    _mm512_storeu_si512(o, _mm512_permutex2var_epi8(a, first, b));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 64),
                        _mm512_castsi512_si256(_mm512_permutex2var_epi8(a, second, b)));
    const std::uint32_t taken =
        _mm512_cmpge_epu16_mask(u, _mm512_set1_epi16(0x800)) &
        ~_mm512_cmpeq_epi16_mask(_mm512_and_si512(u, _mm512_set1_epi16(static_cast<short>(0xF800))),
                                 _mm512_set1_epi16(static_cast<short>(0xD800)));
    if (taken != 0xFFFFFFFF) return i + static_cast<std::size_t>(std::countr_one(taken));
  }
  return i;
}

// The byte indexes that spread sixteen three-byte sequences over sixteen 32-bit lanes.
constexpr std::array<std::uint8_t, 64> ThreeByteSpread() {
  std::array<std::uint8_t, 64> spread{};
  for (std::size_t k = 0; k < spread.size(); ++k) {
    const std::size_t lane = k / 4;
    const std::size_t place = k % 4;
    spread[k] = static_cast<std::uint8_t>(3 * lane + (place == 3 ? 2 : place));
  }
  return spread;
}
constexpr std::array<std::uint8_t, 64> kThreeByteSpread = ThreeByteSpread();

AVX512_TARGET std::size_t ReadUtf8Three(const std::uint8_t* in, std::size_t size, char16_t* out) {
  const __m512i spread = _mm512_loadu_si512(kThreeByteSpread.data());
  constexpr __mmask64 k48Bytes = (std::uint64_t{1} << 48) - 1;
  std::size_t i = 0;
  for (; i + 48 <= size; i += 48) {
    const __m512i v = _mm512_maskz_loadu_epi8(k48Bytes, in + i);
    // Each lane: first byte, second, third, and the third again (masked off below).
    const __m512i d =
        _mm512_and_si512(_mm512_permutexvar_epi8(spread, v), _mm512_set1_epi32(0x00FFFFFF));
    const __mmask16 form = _mm512_cmpeq_epi32_mask(
        _mm512_and_si512(d, _mm512_set1_epi32(0x00C0C0F0)), _mm512_set1_epi32(0x008080E0));
    const __m512i code_point = _mm512_or_si512(
        _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(d, _mm512_set1_epi32(0x0F)), 12),
                        _mm512_srli_epi32(_mm512_and_si512(d, _mm512_set1_epi32(0x3F00)), 2)),
        _mm512_srli_epi32(_mm512_and_si512(d, _mm512_set1_epi32(0x3F0000)), 16));
    // Not overlong, and not a surrogate.
    const __mmask16 taken =
        form & _mm512_cmpgt_epu32_mask(code_point, _mm512_set1_epi32(0x7FF)) &
        _mm512_cmpneq_epu32_mask(_mm512_and_si512(code_point, _mm512_set1_epi32(0xF800)),
                                 _mm512_set1_epi32(0xD800));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i / 3), _mm512_cvtepi32_epi16(code_point));
    if (taken != 0xFFFF) return i + 3 * static_cast<std::size_t>(std::countr_one(taken));
  }
  return i;
}

}  // namespace

const TextKernels& Avx512VbmiTextKernels() {
  static constexpr TextKernels kernels{NarrowAscii, WidenAscii,     EncodePairs,
                                       DecodePairs, WriteUtf8Three, ReadUtf8Three};
  return kernels;
}

}  // namespace codec::simd

#endif
