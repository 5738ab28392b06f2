// ByteStream: the in-memory byte sequence that the Base64 encoder and decoder read from and append
// to. It holds its bytes and a read position; readers move the position, writers only append.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace codec {

// An allocator that leaves new bytes uninitialised: resizing a buffer that is about to be
// overwritten must not write every byte twice (on 64 MiB that is a whole extra pass over memory).
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <class U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using Bytes = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

class ByteStream {
 public:
  ByteStream() = default;
  // Takes the bytes over; the position starts at 0.
  explicit ByteStream(Bytes content) : data_(std::move(content)) {}

  // Copies up to buffer.size() bytes from the position on and advances past them. Returns the
  // count copied, which is smaller than asked only at the end of the stream.
  std::size_t Read(std::span<std::uint8_t> buffer) {
    const std::size_t count = std::min(buffer.size(), data_.size() - position_);
    if (count != 0) std::memcpy(buffer.data(), data_.data() + position_, count);
    position_ += count;
    return count;
  }

  void Append(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    const std::size_t old_size = data_.size();
    data_.resize(old_size + bytes.size());
    std::memcpy(data_.data() + old_size, bytes.data(), bytes.size());
  }

  std::size_t Position() const { return position_; }
  void SetPosition(std::size_t position) {
    if (position > data_.size()) throw std::out_of_range("ByteStream position past the end");
    position_ = position;
  }
  std::size_t Size() const { return data_.size(); }

  // Room for this many bytes in all, so that appends up to it never move the content.
  void Reserve(std::size_t capacity) { data_.reserve(capacity); }
  // Empties the stream but keeps its memory for the next writer.
  void Clear() {
    data_.clear();
    position_ = 0;
  }

  std::span<const std::uint8_t> Content() const { return data_; }
  Bytes TakeContent() && {
    position_ = 0;
    return std::move(data_);
  }

 private:
  Bytes data_;
  std::size_t position_ = 0;
};

}  // namespace codec
