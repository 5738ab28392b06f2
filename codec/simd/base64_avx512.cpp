// The AVX-512 VBMI kernels: 48 bytes to 64 characters and back per step, after Muła and Lemire,
// "Base64 encoding and decoding at almost the speed of a memory copy" (2019). Encoding: a byte
// permutation puts each group's bytes where one multishift cuts its four 6-bit fields, and a
// second permutation looks the fields up in the alphabet. Decoding: a two-register permutation
// looks every character up in a 128-entry table (bit 7 marks what the kernel does not take), and
// two multiply-adds and a permutation pack the values.
#include "base64_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>
#include <bit>
#include <string_view>

#define AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))
// The shared templates below are compiled for this file's instruction set.
#define KERNEL_TARGET AVX512_TARGET

#include "base64_decode_runs.h"
#include "base64_encode_runs.h"
#include "base64_kernel_steps.h"
#include "base64_tables.h"

// GCC 12's AVX-512 intrinsics fill the lanes they leave undefined from a variable initialised with
// itself, which it then warns of where they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace codec::simd {
namespace {

using Alphabet = Base64Format::Alphabet;

using Table = std::array<std::uint8_t, 64>;

// Each group's bytes s0 s1 s2 into a 32-bit lane as s1 s0 s2 s1.
constexpr Table MakeSpreadTable() {
  Table table{};
  for (std::size_t group = 0; group < 16; ++group) {
    table[4 * group] = static_cast<std::uint8_t>(3 * group + 1);
    table[4 * group + 1] = static_cast<std::uint8_t>(3 * group);
    table[4 * group + 2] = static_cast<std::uint8_t>(3 * group + 2);
    table[4 * group + 3] = static_cast<std::uint8_t>(3 * group + 1);
  }
  return table;
}
alignas(64) constexpr Table kSpread = MakeSpreadTable();

// The three bytes of each group's 24-bit lane value, most significant first, packed together.
constexpr Table MakePackTable() {
  Table table{};
  for (std::size_t k = 0; k < 48; ++k)
    table[k] = static_cast<std::uint8_t>(4 * (k / 3) + 2 - k % 3);
  return table;
}
alignas(64) constexpr Table kPack = MakePackTable();

constexpr Table MakeAlphabetTable(std::string_view alphabet) {
  Table table{};
  for (std::size_t i = 0; i < 64; ++i)
    table[i] = static_cast<std::uint8_t>(alphabet[i]);
  return table;
}
alignas(64) constexpr Table kStandardCharacters = MakeAlphabetTable(Base64Alphabet);
alignas(64) constexpr Table kUrlSafeCharacters = MakeAlphabetTable(codec::kUrlSafeAlphabet);

// Each ASCII character's 6-bit value, 0x80 for what the kernel leaves to the plain path ("="
// among it), from the decoder's own tables.
constexpr std::array<std::uint8_t, 128> MakeValueTable(const DecoderTables& t) {
  std::array<std::uint8_t, 128> table{};
  for (std::size_t c = 0; c < 128; ++c) {
    const bool taken = t.accepted[c] && c != kPad;
    table[c] = taken ? static_cast<std::uint8_t>(t.decode[c]) : 0x80;
  }
  return table;
}
alignas(64) constexpr std::array<std::uint8_t, 128> kStandardValues =
    MakeValueTable(kStandardDecoder);
alignas(64) constexpr std::array<std::uint8_t, 128> kUrlSafeValues =
    MakeValueTable(kUrlSafeDecoder);
static_assert(kStandardValues['/'] == 63 && kStandardValues['-'] == 0x80 &&
              kUrlSafeValues['-'] == 62 && kUrlSafeValues['/'] == 63 &&
              kStandardValues['='] == 0x80 && kStandardValues[0] == 0x80);

AVX512_TARGET __m512i Load(const Table& table) {
  return _mm512_load_si512(table.data());
}

struct EncodeTables {
  __m512i spread;
  __m512i fields;
  __m512i alphabet;
};

AVX512_TARGET EncodeTables MakeEncodeTables(Alphabet alphabet) {
  // Per 64-bit word, the bit offsets of the eight fields of its two lanes.
  const __m512i fields = _mm512_set1_epi64(0x3036242a1016040a);
  return {Load(kSpread), fields,
          Load(alphabet == Alphabet::UrlSafe ? kUrlSafeCharacters : kStandardCharacters)};
}

// The 64 characters of the 48 bytes at `in` (reading 64).
AVX512_TARGET __m512i EncodeBlock(const std::uint8_t* in, const EncodeTables& t) {
  const __m512i bytes = _mm512_loadu_si512(in);
  const __m512i spread = _mm512_permutexvar_epi8(t.spread, bytes);
  // The permutation looks at the low 6 bits of each index only: the fields need no mask.
  const __m512i values = _mm512_multishift_epi64_epi8(t.fields, spread);
  return _mm512_permutexvar_epi8(values, t.alphabet);
}

AVX512_TARGET void Store(__m512i characters, std::uint8_t* out) {
  _mm512_storeu_si512(out, characters);
}

AVX512_TARGET void Store(__m512i characters, char16_t* out) {
  _mm512_storeu_si512(out, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(characters)));
  _mm512_storeu_si512(out + 32, _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(characters, 1)));
}

// The last 12 characters of a line, which the block at byte 9 ends with; `out` is where that
// block's characters start. The block is stored whole over the characters the first one wrote, as
// they are the same: a masked store is slow on some processors.
AVX512_TARGET void StoreLineEnd(__m512i characters, std::uint8_t* out) {
  _mm512_storeu_si512(out, characters);
}

AVX512_TARGET void StoreLineEnd(__m512i characters, char16_t* out) {
  _mm512_storeu_si512(out + 32, _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(characters, 1)));
}

// The block encoder of the encoding loops (base64_encode_runs.h).
class Encoder {
 public:
  static constexpr std::size_t kBlockBytes = 48;
  // A block's 48 bytes are loaded 64 wide: a load masked to 48 bytes would read nothing past them,
  // but reads from memory several times slower on some processors.
  static constexpr std::size_t kLoadOver = 16;
  // A line's 57 bytes as the blocks at 0 and 9, of which the second gives characters 64 to 75.
  static constexpr std::array<std::size_t, 2> kLine{0, 9};

  AVX512_TARGET explicit Encoder(Alphabet alphabet) : tables_(MakeEncodeTables(alphabet)) {}

  template <class Unit>
  AVX512_TARGET void Block(const std::uint8_t* in, Unit* out) const {
    Store(EncodeBlock(in, tables_), out);
  }
  template <class Unit>
  AVX512_TARGET void LineEnd(const std::uint8_t* in, Unit* out) const {
    StoreLineEnd(EncodeBlock(in, tables_), out);
  }

 private:
  EncodeTables tables_;
};

// The block functions of the decoding loop (base64_decode_runs.h) for one alphabet.
class Blocks {
 public:
  static constexpr std::size_t kBlockCharacters = 64;

  AVX512_TARGET explicit Blocks(Alphabet alphabet) {
    const std::uint8_t* values =
        (alphabet == Alphabet::UrlSafe ? kUrlSafeValues : kStandardValues).data();
    low_values_ = _mm512_load_si512(values);
    high_values_ = _mm512_load_si512(values + 64);
    pack_ = Load(kPack);
  }

  // 64 characters at `in` to 48 bytes at `out`, written 64 wide. Returns a bit for each character
  // the kernel does not take: bit 7 of the character (beyond ASCII) or of its value.
  AVX512_TARGET std::uint64_t Block(const std::uint8_t* in, std::uint8_t* out) const {
    const __m512i c = _mm512_loadu_si512(in);
    const __m512i v = _mm512_permutex2var_epi8(low_values_, c, high_values_);
    const __m512i pairs = _mm512_maddubs_epi16(v, _mm512_set1_epi32(0x01400140));
    const __m512i groups = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
    _mm512_storeu_si512(out, _mm512_permutexvar_epi8(pack_, groups));
    return _mm512_movepi8_mask(_mm512_or_si512(c, v));
  }

  // A line of 76 characters as the blocks at 0 and 12, whose bytes overlap by 39 that are the
  // same.
  AVX512_TARGET bool Line(const std::uint8_t* in, std::uint8_t* out) const {
    return (Block(in, out) | Block(in + 12, out + 9)) == 0;
  }

 private:
  __m512i low_values_;
  __m512i high_values_;
  __m512i pack_;
};

AVX512_TARGET KERNEL_LOOP std::size_t Decode(const std::uint8_t* in, std::size_t size,
                                             std::uint8_t* out, std::size_t* written,
                                             Alphabet alphabet) {
  return DecodeCleanRuns(Blocks(alphabet), in, size, out, written);
}

AVX512_TARGET std::size_t Narrow(const char16_t* in, std::size_t size, std::uint8_t* out) {
  const __m512i top = _mm512_set1_epi16(0x80);
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const __m512i a = _mm512_min_epu16(_mm512_loadu_si512(in + i), top);
    const __m512i b = _mm512_min_epu16(_mm512_loadu_si512(in + i + 32), top);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm512_cvtepi16_epi8(a));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 32), _mm512_cvtepi16_epi8(b));
  }
  return i;
}

}  // namespace

const Base64Kernels& Avx512VbmiKernels() {
  static constexpr Base64Kernels kernels = KernelsWith<Encoder>(Decode, Narrow);
  return kernels;
}

}  // namespace codec::simd

#endif
