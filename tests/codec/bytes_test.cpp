// Bytes that are not text: the byte-level entry points, whether decoded bytes read as text in an
// encoding, and what a decoding tells of the bytes it gave.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>

#include "base64.h"
#include "test_support.h"

namespace codec {
namespace {

using testing::Narrow;
using testing::RandomBytes;
using testing::ReferenceDecode;
using testing::ReferenceEncode;
using testing::ToBytes;
using testing::ToString;
using testing::Widen;
using Alphabet = Base64Format::Alphabet;
using Lines = Base64Format::Lines;

// Lengths around a line, and around the pieces the bytes are encoded and decoded in.
constexpr std::size_t kLengths[] = {0, 1, 2, 3, 56, 57, 58, 14591, 14592, 14593, 40000, 100003};

// All expected texts come from one reference text: dropping its line breaks gives the unwrapped
// form, and swapping two characters in that gives the URL-safe one. The length is also the random
// seed, so a failing length fails again with the same bytes.
TEST(Bytes, EncodeAsTheTextbookDoesInEveryFormat) {
  for (const std::size_t length : kLengths) {
    SCOPED_TRACE(length);
    const std::string bytes = RandomBytes(length, static_cast<std::uint32_t>(length));
    const std::string lined = ReferenceEncode(bytes);
    std::string unwrapped = lined;
    std::erase_if(unwrapped, [](char c) { return c == '\r' || c == '\n'; });
    std::string url_safe = unwrapped;
    std::replace(url_safe.begin(), url_safe.end(), '+', '-');
    // Only "+" and "/" are swapped, so any "=" at the end of the reference text must stay in the
    // URL-safe text too.
    std::replace(url_safe.begin(), url_safe.end(), '/', '_');
    EXPECT_EQ(Narrow(EncodeBase64Bytes(ToBytes(bytes), {})), lined);
    EXPECT_EQ(Narrow(EncodeBase64Bytes(ToBytes(bytes), {Lines::Unwrapped, Alphabet::Standard})),
              unwrapped);
    EXPECT_EQ(Narrow(EncodeBase64Bytes(ToBytes(bytes), {Lines::Unwrapped, Alphabet::UrlSafe})),
              url_safe);
  }
}

TEST(Bytes, DecodeWhatTheyEncodedAndLenientlyAsTheRuleSays) {
  for (const std::size_t length : kLengths) {
    SCOPED_TRACE(length);
    const std::string bytes = RandomBytes(length, static_cast<std::uint32_t>(length + 1));
    for (const Base64Format format :
         {Base64Format{}, Base64Format{Lines::Unwrapped, Alphabet::UrlSafe}}) {
      const std::u16string text = EncodeBase64Bytes(ToBytes(bytes), format);
      // The decoder is told the alphabet but not the line layout, so the line breaks of the
      // default format have to drop out by themselves.
      EXPECT_EQ(ToString(DecodeBase64Bytes(text, format.alphabet)), bytes);
    }
    // Base64 with strays, characters beyond ASCII and "=" in the middle.
    std::string soup = ReferenceEncode(bytes);
    // The step is odd, so the strays alternate: "\t*" at 0, " =" at 37, "\t*" at 74. Each adds two
    // characters while the step is 37, so the loop ends although the text grows under it.
    for (std::size_t i = 0; i < soup.size(); i += 37)
      soup.insert(i, i % 2 ? " =" : "\t*");
    std::u16string text = Widen(soup);
    // The reference decodes the soup without these three characters, so the bytes match only if
    // the decoder drops them. For empty input they are the whole text and must give no bytes.
    text.insert(text.size() / 2, u"中文\u00E9");
    EXPECT_EQ(ToString(DecodeBase64Bytes(text, Alphabet::Standard)), ReferenceDecode(soup));
  }
}

TEST(Bytes, AppendedInWholeLinesGiveOneCallsText) {
  const std::string bytes = RandomBytes(10 * 57 + 20, 3);
  for (const std::size_t lines : {1u, 2u, 7u}) {
    SCOPED_TRACE(lines);
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size(); i += lines * 57) {
      // A line holds 57 bytes, which are 19 whole groups of three and so 76 characters without
      // padding. With 7 lines a call, the 590 bytes go in as 399 and 191. A cut inside a group
      // could leave "=" in the middle of the text.
      AppendBase64Bytes(ToBytes(std::string_view(bytes).substr(i, lines * 57)), {}, text);
    }
    EXPECT_EQ(Narrow(text), ReferenceEncode(bytes));
  }
}

// A decoder's bytes taken piece by piece.
struct Pieces {
  // False once a piece is refused. The bytes are then only part of the text's data, so tests that
  // expect a refusal look at this flag alone. Empty text adds no piece and leaves it true.
  bool all_added = true;
  std::string bytes;
};

// Feeds the text in pieces of `piece_length` characters, the last one perhaps shorter, and stops
// at the first refusal. The length must not be zero, or the loop would never move on.
Pieces DecodeInPieces(std::u16string_view text, std::size_t piece_length,
                      Alphabet alphabet = Alphabet::Standard) {
  Base64PieceDecoder decoder(alphabet);
  Pieces out;
  for (std::size_t i = 0; i < text.size() && out.all_added; i += piece_length) {
    out.all_added = decoder.Add(text.substr(i, piece_length));
    // Decoded gives only what the latest call produced, so it is collected after each Add, before
    // the next one replaces it.
    out.bytes += ToString(decoder.Decoded());
  }
  // Characters of an unfinished group may still be waiting for a next piece. Finish ends the text,
  // and Decoded is read once more for the bytes they give.
  decoder.Finish();
  out.bytes += ToString(decoder.Decoded());
  return out;
}

TEST(Bytes, DecodedPieceByPieceAsWhole) {
  const std::string bytes = RandomBytes(5000, 11);
  std::string soup = ReferenceEncode(bytes);
  for (std::size_t i = 0; i < soup.size(); i += 41)
    soup.insert(i, i % 2 ? " =" : "*");
  const std::u16string text = Widen(soup);
  // 11 and 77 are no multiples of four, so the cuts fall at changing places within groups, strays
  // and line breaks. 100000 is longer than the text and takes it in a single piece.
  for (const std::size_t piece : {11u, 64u, 77u, 1000u, 100000u}) {
    SCOPED_TRACE(piece);
    const Pieces decoded = DecodeInPieces(text, piece);
    EXPECT_TRUE(decoded.all_added);
    EXPECT_EQ(decoded.bytes, ReferenceDecode(soup));
  }
  const std::u16string url_safe =
      EncodeBase64Bytes(ToBytes(bytes), {Lines::Unwrapped, Alphabet::UrlSafe});
  EXPECT_EQ(DecodeInPieces(url_safe, 100, Alphabet::UrlSafe).bytes, bytes);
}

// Wherever a wrapper stands, and however the pieces cut it, a piece refuses it.
TEST(Bytes, PiecesRefuseWhatMayBeAWrapper) {
  const std::u16string base64 = Widen(ReferenceEncode(RandomBytes(3000, 5)));
  // The first wrapper is a backslash followed by the letter n, as in an escaped string, not a line
  // break.
  for (const std::u16string_view wrapper :
       {std::u16string_view(u"\\n"), std::u16string_view(u"-----BEGIN CERTIFICATE-----")}) {
    // At 1995 the five hyphens end just at 2000, where pieces of 20 and of 1000 both cut, so
    // "BEGIN" starts the next piece. At 2000 the wrapper opens a piece, and at 2005 it stands a
    // little inside one. Its 27 characters never fit in a piece of 20.
    for (const std::size_t at : {0u, 500u, 1000u, 1995u, 2000u, 2005u}) {
      std::u16string text = base64;
      text.insert(at, wrapper);
      for (const std::size_t piece : {20u, 1000u}) {
        SCOPED_TRACE(Narrow(text.substr(at, 12)) + " at " + std::to_string(at) + ", pieces of " +
                     std::to_string(piece));
        EXPECT_FALSE(DecodeInPieces(text, piece).all_added);
      }
    }
  }
  // White space and an opening quote before "data:" must not hide it.
  EXPECT_FALSE(DecodeInPieces(u"  \"data:image/png;base64,TWFu\"", 100).all_added);
  // Too short to tell whether "data:" starts it.
  EXPECT_FALSE(DecodeInPieces(u"  da", 100).all_added);
  // A single hyphen is no boundary. The piece is accepted even though "-" and "_" are no data in
  // the standard alphabet used here.
  EXPECT_TRUE(DecodeInPieces(u"TWFuTWFu-_", 100).all_added);
}

struct TextCase {
  const char* name;
  TextEncoding encoding;
  std::string bytes;
  // Whether the bytes are all there is. If false, they may stop inside a character: "ab\xE4\xB8"
  // in UTF-8 reads as text when more may follow, but not when it is the end.
  bool whole;
  bool reads_as_text;
};
// GoogleTest finds this by argument lookup and prints a case by its name instead of dumping the
// raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadsAsText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadsAsText, OnlyCharactersThatTextHolds) {
  const TextCase& c = GetParam();
  EXPECT_EQ(c.encoding.ReadsAsText(ToBytes(c.bytes), c.whole), c.reads_as_text);
}

const TextEncoding kGbk = TextEncoding::WindowsCodePage(936);
const TextEncoding kWestern = TextEncoding::WindowsCodePage(1252);
const TextEncoding kUtf8 = TextEncoding::Utf8();
const TextEncoding kUtf16 = TextEncoding::Utf16(std::endian::little);

// Valid encoding is not enough: tab, line breaks, form feed and vertical tab pass, while zero,
// escape, delete and 0x81 in code page 1252 do not. In little-endian UTF-16, 2D 4E is U+4E2D, and
// a third byte alone is half a unit, which fails.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadsAsText,
    ::testing::Values(TextCase{"Empty", kGbk, "", true, true},
                      TextCase{"GbkInGbk", kGbk, "\xD6\xD0\xCE\xC4 text\r\n\tline\f\v", true, true},
                      TextCase{"Utf8InUtf8", kUtf8, "\xE4\xB8\xAD\xE6\x96\x87 \xEF\xBB\xBF", true,
                               true},
                      TextCase{"GbkInUtf8", kUtf8, "\xD6\xD0\xCE\xC4", true, false},
                      TextCase{"GbkLeadWithoutTrail", kGbk, "ab\xD6", true, false},
                      TextCase{"Utf8CutInsideACharacter", kUtf8, "ab\xE4\xB8", false, true},
                      TextCase{"Utf8EndingInsideACharacter", kUtf8, "ab\xE4\xB8", true, false},
                      TextCase{"PngInGbk", kGbk, "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", true, false},
                      TextCase{"ZeroByte", kUtf8, std::string("a\0b", 3), true, false},
                      TextCase{"Escape", kWestern, "\x1b[0m", true, false},
                      TextCase{"Delete", kWestern, "a\x7f", true, false},
                      TextCase{"C1ControlIn1252", kWestern, "a\x81", true, false},
                      TextCase{"Latin1In1252", kWestern, "caf\xE9 \x80", true, true},
                      TextCase{"Utf16", kUtf16, "\x2D\x4E\x87\x65", true, true},
                      TextCase{"Utf16HalfAUnit", kUtf16, "\x2D\x4E\x87", true, false}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// Names are compared exactly, case included. The UTF-16 name carries the byte order.
TEST(Bytes, CharsetNamesAreTheOnesDataUrisUse) {
  EXPECT_EQ(kGbk.CharsetName(), "gbk");
  EXPECT_EQ(kWestern.CharsetName(), "windows-1252");
  EXPECT_EQ(TextEncoding::WindowsCodePage(932).CharsetName(), "shift_jis");
  EXPECT_EQ(TextEncoding::WindowsCodePage(950).CharsetName(), "big5");
  EXPECT_EQ(kUtf8.CharsetName(), "utf-8");
  EXPECT_EQ(TextEncoding::Utf16(std::endian::big).CharsetName(), "utf-16be");
}

// A decoding tells how many bytes it gave, shows their start, and whether they read as text, on
// the code pages' whole road and on UTF-8's road a piece at a time alike.
TEST(Bytes, DecodingTellsWhatTheBytesAre) {
  const std::string png = "\x89PNG\r\n\x1a\n" + RandomBytes(200000, 7);
  const std::u16string png_base64 = Widen(ReferenceEncode(png));
  const std::u16string text_base64 =
      Widen(ReferenceEncode(std::string(100000, 'a') + "\xE4\xB8\xAD"));
  for (const TextEncoding& encoding : {kGbk, kUtf8}) {
    // One object serves all three calls, so each must overwrite what the last one left: the flag
    // goes from false to true, and the count from 100003 back to 0.
    DecodeHints hints;
    DecodeBase64Text(png_base64, encoding, {}, &hints);
    EXPECT_EQ(hints.decoded.count, png.size());
    ASSERT_EQ(hints.decoded.head.size(), ByteSample::kHeadLength);
    EXPECT_EQ(ToString(hints.decoded.head), png.substr(0, ByteSample::kHeadLength));
    EXPECT_FALSE(hints.reads_as_text);
    DecodeBase64Text(text_base64, encoding, {}, &hints);
    EXPECT_EQ(hints.decoded.count, 100003u);
    // The count covers every decoded byte, 100000 letters and a three-byte character, while the
    // head keeps only the start, so the sample is not the whole.
    EXPECT_FALSE(hints.decoded.Whole());
    EXPECT_TRUE(hints.reads_as_text);
    DecodeBase64Text(u"", encoding, {}, &hints);
    EXPECT_EQ(hints.decoded.count, 0u);
    // No bytes at all count as text, as in the table's empty case.
    EXPECT_TRUE(hints.reads_as_text);
  }
}

}  // namespace
}  // namespace codec
