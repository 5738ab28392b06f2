// The AVX2 kernels: 24 bytes to 32 characters and back per step, after Muła and Lemire, "Faster
// Base64 encoding and decoding using AVX2 instructions" (2018): a byte shuffle and two multiplies
// cut the 6-bit fields, and a 16-entry shuffle adds each field's distance to its character. The
// decoder classifies and translates characters by their nibbles (base64_nibble_tables.h), then
// two multiply-adds pack the values.

#include "base64_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>
#include <bit>

#define AVX2_TARGET __attribute__((target("avx2")))
// The shared templates below are compiled for this file's instruction set.
#define KERNEL_TARGET AVX2_TARGET

#include "base64_decode_runs.h"
#include "base64_encode_runs.h"
#include "base64_kernel_steps.h"
#include "base64_nibble_blocks.h"

namespace codec::simd {
namespace {

using Alphabet = Base64Format::Alphabet;

// The distance from a 6-bit value to its character, indexed as Lookup() below sorts the values.
AVX2_TARGET __m256i ShiftTable(Alphabet alphabet) {
  const bool url = alphabet == Alphabet::UrlSafe;
  const __m128i table = _mm_setr_epi8('A', 'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                      '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                      url ? '-' - 62 : '+' - 62, url ? '_' - 63 : '/' - 63, 0, 0);
  return _mm256_broadcastsi128_si256(table);
}

// 24 bytes from `in` (reading 28) to the 32 characters' 6-bit values, one per byte.
AVX2_TARGET __m256i SixBitValues(const std::uint8_t* in) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
  __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
  // Each group's bytes s0 s1 s2 as s1 s0 s2 s1, so every field lies within one 16-bit half.
  v = _mm256_shuffle_epi8(v, _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1,
                                              0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
  const __m256i first_third = _mm256_mulhi_epu16(_mm256_and_si256(v, _mm256_set1_epi32(0x0fc0fc00)),
                                                 _mm256_set1_epi32(0x04000040));
  const __m256i second_fourth = _mm256_mullo_epi16(
      _mm256_and_si256(v, _mm256_set1_epi32(0x003f03f0)), _mm256_set1_epi32(0x01000010));
  return _mm256_or_si256(first_third, second_fourth);
}

AVX2_TARGET __m256i Characters(__m256i values, __m256i shift_table) {
  // 0-25 pick entry 0, 26-51 entry 1, 52-63 entries 2-13: the -1 of the compare adds one.
  const __m256i index = _mm256_sub_epi8(_mm256_subs_epu8(values, _mm256_set1_epi8(51)),
                                        _mm256_cmpgt_epi8(values, _mm256_set1_epi8(25)));
  return _mm256_add_epi8(values, _mm256_shuffle_epi8(shift_table, index));
}

AVX2_TARGET void Store(__m256i characters, std::uint8_t* out) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), characters);
}

AVX2_TARGET void Store(__m256i characters, char16_t* out) {
  const __m256i low = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(characters));
  const __m256i high = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(characters, 1));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), low);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), high);
}

// The block encoder of the encoding loops (base64_encode_runs.h).
class Encoder {
 public:
  static constexpr std::size_t kBlockBytes = 24;
  // Each half of a block is loaded 16 bytes wide for its 12.
  static constexpr std::size_t kLoadOver = 4;
  // A line's 57 bytes as blocks at 0, 24 and 33; the last overlaps the second by 9 bytes, whose 12
  // characters it writes again unchanged.
  static constexpr std::array<std::size_t, 3> kLine{0, 24, 33};

  AVX2_TARGET explicit Encoder(Alphabet alphabet) : shift_table_(ShiftTable(alphabet)) {}

  template <class Unit>
  AVX2_TARGET void Block(const std::uint8_t* in, Unit* out) const {
    Store(Characters(SixBitValues(in), shift_table_), out);
  }

 private:
  __m256i shift_table_;
};

// The register operations of the nibble decoder (base64_nibble_blocks.h).
struct Avx2Ops {
  using Vector = __m256i;
  static constexpr std::size_t kWidth = 32;
  // A line's 76 characters as the registers at 0, 32, 44.
  static constexpr std::array<LineBlock, 3> kLine{{{0, 0}, {32, 24}, {44, 33}}};

  AVX2_TARGET static __m256i Table(const std::array<std::int8_t, 16>& table) {
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
  }
  AVX2_TARGET static __m256i Set1(std::int8_t byte) { return _mm256_set1_epi8(byte); }
  AVX2_TARGET static __m256i Load(const std::uint8_t* in) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  }
  AVX2_TARGET static __m256i And(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
  AVX2_TARGET static __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi8(a, b); }
  AVX2_TARGET static __m256i CmpEq(__m256i a, __m256i b) { return _mm256_cmpeq_epi8(a, b); }
  AVX2_TARGET static __m256i ShiftRight4(__m256i v) { return _mm256_srli_epi32(v, 4); }
  AVX2_TARGET static __m256i Shuffle(__m256i table, __m256i indices) {
    return _mm256_shuffle_epi8(table, indices);
  }
  AVX2_TARGET static bool AllWithin(__m256i low, __m256i high) {
    return _mm256_testc_si256(low, high) != 0;
  }
  AVX2_TARGET static std::uint32_t RefusedBits(__m256i low, __m256i high) {
    const __m256i outside = _mm256_andnot_si256(low, high);
    return 0xFFFFFFFFu ^ static_cast<std::uint32_t>(_mm256_movemask_epi8(
                             _mm256_cmpeq_epi8(outside, _mm256_setzero_si256())));
  }

  // 32 values to 24 bytes, written 32 wide.
  AVX2_TARGET static void Pack(__m256i values, std::uint8_t* out) {
    // Pairs of values to 12 bits, pairs of those to the group's 24 bits in a 32-bit lane.
    const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    const __m256i bytes = _mm256_shuffle_epi8(
        groups, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6,
                                 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    const __m256i packed =
        _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
  }
};

template <Alphabet kAlphabet>
AVX2_TARGET KERNEL_LOOP std::size_t DecodeIn(const std::uint8_t* in, std::size_t size,
                                             std::uint8_t* out, std::size_t* written) {
  return DecodeCleanRuns(NibbleBlocks<Avx2Ops, kAlphabet>(), in, size, out, written);
}

std::size_t Decode(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                   std::size_t* written, Alphabet alphabet) {
  return alphabet == Alphabet::UrlSafe ? DecodeIn<Alphabet::UrlSafe>(in, size, out, written)
                                       : DecodeIn<Alphabet::Standard>(in, size, out, written);
}

AVX2_TARGET std::size_t Narrow(const char16_t* in, std::size_t size, std::uint8_t* out) {
  const __m256i top = _mm256_set1_epi16(0x80);
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 16));
    const __m256i packed = _mm256_packus_epi16(_mm256_min_epu16(a, top), _mm256_min_epu16(b, top));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute4x64_epi64(packed, 0xD8));
  }
  return i;
}

}  // namespace

const Base64Kernels& Avx2Kernels() {
  static constexpr Base64Kernels kernels = KernelsWith<Encoder>(Decode, Narrow);
  return kernels;
}

}  // namespace codec::simd

#endif
