// A look for a few marks (ASCII characters such as "\" or ":") in a long text, a block of units
// at a time. Base64 text, the common case, holds none of them, so the look has to cost little more
// than reading the text once.
//
// On x86-64 the block is compared eight units at a time in SSE2 registers, which every such
// processor has. The plain loop is kept for other processors: the compiler cannot be trusted to
// vectorise it, since it turns more than two comparisons into a bit test on 64-bit words.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUORVANE_UNIT_MARKS_SSE2 1
#endif

namespace codec {

template <std::size_t N>
class UnitMarks {
 public:
  explicit constexpr UnitMarks(const char16_t (&marks)[N + 1]) {
    for (std::size_t i = 0; i < N; ++i)
      marks_[i] = marks[i];
  }

  // Whether any of `count` units from `units` is one of the marks.
  bool AnyIn(const char16_t* units, std::size_t count) const {
    std::size_t i = 0;
    bool hit = false;
#ifdef QUORVANE_UNIT_MARKS_SSE2
    hit = AnyInBlocks(units, count, i, std::make_index_sequence<N>());
#endif
    for (; i < count && !hit; ++i) {
      for (const char16_t mark : marks_)
        hit |= units[i] == mark;
    }
    return hit;
  }
  bool AnyIn(std::u16string_view text) const {
    return AnyIn(text.data(), text.size());
  }

 private:
#ifdef QUORVANE_UNIT_MARKS_SSE2
  // Compares whole blocks of eight units and sets `i` past them. The comparisons are written out
  // for each mark, so that the loop holds nothing but them.
  template <std::size_t... K>
  bool AnyInBlocks(const char16_t* units, std::size_t count, std::size_t& i,
                   std::index_sequence<K...>) const {
    const __m128i wanted[N] = {_mm_set1_epi16(static_cast<short>(marks_[K]))...};
    __m128i found = _mm_setzero_si128();
    for (; i + 8 <= count; i += 8) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
      ((found = _mm_or_si128(found, _mm_cmpeq_epi16(block, wanted[K]))), ...);
    }
    return _mm_movemask_epi8(found) != 0;
  }
#endif

  std::array<char16_t, N> marks_{};
};

// Deduces the count from a string literal: UnitMarks kMarks(u"\\:.").
template <std::size_t M>
UnitMarks(const char16_t (&)[M]) -> UnitMarks<M - 1>;

}  // namespace codec
