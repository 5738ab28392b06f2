/*
 * Checks one read position kept over a growing run of bytes: reads advance it, appends go to the
 * end without moving it, and clearing brings it back to zero.
 */
#include "byte_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

#include "test_support.h"

namespace codec {
namespace {

using testing::ToBytes;
using testing::ToString;

// Seven bytes through a buffer of three come as 3, 3, 1 and then 0. The short read is checked by
// its count and first element alone, since nothing is asked of the rest of the buffer.
TEST(ByteStream, ReadsFromThePositionAndComesUpShortOnlyAtTheEnd) {
  ByteStream stream(ToBytes("abcdefg"));
  std::array<std::uint8_t, 3> buffer{};
  EXPECT_EQ(stream.Read(buffer), 3u);
  EXPECT_EQ(ToString(buffer), "abc");
  EXPECT_EQ(stream.Read(buffer), 3u);
  EXPECT_EQ(ToString(buffer), "def");
  EXPECT_EQ(stream.Read(buffer), 1u);
  EXPECT_EQ(buffer[0], 'g');
  EXPECT_EQ(stream.Read(buffer), 0u);
  EXPECT_EQ(stream.Position(), 7u);
}

TEST(ByteStream, SetPositionRereadsAndRefusesToGoPastTheEnd) {
  ByteStream stream(ToBytes("xyz"));
  std::array<std::uint8_t, 2> buffer{};
  stream.Read(buffer);
  stream.SetPosition(1);
  EXPECT_EQ(stream.Read(buffer), 2u);
  EXPECT_EQ(ToString(buffer), "yz");
  stream.SetPosition(3);  // the end itself is a valid position
  // Three bytes give the positions 0 to 3. The refused move must also leave the position at 3.
  EXPECT_THROW(stream.SetPosition(4), std::out_of_range);
  EXPECT_EQ(stream.Position(), 3u);
}

TEST(ByteStream, AppendsAtTheEndWhateverThePosition) {
  ByteStream stream(ToBytes("ab"));
  stream.SetPosition(1);
  const std::array<std::uint8_t, 2> more{'c', 'd'};
  stream.Append(more);
  stream.Append({});
  EXPECT_EQ(ToString(stream.Content()), "abcd");
  EXPECT_EQ(stream.Position(), 1u);
}

TEST(ByteStream, ClearEmptiesAndTakeContentHandsTheBytesOver) {
  ByteStream stream(ToBytes("abc"));
  stream.Reserve(100);
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0u);
  EXPECT_EQ(stream.Position(), 0u);
  stream.Append(ToBytes("q"));
  // The stream is given up as an rvalue here, so nothing reads it afterwards.
  const Bytes taken = std::move(stream).TakeContent();
  EXPECT_EQ(ToString(taken), "q");
}

}  // namespace
}  // namespace codec
