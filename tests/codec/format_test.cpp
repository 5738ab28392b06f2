// The URL-safe alphabet, unwrapped output, and the text entry points in a chosen encoding.
#include <gtest/gtest.h>

#include <optional>

#include <random>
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
using Alphabet = Base64Format::Alphabet;
using Lines = Base64Format::Lines;

std::string Encode(std::string_view bytes, Base64Format format) {
  ByteStream input(ToBytes(bytes));
  ByteStream output;
  EncodeBase64Stream(input, output, format);
  return ToString(output.Content());
}

// There is no line setting to pass: the decoder skips CR and LF, so wrapped and unwrapped text go
// in alike.
std::string Decode(std::string_view text, Alphabet alphabet) {
  ByteStream input(ToBytes(text));
  ByteStream output;
  DecodeBase64Stream(input, output, alphabet);
  return ToString(output.Content());
}

// The format the reference encoder writes, turned into the one asked for.
std::string Expected(std::string_view bytes, Base64Format format) {
  // The reference text is wrapped and in the standard alphabet. Breaks are dropped and "+" and "/"
  // replaced one for one; all other characters, the "=" padding included, stay as they are.
  std::string text = ReferenceEncode(bytes);
  std::string out;
  for (const char c : text) {
    if (format.lines == Lines::Unwrapped && (c == '\r' || c == '\n')) continue;
    if (format.alphabet == Alphabet::UrlSafe && c == '+') {
      out += '-';
    } else if (format.alphabet == Alphabet::UrlSafe && c == '/') {
      out += '_';
    } else {
      out += c;
    }
  }
  return out;
}

class Formats : public ::testing::TestWithParam<Base64Format> {};

TEST_P(Formats, EveryLengthEncodesAsWrittenAndComesBack) {
  const Base64Format format = GetParam();
  // Every length below 200 takes in three full lines of 57 bytes; after that the step is 37. As 37
  // leaves 1 when divided by 3, the longer inputs still go through all three sizes of the last
  // group.
  for (std::size_t length = 0; length <= 1200; length += length < 200 ? 1 : 37) {
    const std::string bytes = RandomBytes(length, static_cast<std::uint32_t>(length));
    SCOPED_TRACE(length);
    const std::string encoded = Encode(bytes, format);
    ASSERT_EQ(encoded, Expected(bytes, format));
    // Only the line setting changes the length: both alphabets write one character for six bits.
    ASSERT_EQ(encoded.size(), EncodedLength(length, format.lines));
    ASSERT_EQ(Decode(encoded, format.alphabet), bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(AlphabetsAndLines, Formats,
                         ::testing::Values(Base64Format{Lines::Every76, Alphabet::Standard},
                                           Base64Format{Lines::Unwrapped, Alphabet::Standard},
                                           Base64Format{Lines::Every76, Alphabet::UrlSafe},
                                           Base64Format{Lines::Unwrapped, Alphabet::UrlSafe}),
                         [](const auto& info) {
                           // The std::string is needed because two string literals cannot be
                           // joined with "+". The names come out as LinesStandard,
                           // UnwrappedStandard, LinesUrlSafe and UnwrappedUrlSafe, and must differ
                           // from each other.
                           return std::string(info.param.lines == Lines::Every76 ? "Lines"
                                                                                 : "Unwrapped") +
                                  (info.param.alphabet == Alphabet::Standard ? "Standard"
                                                                             : "UrlSafe");
                         });

// FB FF is 111110 111111 1111 in bits: 62, 63 and, filled up with two zeros, 60, which is "8" in
// both alphabets.
TEST(UrlSafe, WritesDashAndUnderscoreAndKeepsThePadding) {
  EXPECT_EQ(Encode("\xFB\xFF", {Lines::Every76, Alphabet::UrlSafe}), "-_8=");
  EXPECT_EQ(Encode("\xFB\xFF", {}), "+/8=");
}

TEST(UrlSafe, DecodingTakesBothAlphabetsMixed) {
  // 62 and 63 written both ways in one text.
  EXPECT_EQ(Decode("+/-_", Alphabet::UrlSafe), "\xFB\xFF\xBF");
  EXPECT_EQ(Decode("-_+/", Alphabet::UrlSafe), "\xFB\xFF\xBF");
  // Padding ends a group, not the text: decoding goes on with the next line, here in the other
  // alphabet.
  EXPECT_EQ(Decode("-_8=\r\n+/8=", Alphabet::UrlSafe), "\xFB\xFF\xFB\xFF");
  // The standard alphabet ignores them, as it always has.
  EXPECT_EQ(Decode("-_+/8=", Alphabet::Standard), "\xFB\xFF");
}

TEST(UrlSafe, OtherwiseDecodesAsTheStandardDecoder) {
  // The seed is fixed, so each run tries the same 300 texts.
  std::mt19937 random(3);
  // "-" and "_" are left out, as they are the characters the two alphabets read differently. On
  // any other text, misplaced padding and bytes beyond ASCII included, the two decoders must
  // agree.
  const std::string soup = "AZaz09+/=\r\n *\x80\xFF";
  for (int round = 0; round < 300; ++round) {
    std::string text(random() % 300, '\0');
    for (char& c : text)
      c = soup[random() % soup.size()];
    SCOPED_TRACE(text);
    ASSERT_EQ(Decode(text, Alphabet::UrlSafe), Decode(text, Alphabet::Standard));
  }
}

TEST(TextEntryPoints, DefaultsGiveWhatTheyAlwaysGave) {
  const std::u16string text = u"中文 text\r\nline two ÿ€ \U0001F600";
  // The 500 further characters make the Base64 far longer than 76 characters, so the default line
  // setting is compared too.
  const std::u16string long_text = text + std::u16string(500, u'x');
  for (const std::u16string& t : {text, long_text}) {
    EXPECT_EQ(EncodeBase64Text(t, TextEncoding::System(), {}), EncodeBase64Text(t));
    const std::u16string encoded = EncodeBase64Text(t);
    EXPECT_EQ(DecodeBase64Text(encoded, TextEncoding::System(), {}), DecodeBase64Text(encoded));
  }
}

TEST(TextEntryPoints, Utf8TextAsOtherSystemsWriteIt) {
  // What `printf 中文 | base64` gives.
  EXPECT_EQ(EncodeBase64Text(u"中文", TextEncoding::Utf8(), {}), u"5Lit5paH");
  EXPECT_EQ(DecodeBase64Text(u"5Lit5paH", TextEncoding::Utf8(), {}), u"中文");
  // "YYBi" holds the bytes 61 80 62. 80 cannot start a character in UTF-8, so it becomes U+FFFD
  // and the letters around it survive.
  EXPECT_EQ(DecodeBase64Text(u"YYBi", TextEncoding::Utf8(), {}), u"a\uFFFDb");
  EXPECT_EQ(EncodeBase64Text(u"中文", TextEncoding::Utf16(std::endian::little), {}), u"LU6HZQ==");
  // The bytes are 2D 4E 87 65, the low byte of each unit first, with no byte order mark before
  // them.
  EXPECT_EQ(DecodeBase64Text(u"LU6HZQ==", TextEncoding::Utf16(std::endian::little), {}), u"中文");
  // Characters beyond ASCII in the Base64 text are passed over, whatever the encoding.
  EXPECT_EQ(DecodeBase64Text(u"中5Lit5paH文", TextEncoding::Utf16(std::endian::big), {}),
            u"\uE4B8\uADE6\u9687");
}

TEST(TextEntryPoints, HintsSayWhatMayExplainTheResult) {
  const TextEncoding gbk = TextEncoding::WindowsCodePage(936);
  // One object serves all the calls below, so a hint left over from an earlier call would show up
  // as a failure in a later one.
  DecodeHints hints;
  // What the issue trackers show, and Windows with them: UTF-8 read as GBK.
  EXPECT_EQ(DecodeBase64Text(u"5Lit5paH", gbk, {}, &hints), u"涓\uE15F枃");
  EXPECT_EQ(hints.likely_encoding, TextEncoding::Utf8());
  EXPECT_FALSE(hints.looks_url_safe);
  DecodeBase64Text(u"5Lit5paH", TextEncoding::Utf8(), {}, &hints);
  EXPECT_EQ(hints.likely_encoding, std::nullopt);
  DecodeBase64Text(u"1tDOxA==", gbk, {}, &hints);  // 中文 in GBK
  EXPECT_EQ(hints.likely_encoding, std::nullopt);
  DecodeBase64Text(u"-_8=", gbk, {}, &hints);
  EXPECT_TRUE(hints.looks_url_safe);
  DecodeBase64Text(u"-_8=", gbk, {Lines::Every76, Alphabet::UrlSafe}, &hints);
  EXPECT_FALSE(hints.looks_url_safe);
  // "+" belongs to the standard alphabet alone, so a text that has it beside "-" and "_" is not
  // taken for URL-safe.
  DecodeBase64Text(u"-_+8=", gbk, {}, &hints);
  EXPECT_FALSE(hints.looks_url_safe);
}

}  // namespace
}  // namespace codec
