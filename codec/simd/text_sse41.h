// The SSE4.1 UTF-8 kernels, which the AVX2 table shares: AVX2's lanes cannot shuffle bytes across
// their halves, which three-byte sequences straddle, so the 128-bit steps serve both. And the
// SSE4.1 double-byte kernels (text_pairs_sse41.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "text_kernels.h"

namespace codec::simd {

std::size_t Sse41WriteUtf8Three(const char16_t* in, std::size_t size, std::uint8_t* out);
std::size_t Sse41ReadUtf8Three(const std::uint8_t* in, std::size_t size, char16_t* out);
std::size_t Sse41EncodePairs(const char16_t* in, std::size_t size, const DoubleBytePage& page,
                             std::uint8_t* out);
std::size_t Sse41DecodePairs(const std::uint8_t* in, std::size_t size, const DoubleBytePage& page,
                             char16_t* out);

}  // namespace codec::simd
