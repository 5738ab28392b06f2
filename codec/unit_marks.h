// A look for a few marks (ASCII characters such as "\" or ":") in a long text. Base64 text, the
// common case, holds none of them, so the look has to cost little more than reading the text once.
//
// The vector paths look up whole blocks by nibble in a kernel of their own (simd/marks_kernels.h),
// at the same cost for any number of marks. The plain path compares eight units at a time in SSE2
// registers on x86-64, which every such processor has, and keeps a loop for other processors: the
// compiler cannot be trusted to vectorise it, since it turns more than two comparisons into a bit
// test on 64-bit words. The plain way also finishes what a kernel leaves.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "simd/codec_path.h"
#include "simd/marks_kernels.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUORVANE_UNIT_MARKS_SSE2 1
#endif

namespace codec {

template <std::size_t N>
class UnitMarks {
 public:
  explicit constexpr UnitMarks(const char16_t (&marks)[N + 1]) {
    for (std::size_t i = 0; i < N; ++i) {
      // Zero is what the kernels make of units past ASCII.
      if (marks[i] == 0 || marks[i] >= 0x80) throw std::invalid_argument("a mark beyond ASCII");
      marks_[i] = marks[i];
      table_.Add(marks[i]);
    }
  }

  // Where the first mark of `count` units from `units` is; `count` when there is none. Every
  // codec path gives the same place.
  std::size_t Find(const char16_t* units, std::size_t count,
                   CodecPath path = ActiveCodecPath()) const {
    std::size_t i = simd::MarksKernelsFor(path).skip_unmarked(units, count, table_);
#ifdef QUORVANE_UNIT_MARKS_SSE2
    i = FindInBlocks(units, count, i, std::make_index_sequence<N>());
#endif
    for (; i < count; ++i) {
      if (IsMark(units[i])) return i;
    }
    return count;
  }
  std::size_t Find(std::u16string_view text, CodecPath path = ActiveCodecPath()) const {
    return Find(text.data(), text.size(), path);
  }

  // Whether any of `count` units from `units` is one of the marks.
  bool AnyIn(const char16_t* units, std::size_t count) const {
    return Find(units, count) != count;
  }
  bool AnyIn(std::u16string_view text) const {
    return AnyIn(text.data(), text.size());
  }

 private:
  bool IsMark(char16_t unit) const {
    bool hit = false;
    for (const char16_t mark : marks_)
      hit |= unit == mark;
    return hit;
  }

#ifdef QUORVANE_UNIT_MARKS_SSE2
  // Compares blocks of eight units from `i` on and returns where the first block with a mark
  // starts, or where the whole blocks end. The comparisons are written out for each mark, so that
  // the loop holds nothing but them.
  template <std::size_t... K>
  std::size_t FindInBlocks(const char16_t* units, std::size_t count, std::size_t i,
                           std::index_sequence<K...>) const {
    const __m128i wanted[N] = {_mm_set1_epi16(static_cast<short>(marks_[K]))...};
    for (; i + 8 <= count; i += 8) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
      __m128i found = _mm_setzero_si128();
      ((found = _mm_or_si128(found, _mm_cmpeq_epi16(block, wanted[K]))), ...);
      if (_mm_movemask_epi8(found) != 0) break;
    }
    return i;
  }
#endif

  std::array<char16_t, N> marks_{};
  simd::MarkTable table_{};
};

// Deduces the count from a string literal: UnitMarks kMarks(u"\\:.").
template <std::size_t M>
UnitMarks(const char16_t (&)[M]) -> UnitMarks<M - 1>;

}  // namespace codec
