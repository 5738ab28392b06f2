// The NEON text kernels: ASCII packed and spread sixteen units at a time, and three-byte UTF-8
// written and read eight characters at a time, the interleaving stores and loads (vst3, vld3)
// putting each character's three bytes in place. Without gathers, double-byte pairs are left to
// the plain loop.
#include "text_kernels.h"

#if defined(__aarch64__)

#include <arm_neon.h>

#include "neon_masks.h"

namespace codec::simd {
namespace {

// char16_t is a type distinct from uint16_t but as wide, so the pointer is retyped for the NEON
// loads and stores and no unit is converted.
const std::uint16_t* Units(const char16_t* units) {
  return reinterpret_cast<const std::uint16_t*>(units);
}
std::uint16_t* Units(char16_t* units) {
  return reinterpret_cast<std::uint16_t*>(units);
}

std::size_t NarrowAscii(const char16_t* in, std::size_t size, std::uint8_t* out) {
  const uint16x8_t ascii_top = vdupq_n_u16(0x7F);
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const uint16x8_t a = vld1q_u16(Units(in + i));
    const uint16x8_t b = vld1q_u16(Units(in + i + 8));
    // Stored before the test, so a unit past the run leaves only its low byte, U+0141 becoming
    // 0x41; nothing in out beyond the returned count is valid.
    vst1q_u8(out + i, vcombine_u8(vmovn_u16(a), vmovn_u16(b)));
    // One maximum tests the whole block, and the lane mask is built only when the run ends in it.
    if (vmaxvq_u16(vmaxq_u16(a, b)) > 0x7F) {
      const uint8x16_t beyond =
          vcombine_u8(vmovn_u16(vcgtq_u16(a, ascii_top)), vmovn_u16(vcgtq_u16(b, ascii_top)));
      return i + LanesBefore(NibbleMask(beyond));
    }
  }
  // Up to 15 units are left untaken here, and a size under 16 returns 0.
  return i;
}

std::size_t WidenAscii(const std::uint8_t* in, std::size_t size, char16_t* out) {
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const uint8x16_t v = vld1q_u8(in + i);
    vst1q_u16(Units(out + i), vmovl_u8(vget_low_u8(v)));
    vst1q_u16(Units(out + i + 8), vmovl_high_u8(v));
    // With the first byte above 0x7F in lane 5, the result is i + 5.
    if (vmaxvq_u8(v) > 0x7F) return i + LanesBefore(NibbleMask(vcgtq_u8(v, vdupq_n_u8(0x7F))));
  }
  return i;
}

std::size_t WriteUtf8Three(const char16_t* in, std::size_t size, std::uint8_t* out) {
  const uint8x8_t six_bits = vdup_n_u8(0x3F);
  const uint8x8_t continuation = vdup_n_u8(0x80);
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint16x8_t u = vld1q_u16(Units(in + i));
    uint8x8x3_t bytes;
    // U+20AC gives E2 here, then 82 and AC below.
    bytes.val[0] = vorr_u8(vmovn_u16(vshrq_n_u16(u, 12)), vdup_n_u8(0xE0));
    // The narrowing shift keeps bits 6 to 13 of the unit; the mask drops 12 and 13, which the lead
    // byte already carries.
    bytes.val[1] = vorr_u8(vand_u8(vshrn_n_u16(u, 6), six_bits), continuation);
    bytes.val[2] = vorr_u8(vand_u8(vmovn_u16(u), six_bits), continuation);
    vst3_u8(out + 3 * i, bytes);
    const uint16x8_t surrogate = vceqq_u16(vandq_u16(u, vdupq_n_u16(0xF800)), vdupq_n_u16(0xD800));
    const uint16x8_t taken = vbicq_u16(vcgeq_u16(u, vdupq_n_u16(0x800)), surrogate);
    // Lanes narrow from FFFF to FF. A good lane after the first refused one does not count.
    const std::size_t run = LeadingLanesSet(vmovn_u16(taken));
    if (run != 8) return i + run;
  }
  return i;
}

// Whether each lane's bits under `mask` are `bits`.
uint8x8_t Matches(uint8x8_t v, std::uint8_t mask, std::uint8_t bits) {
  return vceq_u8(vand_u8(v, vdup_n_u8(mask)), vdup_n_u8(bits));
}

std::size_t ReadUtf8Three(const std::uint8_t* in, std::size_t size, char16_t* out) {
  const uint8x8_t six_bits = vdup_n_u8(0x3F);
  std::size_t i = 0;
  for (; i + 24 <= size; i += 24) {
    // Reads exactly the 24 bytes the loop condition guarantees, with lane k holding bytes 3k, 3k +
    // 1 and 3k + 2.
    const uint8x8x3_t b = vld3_u8(in + i);
    const uint8x8_t form =
        vand_u8(Matches(b.val[0], 0xF0, 0xE0),
                vand_u8(Matches(b.val[1], 0xC0, 0x80), Matches(b.val[2], 0xC0, 0x80)));
    // The fields of 4, 6 and 6 bits fill a 16-bit lane exactly, so nothing overflows.
    const uint16x8_t code_point =
        vorrq_u16(vorrq_u16(vshlq_n_u16(vmovl_u8(vand_u8(b.val[0], vdup_n_u8(0x0F))), 12),
                            vshll_n_u8(vand_u8(b.val[1], six_bits), 6)),
                  vmovl_u8(vand_u8(b.val[2], six_bits)));
    vst1q_u16(Units(out + i / 3), code_point);
    // Not overlong, and not a surrogate.
    const uint16x8_t surrogate =
        vceqq_u16(vandq_u16(code_point, vdupq_n_u16(0xF800)), vdupq_n_u16(0xD800));
    // E0 80 80 passes the form test but yields 0, and ED A0 80 yields D800; both are refused here.
    const uint16x8_t wide = vbicq_u16(vcgeq_u16(code_point, vdupq_n_u16(0x800)), surrogate);
    const std::size_t run = LeadingLanesSet(vand_u8(form, vmovn_u16(wide)));
    // A run counts characters, so a run of 2 returns i + 6.
    if (run != 8) return i + 3 * run;
  }
  return i;
}

}  // namespace

const TextKernels& NeonTextKernels() {
  // Entries follow the field order of TextKernels; the static table outlives every caller's
  // reference.
  static constexpr TextKernels kernels{NarrowAscii,     WidenAscii,     PairsNotEncoded,
                                       PairsNotDecoded, WriteUtf8Three, ReadUtf8Three};
  return kernels;
}

}  // namespace codec::simd

#endif
