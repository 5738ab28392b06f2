// The NEON kernels (AArch64 Advanced SIMD, which every arm64 processor has). The interleaving loads
// and stores do the Base64 layout: vld3q splits 16 groups into their first, second and third
// bytes, so that each of the four characters is a few shifts of whole registers, and vst4q writes
// the characters back in order; decoding is the same the other way, vld4q and vst3q. The alphabet
// is one 64-byte table lookup (vqtbl4q) each way.
#include "base64_kernels.h"

#if defined(__aarch64__)

#include <arm_neon.h>

#include <array>

// The shared templates below need no target attribute: every arm64 processor has NEON.
#define KERNEL_TARGET

#include "base64_decode_runs.h"
#include "base64_encode_runs.h"
#include "base64_kernel_steps.h"
#include "base64_tables.h"
#include "neon_masks.h"

namespace codec::simd {
namespace {

using Alphabet = Base64Format::Alphabet;

// A wide step: 16 groups, 48 bytes to 64 characters; a narrow step: 8 groups. The loads read
// exactly their groups, nothing past them.
constexpr std::size_t kWideBytes = 48;
constexpr std::size_t kWideCharacters = 64;
constexpr std::size_t kNarrowBytes = 24;

uint8x16x4_t LoadTable(const std::uint8_t* table) {
  return vld1q_u8_x4(table);
}

uint8x16x4_t EncodeTable(Alphabet alphabet) {
  const std::string_view letters =
      alphabet == Alphabet::UrlSafe ? kUrlSafeEncoder.alphabet : kStandardEncoder.alphabet;
  return LoadTable(reinterpret_cast<const std::uint8_t*>(letters.data()));
}

// The groups' first, second and third bytes to their four characters.
uint8x16x4_t Characters(uint8x16x3_t b, const uint8x16x4_t& table) {
  const uint8x16_t six = vdupq_n_u8(0x3F);
  uint8x16x4_t c;
  c.val[0] = vshrq_n_u8(b.val[0], 2);
  c.val[1] = vandq_u8(vsriq_n_u8(vshlq_n_u8(b.val[0], 4), b.val[1], 4), six);
  c.val[2] = vandq_u8(vsriq_n_u8(vshlq_n_u8(b.val[1], 2), b.val[2], 6), six);
  c.val[3] = vandq_u8(b.val[2], six);
  for (uint8x16_t& v : c.val)
    v = vqtbl4q_u8(table, v);
  return c;
}

// The characters of `count` groups (16 or 8), in order.
void Store(const uint8x16x4_t& c, std::size_t count, std::uint8_t* out) {
  if (count == 16) {
    vst4q_u8(out, c);
    return;
  }
  vst4_u8(out, uint8x8x4_t{{vget_low_u8(c.val[0]), vget_low_u8(c.val[1]), vget_low_u8(c.val[2]),
                            vget_low_u8(c.val[3])}});
}

void Store(const uint8x16x4_t& c, std::size_t count, char16_t* out) {
  auto* units = reinterpret_cast<std::uint16_t*>(out);
  vst4q_u16(units,
            uint16x8x4_t{{vmovl_u8(vget_low_u8(c.val[0])), vmovl_u8(vget_low_u8(c.val[1])),
                          vmovl_u8(vget_low_u8(c.val[2])), vmovl_u8(vget_low_u8(c.val[3]))}});
  if (count == 16) {
    vst4q_u16(units + 32, uint16x8x4_t{{vmovl_high_u8(c.val[0]), vmovl_high_u8(c.val[1]),
                                        vmovl_high_u8(c.val[2]), vmovl_high_u8(c.val[3])}});
  }
}

// The block encoder of the encoding loops (base64_encode_runs.h): wide steps of 48 bytes, and
// narrow steps of 24 for a line's end and the groups' tail.
class Encoder {
 public:
  static constexpr std::size_t kBlockBytes = kWideBytes;
  static constexpr std::size_t kLoadOver = 0;
  // A line's 57 bytes as a wide step at 0 and a narrow one at 33, which overlaps it by 5 groups.
  static constexpr std::array<std::size_t, 2> kLine{0, kLineBytes - kNarrowBytes};
  static constexpr std::size_t kTailBytes = kNarrowBytes;

  explicit Encoder(Alphabet alphabet) : table_(EncodeTable(alphabet)) {}

  template <class Unit>
  void Block(const std::uint8_t* in, Unit* out) const {
    Store(Characters(vld3q_u8(in), table_), 16, out);
  }
  template <class Unit>
  void LineEnd(const std::uint8_t* in, Unit* out) const {
    Tail(in, out);
  }
  template <class Unit>
  void Tail(const std::uint8_t* in, Unit* out) const {
    const uint8x8x3_t b = vld3_u8(in);
    const uint8x16x3_t wide{{vcombine_u8(b.val[0], b.val[0]), vcombine_u8(b.val[1], b.val[1]),
                             vcombine_u8(b.val[2], b.val[2])}};
    Store(Characters(wide, table_), 8, out);
  }

 private:
  uint8x16x4_t table_;
};

// Each byte to its 6-bit value, 0xFF for every byte the kernel does not take: anything but a
// character of the alphabet, "=" included. Built from the decoder's own tables.
constexpr std::array<std::uint8_t, 128> MakeValueTable(const DecoderTables& t) {
  std::array<std::uint8_t, 128> values{};
  for (std::size_t c = 0; c < values.size(); ++c) {
    const bool taken = t.accepted[c] && c != kPad;
    values[c] = taken ? static_cast<std::uint8_t>(t.decode[c]) : 0xFF;
  }
  return values;
}
constexpr std::array<std::uint8_t, 128> kStandardValues = MakeValueTable(kStandardDecoder);
constexpr std::array<std::uint8_t, 128> kUrlSafeValues = MakeValueTable(kUrlSafeDecoder);

struct ValueTable {
  uint8x16x4_t low;   // characters 0 to 63
  uint8x16x4_t high;  // characters 64 to 127
};

ValueTable MakeValueRegisters(Alphabet alphabet) {
  const std::uint8_t* values =
      alphabet == Alphabet::UrlSafe ? kUrlSafeValues.data() : kStandardValues.data();
  return {LoadTable(values), LoadTable(values + 64)};
}

// Characters to values, 0xFF where not taken: a lookup out of a table's range keeps what is
// there, so bytes from 128 up keep the 0xFF they start with.
uint8x16_t Values(uint8x16_t c, const ValueTable& t) {
  const uint8x16_t low = vqtbx4q_u8(vdupq_n_u8(0xFF), t.low, c);
  return vqtbx4q_u8(low, t.high, vsubq_u8(c, vdupq_n_u8(64)));
}

bool AnyBad(uint8x16_t values) {
  return vmaxvq_u8(values) > 63;
}

// 64 characters to their 48 bytes at `out`; false when one of them is not taken.
bool DecodeWide(const std::uint8_t* in, std::uint8_t* out, const ValueTable& t) {
  const uint8x16x4_t c = vld4q_u8(in);
  const uint8x16_t v0 = Values(c.val[0], t);
  const uint8x16_t v1 = Values(c.val[1], t);
  const uint8x16_t v2 = Values(c.val[2], t);
  const uint8x16_t v3 = Values(c.val[3], t);
  uint8x16x3_t b;
  // Each value shifted into place over the bits the next one brings.
  b.val[0] = vsliq_n_u8(vshrq_n_u8(v1, 4), v0, 2);
  b.val[1] = vsliq_n_u8(vshrq_n_u8(v2, 2), v1, 4);
  b.val[2] = vsliq_n_u8(v3, v2, 6);
  vst3q_u8(out, b);
  return !AnyBad(vorrq_u8(vorrq_u8(v0, v1), vorrq_u8(v2, v3)));
}

// 16 characters to 12 bytes, written 16 wide. Returns 4 bits for each character, all set for one
// that is not taken.
std::uint64_t DecodeBlock(const std::uint8_t* in, std::uint8_t* out, const ValueTable& t) {
  const uint8x16_t v = Values(vld1q_u8(in), t);
  // Four values a 32-bit lane to the group's 24 bits: pairs to 12 bits, pairs of those to 24.
  const uint16x8_t x = vreinterpretq_u16_u8(v);
  const uint16x8_t pairs = vsraq_n_u16(vshlq_n_u16(vandq_u16(x, vdupq_n_u16(0xFF)), 6), x, 8);
  const uint32x4_t y = vreinterpretq_u32_u16(pairs);
  const uint32x4_t groups = vsraq_n_u32(vshlq_n_u32(vandq_u32(y, vdupq_n_u32(0xFFFF)), 12), y, 16);
  constexpr std::uint8_t kOrder[16] = {2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, 255, 255, 255, 255};
  vst1q_u8(out, vqtbl1q_u8(vreinterpretq_u8_u32(groups), vld1q_u8(kOrder)));
  return NibbleMask(vcgtq_u8(v, vdupq_n_u8(63)));
}

// A line of 76 characters as a wide step at 0 and a block at 60, which overlaps it by a group.
bool DecodeLine(const std::uint8_t* in, std::uint8_t* out, const ValueTable& t) {
  const bool wide = DecodeWide(in, out, t);
  return (DecodeBlock(in + 60, out + 45, t) == 0) && wide;
}

// The block functions of the decoding loop (base64_decode_runs.h): a wide step first wherever 64
// characters are left, and blocks whose masks have 4 bits a character.
class Blocks {
 public:
  static constexpr std::size_t kBlockCharacters = 16;
  static constexpr std::size_t kWideCharacters = simd::kWideCharacters;
  static constexpr std::size_t kMaskBits = 4;

  explicit Blocks(Alphabet alphabet) : values_(MakeValueRegisters(alphabet)) {}

  std::uint64_t Block(const std::uint8_t* in, std::uint8_t* out) const {
    return DecodeBlock(in, out, values_);
  }
  bool Wide(const std::uint8_t* in, std::uint8_t* out) const {
    return DecodeWide(in, out, values_);
  }
  bool Line(const std::uint8_t* in, std::uint8_t* out) const {
    return DecodeLine(in, out, values_);
  }

 private:
  ValueTable values_;
};

KERNEL_LOOP std::size_t Decode(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                               std::size_t* written, Alphabet alphabet) {
  return DecodeCleanRuns(Blocks(alphabet), in, size, out, written);
}

// Units to bytes, 0x80 for every unit from 0x80 up.
std::size_t Narrow(const char16_t* in, std::size_t size, std::uint8_t* out) {
  const uint16x8_t top = vdupq_n_u16(0x80);
  const auto* units = reinterpret_cast<const std::uint16_t*>(in);
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const uint16x8_t a = vminq_u16(vld1q_u16(units + i), top);
    const uint16x8_t b = vminq_u16(vld1q_u16(units + i + 8), top);
    vst1q_u8(out + i, vcombine_u8(vmovn_u16(a), vmovn_u16(b)));
  }
  return i;
}

}  // namespace

const Base64Kernels& NeonKernels() {
  static constexpr Base64Kernels kernels = KernelsWith<Encoder>(Decode, Narrow);
  return kernels;
}

}  // namespace codec::simd

#endif
