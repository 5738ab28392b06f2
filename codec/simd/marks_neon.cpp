// The NEON look for marks: sixteen units a block, narrowed to bytes with saturation and looked up
// by nibble.
#include "marks_kernels.h"

#if defined(__aarch64__)

#include <arm_neon.h>

namespace codec::simd {
namespace {

std::size_t SkipUnmarked(const char16_t* in, std::size_t size, const MarkTable& table) {
  const uint8x16_t low = vld1q_u8(table.low.data());
  const uint8x16_t high = vld1q_u8(table.high.data());
  const uint8x16_t nibble = vdupq_n_u8(0x0F);
  const auto* units = reinterpret_cast<const std::uint16_t*>(in);
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const uint8x16_t bytes =
        vcombine_u8(vqmovn_u16(vld1q_u16(units + i)), vqmovn_u16(vld1q_u16(units + i + 8)));
    const uint8x16_t by_low = vqtbl1q_u8(low, vandq_u8(bytes, nibble));
    const uint8x16_t by_high = vqtbl1q_u8(high, vshrq_n_u8(bytes, 4));
    if (vmaxvq_u8(vandq_u8(by_low, by_high)) != 0) break;
  }
  return i;
}

}  // namespace

const MarksKernels& NeonMarksKernels() {
  static constexpr MarksKernels kernels{SkipUnmarked};
  return kernels;
}

}  // namespace codec::simd

#endif
