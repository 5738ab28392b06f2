/*
 * Checks the Base64 encoder against fixed vectors, against a reference encoder from the test
 * support and against the lengths EncodedLength gives. EncodeBytes runs the stream encoder on
 * fresh streams for the tests that look only at the bytes written; the others set up their streams
 * or buffers themselves. The lengths are picked around three sizes that interact: groups of 3
 * bytes, lines of 57 bytes or 76 characters, and blocks of 510 bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "base64.h"
#include "base64_stream.h"
#include "test_support.h"

namespace codec {
namespace {

using testing::RandomBytes;
using testing::ReferenceEncode;
using testing::ToBytes;
using testing::ToString;

std::string EncodeBytes(std::string_view bytes) {
  ByteStream input(ToBytes(bytes));
  ByteStream output;
  EncodeBase64Stream(input, output);
  return ToString(output.Content());
}

// The input is a std::string because some cases hold zero bytes, which would end a C string early.
// The name becomes part of the test's name, so it must be unique in the table.
struct EncodeCase {
  const char* name;
  std::string input;
  std::string expected;
};

// 76 characters are what 57 bytes encode to: 19 groups of 4.
std::string Line(char c) {
  return std::string(76, c);
}

class EncodeVectors : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeVectors, EncodesTheBytes) {
  EXPECT_EQ(EncodeBytes(GetParam().input), GetParam().expected);
}

// 57 zero bytes are one full line of "A"; 0xFF bytes are a line of "/".
INSTANTIATE_TEST_SUITE_P(
    Format, EncodeVectors,
    ::testing::Values(EncodeCase{"Empty", "", ""}, EncodeCase{"ThreeBytes", "Man", "TWFu"},
                      EncodeCase{"TwoBytes", "Ma", "TWE="}, EncodeCase{"OneByte", "M", "TQ=="},
                      EncodeCase{"LineBreakBytesAreData", "a\r\nb", "YQ0KYg=="},
                      EncodeCase{"ZeroAndHighBytes", std::string("\0\xff\xfe", 3), "AP/+"},
                      EncodeCase{"FullLineEndsWithCrLf", std::string(57, '\0'), Line('A') + "\r\n"},
                      EncodeCase{"TwoFullLines", std::string(114, '\xff'),
                                 Line('/') + "\r\n" + Line('/') + "\r\n"},
                      EncodeCase{"OneMoreByteStartsALine", std::string(58, '\0'),
                                 Line('A') + "\r\nAA=="}),
    [](const auto& info) { return info.param.name; });

TEST(EncodeBase64Stream, MatchesTheTextbookEncoderAcrossBlockBoundaries) {
  // Lengths around one and two 510-byte blocks, and every remainder of a group and a line.
  for (std::size_t length = 0; length <= 1200; ++length) {
    SCOPED_TRACE(length);
    const std::string bytes = RandomBytes(length, static_cast<std::uint32_t>(length));
    ASSERT_EQ(EncodeBytes(bytes), ReferenceEncode(bytes));
  }
}

TEST(EncodeBase64Stream, LineBreaksRunOnAcrossBlocks) {
  // 600 bytes: the first block leaves 72 characters on its last line, so the ninth break follows
  // the second block's first group, after character 684.
  const std::string encoded = EncodeBytes(std::string(600, 'x'));
  std::size_t characters = 0;
  std::size_t breaks = 0;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '\r') {
      // At the last index encoded[i + 1] is the terminating zero of std::string, so a lone CR at
      // the end fails here and is not read out of range.
      ASSERT_EQ(encoded[i + 1], '\n');
      ++breaks;
      if (breaks == 9) {
        EXPECT_EQ(characters, 684u);
      }
      // Passes over the LF, which would otherwise be counted as a character.
      ++i;
    } else {
      ++characters;
    }
  }
  // 600 bytes are 200 groups or 800 characters: ten lines of 76, each with its break, and a last
  // line of 40 without one.
  EXPECT_EQ(breaks, 10u);
  EXPECT_EQ(characters, 800u);
  EXPECT_EQ(encoded.size(), EncodedLength(600));
}

TEST(EncodeBase64Stream, StartsAtTheInputPositionAndAppendsToTheOutput) {
  ByteStream input(ToBytes("xxMan"));
  input.SetPosition(2);
  ByteStream output(ToBytes("kept:"));
  EncodeBase64Stream(input, output);
  EXPECT_EQ(ToString(output.Content()), "kept:TWFu");
}

TEST(EncodedLength, IsTheLengthTheEncoderWrites) {
  // 57 bytes fill a line and take 76 + 2 = 78 characters; the 58th starts a new group on a new
  // line, 82 in all.
  for (std::size_t length : {0u, 1u, 2u, 3u, 56u, 57u, 58u, 113u, 114u, 510u, 511u, 5000u}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(EncodeBytes(std::string(length, 'q')).size(), EncodedLength(length));
  }
}

TEST(EncodeGroup, PadsShortGroups) {
  const std::uint8_t group[3] = {'M', 0, 0};
  std::uint8_t out[4];
  // The count says how many of the three bytes are data. "M" is 0x4D, in bits 010011 and 01: the
  // first six give 19 or "T", the other two filled up with zeros give 16 or "Q".
  EncodeGroup(group, 1, out);
  EXPECT_EQ(std::string(out, out + 4), "TQ==");
  const std::uint8_t two[3] = {'M', 'a', 0};
  EncodeGroup(two, 2, out);
  EXPECT_EQ(std::string(out, out + 4), "TWE=");
}

TEST(EncodeBase64Text, EncodesTheAnsiBytesOfTheText) {
  const CodePage& gbk = CodePage::Get(936);
  const CodePage& western = CodePage::Get(1252);
  EXPECT_EQ(EncodeBase64Text(u"", western), u"");
  EXPECT_EQ(EncodeBase64Text(u"a\r\nb", western), u"YQ0KYg==");
  EXPECT_EQ(EncodeBase64Text(u"中文", gbk), u"1tDOxA==");
  EXPECT_EQ(EncodeBase64Text(u"é", western), u"6Q==");
  // A character the code page can't hold is encoded as "?" and does not come back.
  EXPECT_EQ(EncodeBase64Text(u"中", western), u"Pw==");
  EXPECT_EQ(DecodeBase64Text(EncodeBase64Text(u"中", western), western), u"?");
}

}  // namespace
}  // namespace codec
