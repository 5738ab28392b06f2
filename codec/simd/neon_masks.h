// Lane masks of NEON compares as plain integers. AArch64 has no byte "movemask": a compare's
// sixteen 0x00 or 0xFF bytes are narrowed to a nibble each instead, four bits a lane in one 64-bit
// word, whose trailing zeros count the lanes before the first one set.
#pragma once

#if defined(__aarch64__)

#include <arm_neon.h>

#include <bit>
#include <cstddef>
#include <cstdint>

namespace codec::simd {

inline std::uint64_t NibbleMask(uint8x16_t lanes) {
  return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(lanes), 4)), 0);
}

// The lanes of a nibble mask before the first one set; 16 when none is.
inline std::size_t LanesBefore(std::uint64_t nibble_mask) {
  return static_cast<std::size_t>(std::countr_zero(nibble_mask)) / 4;
}

// How many of eight 0x00 or 0xFF lanes are set before the first that is not.
inline std::size_t LeadingLanesSet(uint8x8_t lanes) {
  return static_cast<std::size_t>(std::countr_one(vget_lane_u64(vreinterpret_u64_u8(lanes), 0))) /
         8;
}

}  // namespace codec::simd

#endif
