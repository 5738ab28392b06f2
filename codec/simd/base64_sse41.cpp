// The SSSE3/SSE4.1 kernels: the AVX2 kernels' steps (base64_avx2.cpp) on 16-byte registers, 12
// bytes to 16 characters and back per step.
#include "base64_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>
#include <bit>

// The attribute is set per function, so only functions marked with it may use these instructions,
// and they may run only on a processor that has them.
#define SSE41_TARGET __attribute__((target("ssse3,sse4.1")))
// The shared templates below are compiled for this file's instruction set.
#define KERNEL_TARGET SSE41_TARGET

#include "base64_decode_runs.h"
#include "base64_encode_runs.h"
#include "base64_kernel_steps.h"
#include "base64_nibble_blocks.h"

namespace codec::simd {
namespace {

using Alphabet = Base64Format::Alphabet;

// Each entry is a character minus its value, at the index that Characters computes; the last two
// entries are never picked.
SSE41_TARGET __m128i ShiftTable(Alphabet alphabet) {
  const bool url = alphabet == Alphabet::UrlSafe;
  return _mm_setr_epi8('A', 'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                       '0' - 52, '0' - 52, '0' - 52, '0' - 52, url ? '-' - 62 : '+' - 62,
                       url ? '_' - 63 : '/' - 63, 0, 0);
}

SSE41_TARGET __m128i SixBitValues(const std::uint8_t* in) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  // Repeats each group's middle byte, laying bytes 0, 1, 2 out as 1, 0, 2, 1, so that each 6-bit
  // field lies whole inside one 16-bit word. The last four loaded bytes are dropped.
  v = _mm_shuffle_epi8(v, _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
  // The multiplications stand in for a different shift in each word: the high half moves fields 1
  // and 3 right by 10 and 6, the low half moves fields 2 and 4 left by 4 and 8. Bytes 4D 61 6E
  // give 19, 22, 5, 46.
  const __m128i first_third =
      _mm_mulhi_epu16(_mm_and_si128(v, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
  const __m128i second_fourth =
      _mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
  return _mm_or_si128(first_third, second_fourth);
}

SSE41_TARGET __m128i Characters(__m128i values, __m128i shift_table) {
  // 0-25 pick entry 0, 26-51 entry 1, 52-63 entries 2-13: the -1 of the compare adds one.
  const __m128i index = _mm_sub_epi8(_mm_subs_epu8(values, _mm_set1_epi8(51)),
                                     _mm_cmpgt_epi8(values, _mm_set1_epi8(25)));
  // Value 62 gives 11 after the saturated subtraction and 12 after the compare; entry 12 is '+' -
  // 62 = -19 in the standard alphabet, and 62 - 19 = 43 is "+".
  return _mm_add_epi8(values, _mm_shuffle_epi8(shift_table, index));
}

SSE41_TARGET void Store(__m128i characters, std::uint8_t* out) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), characters);
}

// Interleaving with zero bytes widens each character to a little-endian unit, so this writes 32
// bytes.
SSE41_TARGET void Store(__m128i characters, char16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(characters, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(characters, zero));
}

// The block encoder of the encoding loops (base64_encode_runs.h).
class Encoder {
 public:
  static constexpr std::size_t kBlockBytes = 12;
  // A block's 12 bytes are loaded 16 wide.
  static constexpr std::size_t kLoadOver = 4;
  // A line's 57 bytes as blocks at 0, 12, 24, 36 and 45; the last overlaps the one before by 3.
  static constexpr std::array<std::size_t, 5> kLine{0, 12, 24, 36, 45};

  SSE41_TARGET explicit Encoder(Alphabet alphabet) : shift_table_(ShiftTable(alphabet)) {}

  template <class Unit>
  SSE41_TARGET void Block(const std::uint8_t* in, Unit* out) const {
    Store(Characters(SixBitValues(in), shift_table_), out);
  }

 private:
  __m128i shift_table_;
};

// The register operations of the nibble decoder (base64_nibble_blocks.h).
struct Sse41Ops {
  using Vector = __m128i;
  static constexpr std::size_t kWidth = 16;
  // A line's 76 characters as the registers at 0, 16, 32, 48, 60.
  static constexpr std::array<LineBlock, 5> kLine{{{0, 0}, {16, 12}, {32, 24}, {48, 36}, {60, 45}}};

  SSE41_TARGET static __m128i Table(const std::array<std::int8_t, 16>& table) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data()));
  }
  SSE41_TARGET static __m128i Set1(std::int8_t byte) { return _mm_set1_epi8(byte); }
  SSE41_TARGET static __m128i Load(const std::uint8_t* in) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  }
  SSE41_TARGET static __m128i And(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
  SSE41_TARGET static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi8(a, b); }
  SSE41_TARGET static __m128i CmpEq(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
  // Bits of the neighbouring byte enter each byte's upper half, so the result needs masking with
  // 0x0F before use as an index.
  SSE41_TARGET static __m128i ShiftRight4(__m128i v) { return _mm_srli_epi32(v, 4); }
  // An index uses its low four bits and ignores bits 4 to 6, so whole ASCII characters can index
  // the low-nibble table unmasked.
  SSE41_TARGET static __m128i Shuffle(__m128i table, __m128i indices) {
    return _mm_shuffle_epi8(table, indices);
  }
  SSE41_TARGET static bool AllWithin(__m128i low, __m128i high) {
    return _mm_testc_si128(low, high) != 0;
  }
  SSE41_TARGET static std::uint32_t RefusedBits(__m128i low, __m128i high) {
    const __m128i outside = _mm_andnot_si128(low, high);
    // The compare marks the accepted bytes; the XOR turns that into refused ones and keeps the
    // upper 16 bits clear.
    return 0xFFFFu ^ static_cast<std::uint32_t>(
                         _mm_movemask_epi8(_mm_cmpeq_epi8(outside, _mm_setzero_si128())));
  }

  // 16 values to 12 bytes, written 16 wide.
  SSE41_TARGET static void Pack(__m128i values, std::uint8_t* out) {
    // Joins neighbours as a * 64 + b, then pairs as p * 4096 + q: 19, 22, 5, 46 become 1238 and
    // 366, then 0x4D616E. The shuffle puts each group's highest byte first and zeroes the last
    // four bytes.
    const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    const __m128i bytes = _mm_shuffle_epi8(
        groups, _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
  }
};

// The alphabet is a template argument because the nibble tables and the number of corrections are
// chosen at compile time.
template <Alphabet kAlphabet>
SSE41_TARGET KERNEL_LOOP std::size_t DecodeIn(const std::uint8_t* in, std::size_t size,
                                              std::uint8_t* out, std::size_t* written) {
  return DecodeCleanRuns(NibbleBlocks<Sse41Ops, kAlphabet>(), in, size, out, written);
}

std::size_t Decode(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                   std::size_t* written, Alphabet alphabet) {
  return alphabet == Alphabet::UrlSafe ? DecodeIn<Alphabet::UrlSafe>(in, size, out, written)
                                       : DecodeIn<Alphabet::Standard>(in, size, out, written);
}

// Returns the units converted, a multiple of 16; the caller has to handle the up to 15 left over.
SSE41_TARGET std::size_t Narrow(const char16_t* in, std::size_t size, std::uint8_t* out) {
  const __m128i top = _mm_set1_epi16(0x80);
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
    // The pack reads its words as signed, so an unclamped 0xFFFF would become 0, an ASCII byte.
    // The unsigned minimum first brings every unit above 0x7F to 0x80.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm_min_epu16(a, top), _mm_min_epu16(b, top)));
  }
  return i;
}

}  // namespace

const Base64Kernels& Sse41Kernels() {
  static constexpr Base64Kernels kernels = KernelsWith<Encoder>(Decode, Narrow);
  return kernels;
}

}  // namespace codec::simd

#endif
