// Whole-word loads and stores in big-endian order, the order in which Base64 packs its bits. On a
// little-endian machine they compile to one load or store and one byte swap.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(_MSC_VER) && !defined(__clang__)
#include <stdlib.h>
#endif

// For the few small helpers of the inner loops, which the optimiser would otherwise sometimes leave
// as calls at -O2.
#if defined(__GNUC__) || defined(__clang__)
#define CODEC_ALWAYS_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define CODEC_ALWAYS_INLINE __forceinline
#else
#define CODEC_ALWAYS_INLINE inline
#endif

namespace codec {

inline std::uint64_t ByteSwap64(std::uint64_t v) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_bswap64(v);
#elif defined(_MSC_VER)
  return _byteswap_uint64(v);
#else
  v = (v & 0x00000000FFFFFFFFull) << 32 | v >> 32;
  v = (v & 0x0000FFFF0000FFFFull) << 16 | (v >> 16 & 0x0000FFFF0000FFFFull);
  return (v & 0x00FF00FF00FF00FFull) << 8 | (v >> 8 & 0x00FF00FF00FF00FFull);
#endif
}

inline std::uint64_t LoadBigEndian64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = ByteSwap64(v);
  return v;
}

inline void StoreBigEndian64(std::uint8_t* p, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = ByteSwap64(v);
  std::memcpy(p, &v, sizeof v);
}

}  // namespace codec
