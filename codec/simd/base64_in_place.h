// Bytes written by a kernel straight into the end of a stream, with no buffer in between: a copy
// through a small buffer costs as much again as the kernel on large inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "byte_stream.h"

namespace codec::simd {

// Calls `write(out)` with room for `room` more bytes at the end of `stream`, and keeps as many as
// it returns. The content moves out of the stream and back, so nothing is copied; new room is
// left uninitialised (Bytes' allocator), and the stream's position is kept.
template <class Write>
void AppendInPlace(ByteStream& stream, std::size_t room, Write write) {
  const std::size_t position = stream.Position();
  Bytes bytes = std::move(stream).TakeContent();
  const std::size_t old_size = bytes.size();
  bytes.resize(old_size + room);
  const std::size_t written = write(bytes.data() + old_size);
  bytes.resize(old_size + written);
  stream = ByteStream(std::move(bytes));
  stream.SetPosition(position);
}

}  // namespace codec::simd
