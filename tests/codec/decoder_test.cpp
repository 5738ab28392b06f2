#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "base64.h"
#include "base64_stream.h"
#include "test_support.h"

namespace codec {
namespace {

using testing::RandomBytes;
using testing::ReferenceDecode;
using testing::ReferenceEncode;
using testing::ToBytes;
using testing::ToString;

std::string DecodeBytes(std::string_view text) {
  ByteStream input(ToBytes(text));
  ByteStream output;
  DecodeBase64Stream(input, output);
  return ToString(output.Content());
}

struct DecodeCase {
  const char* name;
  std::string input;
  std::string expected;
};

class DecodeVectors : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeVectors, DecodesTheAcceptedCharacters) {
  EXPECT_EQ(DecodeBytes(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lenient, DecodeVectors,
    ::testing::Values(
        DecodeCase{"Empty", "", ""}, DecodeCase{"NothingAccepted", "\r\n \t!-_\x80\xff", ""},
        DecodeCase{"ThreeBytes", "TWFu", "Man"}, DecodeCase{"TwoBytes", "TWE=", "Ma"},
        DecodeCase{"OneByte", "TQ==", "M"},
        DecodeCase{"SpacesAndLineBreaksIgnored", " T W F u\r\n", "Man"},
        DecodeCase{"StrayBytesIgnored",
                   "T\x01W\xc3\xa9"
                   "F*u",
                   "Man"},
        DecodeCase{"ZeroBytesInTheTextIgnored", std::string("TW\0Fu", 5), "Man"},
        DecodeCase{"PaddedEncodingsOneAfterTheOther", "QQ==QQ==", "AA"},
        DecodeCase{"PadsAfterTheFirstCharacter", "Q===", "D"},
        DecodeCase{"LeadingPadCountsAs64", "=QQQ", std::string("\x01\x04\x10", 3)},
        DecodeCase{"DecodedZeroBytesKept", "AAAA", std::string(3, '\0')},
        // A trailing group without its padding reads as if padded; a lone character gives nothing.
        DecodeCase{"TrailingThreeCharacters", "TWFuTWE", "ManMa"},
        DecodeCase{"TrailingTwoCharacters", "TWFuTQ", "ManM"},
        DecodeCase{"TrailingOneCharacter", "TWFuT", "Man"},
        // "=" third and a character fourth: two bytes, the second by the ordinary formula.
        DecodeCase{"PadThenCharacter", "TW=u", "Mp"}),
    [](const auto& info) { return info.param.name; });

TEST(DecodeBase64Stream, DecodesTheEncoderOutputOfEveryLength) {
  for (std::size_t length = 0; length <= 700; ++length) {
    SCOPED_TRACE(length);
    const std::string bytes = RandomBytes(length, static_cast<std::uint32_t>(length) + 7);
    ASSERT_EQ(DecodeBytes(ReferenceEncode(bytes)), bytes);
  }
}

TEST(DecodeBase64Stream, AnyWrappingDecodesLikeTheUnwrappedText) {
  const std::string bytes = RandomBytes(400, 99);
  std::string plain = ReferenceEncode(bytes);
  std::erase(plain, '\r');
  std::erase(plain, '\n');
  for (std::size_t width = 1; width <= 90; ++width) {
    for (const char* separator : {"\r\n", "\n", " ", "\t\t "}) {
      SCOPED_TRACE(::testing::Message() << "width " << width << " separator " << separator);
      std::string wrapped;
      for (std::size_t i = 0; i < plain.size(); i += width) {
        wrapped += separator + plain.substr(i, width);
      }
      ASSERT_EQ(DecodeBytes(wrapped), bytes);
    }
  }
}

TEST(DecodeBase64Stream, AShortLastPassReadsNothingLeftOverFromTheLastFullOne) {
  // 19 full groups fill the first pass; the last pass holds two characters, and the buffer places
  // after them still hold the first pass's characters.
  std::string text;
  std::string expected;
  for (int i = 0; i < 19; ++i) {
    text += "TWFu";
    expected += "Man";
  }
  EXPECT_EQ(DecodeBytes(text + "QQ"), expected + "A");
}

TEST(DecodeBase64Stream, FollowsTheRuleOnAnyBytes) {
  // Byte soup heavy in Base64 characters, and well-formed text with a few bytes changed, so that
  // clean lines and lines with "=" or stray bytes meet in every order.
  std::mt19937 random(2024);
  const std::string others = std::string("=\r\n \t*\x80\xC8\xFF", 10) + std::string(1, '\0');
  for (int round = 0; round < 400; ++round) {
    std::string text;
    if (round % 2 == 0) {
      const std::size_t length = random() % 700;
      for (std::size_t i = 0; i < length; ++i) {
        text +=
            random() % 5 != 0 ? "AZaz09+/QgWm"[random() % 12] : others[random() % others.size()];
      }
    } else {
      text = ReferenceEncode(RandomBytes(random() % 600, static_cast<std::uint32_t>(round)));
      for (int change = random() % 4; change > 0 && !text.empty(); --change) {
        const std::size_t at = random() % text.size();
        if (random() % 2 == 0) {
          text.insert(at, 1, others[random() % others.size()]);
        } else {
          text.erase(at, 1);
        }
      }
    }
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << text);
    ASSERT_EQ(DecodeBytes(text), ReferenceDecode(text));
  }
}

TEST(DecodeBase64Stream, TextDecodedInTwoPartsGivesWhatItGivesWhole) {
  // Cut at every place: in a group, in a line break, among stray bytes, before and after "=".
  std::string text = ReferenceEncode(RandomBytes(130, 5));
  text.insert(30, "=*\x80 ");
  text.insert(90, "Q=");
  const std::string whole = DecodeBytes(text);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    ByteStream first(ToBytes(text.substr(0, cut)));
    ByteStream output;
    Bytes partial_group = ToBytes("left from before");
    DecodeBase64Stream(first, output, Base64Format::Alphabet::Standard, &partial_group);
    ASSERT_LE(partial_group.size(), 3u);
    ByteStream rest(ToBytes(ToString(partial_group) + text.substr(cut)));
    DecodeBase64Stream(rest, output);
    ASSERT_EQ(ToString(output.Content()), whole);
  }
}

TEST(SkipToAlphabet, StopsOnTheNextAcceptedByteOrAtTheEnd) {
  ByteStream stream(ToBytes("\r\n *=x"));
  SkipToAlphabet(stream);
  EXPECT_EQ(stream.Position(), 4u);  // on the "=" (accepted), not past it
  ByteStream none(ToBytes("\r\n\t"));
  SkipToAlphabet(none);
  EXPECT_EQ(none.Position(), 3u);
}

TEST(FillGroupBuffer, HandsOverUpTo76AcceptedCharactersAndStopsAfterThem) {
  std::array<std::uint8_t, kDecodePassSize> buffer{};
  std::string text;
  for (int i = 0; i < 40; ++i)
    text += "ab\r\n";  // 80 accepted characters among 160 bytes
  ByteStream stream(ToBytes(text));
  EXPECT_EQ(FillGroupBuffer(stream, buffer), 76u);
  std::string expected;
  for (int i = 0; i < 38; ++i)
    expected += "ab";
  EXPECT_EQ(ToString(buffer), expected);
  EXPECT_EQ(stream.Position(), 150u);  // just past the 38th "ab": nothing more was read
  EXPECT_EQ(FillGroupBuffer(stream, buffer), 4u);
  EXPECT_EQ(FillGroupBuffer(stream, buffer), 0u);
}

TEST(DecodeBase64Text, ReadsTheTextAsAnsiBytesFirst) {
  const CodePage& gbk = CodePage::Get(936);
  EXPECT_EQ(DecodeBase64Text(u"1tDOxA==", gbk), u"中文");
  // Bytes above 127 of a Chinese character are dropped, but a trail byte in the Base64 set counts:
  // U+4E04 is 81 41 in GBK, so four of them read as "AAAA".
  EXPECT_EQ(DecodeBase64Text(u"中TWFu文", gbk), u"Man");
  EXPECT_EQ(DecodeBase64Text(u"丄丄丄丄", gbk), std::u16string(3, u'\0'));
  // Decoded text keeps everything after a zero byte.
  EXPECT_EQ(DecodeBase64Text(u"QQBC", CodePage::Get(1252)), std::u16string(u"A\0B", 3));
}

}  // namespace
}  // namespace codec
