// The SSE4.1 UTF-8 kernels, which the AVX2 table shares: AVX2's lanes cannot shuffle bytes across
// their halves, which three-byte sequences straddle, so the 128-bit steps serve both.
#pragma once

#include <cstddef>
#include <cstdint>

namespace codec::simd {

std::size_t Sse41WriteUtf8Three(const char16_t* in, std::size_t size, std::uint8_t* out);
std::size_t Sse41ReadUtf8Three(const std::uint8_t* in, std::size_t size, char16_t* out);

}  // namespace codec::simd
