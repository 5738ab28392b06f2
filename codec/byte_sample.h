// The first bytes of a byte sequence that is seen a piece at a time, and how many bytes it had in
// all: enough to tell what the bytes are without keeping them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "byte_stream.h"

namespace codec {

struct ByteSample {
  // Enough for every content signature in the shared MIME database and for judging whether the
  // bytes read as text, and small enough to copy on every decoding.
  static constexpr std::size_t kHeadLength = 64 * 1024;

  std::size_t count = 0;
  Bytes head;

  void Add(std::span<const std::uint8_t> bytes) {
    count += bytes.size();
    const std::size_t take = std::min(bytes.size(), kHeadLength - head.size());
    head.insert(head.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
  }
  // Whether the head holds every byte.
  bool Whole() const { return head.size() == count; }
};

}  // namespace codec
