// UTF-8 and UTF-16, byte for byte, with the replacement rules for what is not well-formed.
#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <random>
#include <string>

#include "test_support.h"
#include "text_encoding.h"
#include "utf8.h"

namespace codec {
namespace {

using testing::ToBytes;
using testing::ToString;

// Converts between UTF-16 text and bytes in both directions, first over tables of fixed rows and
// then over random texts, with ICU as the yardstick. A row's name becomes the name of its test. In
// UTF-8, whatever is ill-formed turns into U+FFFD, whichever way the conversion goes. The random
// generators have fixed seeds, so the round number in a failure leads back to the same text. The
// last tests cover UTF-16 byte order, the check for UTF-8 beyond ASCII, and code pages behind
// TextEncoding.
struct Utf8Case {
  const char* name;
  std::u16string text;
  std::string bytes;
};

class Utf8Encoding : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Encoding, WritesTheBytes) {
  EXPECT_EQ(ToString(TextEncoding::Utf8().TextToBytes(GetParam().text)), GetParam().bytes);
}

// Rows with a zero give their length, since a plain literal would end there. The literals are
// split before "b" because it would otherwise be read as one more hex digit. Each lone surrogate
// becomes EF BF BD, so a reversed pair gives six bytes.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Encoding,
    ::testing::Values(Utf8Case{"Empty", u"", ""}, Utf8Case{"Ascii", u"Man", "Man"},
                      Utf8Case{"Chinese", u"中文", "\xE4\xB8\xAD\xE6\x96\x87"},
                      Utf8Case{"ZeroKept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
                      Utf8Case{"ByteOrderMarkKept", u"\uFEFFx", "\xEF\xBB\xBFx"},
                      Utf8Case{"SurrogatePair", u"\U0001F600", "\xF0\x9F\x98\x80"},
                      Utf8Case{"LoneHighSurrogate",
                               u"a\xD83D"
                               u"b",
                               "a\xEF\xBF\xBD"
                               "b"},
                      Utf8Case{"LoneLowSurrogate", u"\xDE00", "\xEF\xBF\xBD"},
                      Utf8Case{"ReversedPair", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const auto& info) { return info.param.name; });

// Goes one way only: C0 AF and FE FF both read as two U+FFFD, so the text cannot give the bytes
// back.
struct Utf8DecodeCase {
  const char* name;
  std::string bytes;
  std::u16string text;
};

class Utf8Decoding : public ::testing::TestWithParam<Utf8DecodeCase> {};

// In the UnicodeTable3_8 row, F1 80 80 is the start of a four-byte character and gets one U+FFFD,
// as do E1 80 and C2. ED A0 80 gets three, because A0 may not follow ED and so each byte stands
// alone.
TEST_P(Utf8Decoding, ReplacesEachMaximalIllFormedSubsequence) {
  EXPECT_EQ(TextEncoding::Utf8().BytesToText(ToBytes(GetParam().bytes)), GetParam().text);
}

// The ill-formed rows follow Unicode's "U+FFFD substitution of maximal subparts" (chapter 3).
INSTANTIATE_TEST_SUITE_P(
    Bytes, Utf8Decoding,
    ::testing::Values(
        Utf8DecodeCase{"Chinese", "\xE4\xB8\xAD\xE6\x96\x87", u"中文"},
        Utf8DecodeCase{"ZeroKept", std::string("\0\0", 2), std::u16string(2, u'\0')},
        Utf8DecodeCase{"ByteOrderMarkKept",
                       "\xEF\xBB\xBF"
                       "a",
                       u"\uFEFFa"},
        Utf8DecodeCase{"StrayContinuation",
                       "a\x80"
                       "b",
                       u"a\uFFFDb"},
        Utf8DecodeCase{"UnicodeTable3_8", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                       u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        Utf8DecodeCase{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
        Utf8DecodeCase{"OverlongThree", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        Utf8DecodeCase{"Surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        Utf8DecodeCase{"PastTheLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        Utf8DecodeCase{"TruncatedAtEnd", "a\xE4\xB8", u"a\uFFFD"},
        Utf8DecodeCase{"TruncatedBeforeAscii", "\xF0\x9F\x98z", u"\uFFFDz"},
        Utf8DecodeCase{"FiveByteForm", "\xF8\x88\x80\x80\x80", std::u16string(5, u'\uFFFD')},
        Utf8DecodeCase{"Invalid", "\xFE\xFF", u"\uFFFD\uFFFD"}),
    [](const auto& info) { return info.param.name; });

// Bytes of the shapes that matter most at the places where the text is cut into pieces: lead
// bytes, continuation bytes and ASCII, mixed at random.
std::string Utf8Soup(std::mt19937& random, std::size_t length) {
  // Chosen to meet at the limits: E0 with 9F is overlong, ED with A0 is a surrogate, F4 with 9F is
  // past the last code point, and F8 is never valid.
  static const std::string kBytes = "a\x80\xBF\xC2\xDF\xE0\xE1\xED\xEF\xF0\xF4\xF8\x9F\xA0";
  std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
  std::string bytes(length, '\0');
  for (char& b : bytes)
    b = kBytes[pick(random)];
  return bytes;
}

TEST(Utf8, LongTextsMatchOneCallOfIcuWherePiecesAreCut) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const std::string bytes = Utf8Soup(random, 300 + random() % 3000);
    // No byte yields more than one UTF-16 unit (four bytes make a pair, a bad byte one U+FFFD), so
    // this holds the result and a terminator.
    std::u16string whole(bytes.size() + 1, u'\0');
    int32_t length = 0;
    // ICU does nothing when the status passed in is already a failure, so it is set anew for each
    // call.
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(whole.data(), static_cast<int32_t>(whole.size()), &length, bytes.data(),
                         static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    // Cuts off the unused rest, which would otherwise count in the comparison.
    whole.resize(static_cast<std::size_t>(length));
    SCOPED_TRACE(round);
    ASSERT_EQ(Utf8ToText(ToBytes(bytes)), whole);
  }
}

TEST(Utf8, TextsWithPairsAndLoneSurrogatesMatchIcuAndComeBack) {
  std::mt19937 random(8);
  // Random order makes both pairs and lone halves: a high unit followed by a low one is a
  // character, otherwise each is replaced. E000 is the first unit after the surrogates and FFFF
  // the last of all.
  const std::u16string units = u"a中\xD83D\xDE00\xDBFF\xDC00\xE000\uFFFF";
  std::uniform_int_distribution<std::size_t> pick(0, units.size() - 1);
  for (int round = 0; round < 100; ++round) {
    std::u16string text(200 + random() % 2000, u'\0');
    for (char16_t& c : text)
      c = units[pick(random)];
    // Three bytes per unit is the most UTF-8 needs: a pair takes four for two units, and a lone
    // surrogate becomes the three bytes of U+FFFD.
    std::string whole(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(whole.data(), static_cast<int32_t>(whole.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    whole.resize(static_cast<std::size_t>(length));
    SCOPED_TRACE(round);
    const Bytes bytes = TextToUtf8(text);
    const std::string ours = ToString(bytes);
    // Both ends are given, so texts of different length are not read past their end.
    const auto differ = std::mismatch(ours.begin(), ours.end(), whole.begin(), whole.end());
    ASSERT_EQ(ours.size(), whole.size());
    // Names the offset of the first difference instead of printing two long byte strings.
    ASSERT_TRUE(ours == whole) << "first difference at byte " << (differ.first - ours.begin());
    // Holds even for lone surrogates, since their replacement is itself a well-formed character of
    // three bytes.
    ASSERT_TRUE(IsUtf8BeyondAscii(bytes));
  }
}

TEST(Utf16, EachUnitIsTwoBytesInItsOrder) {
  const std::u16string text = u"中a\xD83D";
  // Unlike UTF-8, UTF-16 writes the lone D83D as it is. The length is given because of the zero
  // byte in "a".
  EXPECT_EQ(ToString(TextEncoding::Utf16(std::endian::little).TextToBytes(text)),
            std::string("\x2D\x4E"
                        "a\0\x3D\xD8",
                        6));
  EXPECT_EQ(ToString(TextEncoding::Utf16(std::endian::big).TextToBytes(text)),
            std::string("\x4E\x2D\0a\xD8\x3D", 6));
  // An odd byte at the end is half a unit and becomes one U+FFFD, even when it is zero.
  EXPECT_EQ(
      TextEncoding::Utf16(std::endian::little).BytesToText(ToBytes(std::string("\x2D\x4E\0", 3))),
      u"中\uFFFD");
  EXPECT_EQ(TextEncoding::Utf16(std::endian::big).BytesToText(ToBytes(std::string("\0a\xD8", 3))),
            u"a\uFFFD");
  EXPECT_EQ(TextEncoding::Utf16(std::endian::big).BytesToText(ToBytes("")), u"");
}

TEST(Utf8, BeyondAsciiOnlyWhenWellFormedWithAMultiByteCharacter) {
  EXPECT_TRUE(IsUtf8BeyondAscii(ToBytes("plain text then \xE4\xB8\xAD")));
  EXPECT_FALSE(IsUtf8BeyondAscii(ToBytes("plain ASCII text only")));
  EXPECT_FALSE(IsUtf8BeyondAscii(ToBytes("")));
  // D6 opens a two-byte character, but D0 is no continuation byte.
  EXPECT_FALSE(IsUtf8BeyondAscii(ToBytes("\xD6\xD0\xCE\xC4")));      // 中文 in GBK
  // One whole character is not enough: the cut one at the end makes the answer false for all of
  // the bytes.
  EXPECT_FALSE(IsUtf8BeyondAscii(ToBytes("\xE4\xB8\xAD\xE4\xB8")));  // cut short
  EXPECT_FALSE(IsUtf8BeyondAscii(ToBytes("\xED\xA0\x80 surrogate")));
}

TEST(TextEncoding, CodePagesAreTheCodecsOwn) {
  const std::u16string text = u"中文 text";
  EXPECT_EQ(TextEncoding::WindowsCodePage(936).TextToBytes(text),
            CodePage::Get(936).TextToAnsiBytes(text));
  EXPECT_EQ(TextEncoding::WindowsCodePage(936).CodePageNumber(), 936);
  EXPECT_EQ(TextEncoding::System().CodePageNumber(), CodePage::SystemNumber());
  // Two separate calls with the same number must compare equal.
  EXPECT_EQ(TextEncoding::WindowsCodePage(1252), TextEncoding::WindowsCodePage(1252));
  EXPECT_FALSE(TextEncoding::Utf8() == TextEncoding::Utf16(std::endian::little));
}

}  // namespace
}  // namespace codec
