// UTF-8 text a piece at a time: wherever the pieces are cut, inside a character, a surrogate pair,
// a group of four Base64 characters or a line, the result is what the whole text gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "base64_format.h"
#include "test_support.h"
#include "utf8.h"
#include "utf8_base64.h"

namespace codec {
namespace {

using testing::ReferenceDecode;
using testing::ReferenceEncode;
using testing::ToBytes;
using testing::ToString;
using testing::Widen;
using Alphabet = Base64Format::Alphabet;
using Lines = Base64Format::Lines;

constexpr std::size_t kPieceSizes[] = {1, 2, 3, 4, 5, 7, 19, 57, 77, 200};

std::u16string RandomText(std::mt19937& random, std::u16string_view units, std::size_t length) {
  std::uniform_int_distribution<std::size_t> pick(0, units.size() - 1);
  std::u16string text(length, u'\0');
  for (char16_t& c : text)
    c = units[pick(random)];
  return text;
}

// The whole text's Base64, written the textbook way.
std::u16string WholeEncoding(std::u16string_view text, const Base64Format& format) {
  std::string base64 = ReferenceEncode(ToString(TextToUtf8(text)));
  if (format.lines == Lines::Unwrapped) std::erase_if(base64, [](char c) { return c < ' '; });
  if (format.alphabet == Alphabet::UrlSafe) {
    std::replace(base64.begin(), base64.end(), '+', '-');
    std::replace(base64.begin(), base64.end(), '/', '_');
  }
  return Widen(base64);
}

// The decoder sees ASCII only; every other unit, like every other byte, is passed over.
std::u16string WholeDecoding(std::u16string_view text, Alphabet alphabet) {
  std::string ascii;
  for (const char16_t c : text) {
    if (c >= 0x80) continue;
    char byte = static_cast<char>(c);
    if (alphabet == Alphabet::UrlSafe && byte == '-') byte = '+';
    if (alphabet == Alphabet::UrlSafe && byte == '_') byte = '/';
    ascii += byte;
  }
  return Utf8ToText(ToBytes(ReferenceDecode(ascii)));
}

TEST(Utf8Base64, EncodingInPiecesGivesTheWholeTextsBase64) {
  std::mt19937 random(11);
  // ASCII, three-byte characters, a pair, lone surrogates of both kinds, line breaks.
  const std::u16string units = u"a中\xD83D\xDE00\xD800\xDFFF\r\né\uFFFF";
  for (int round = 0; round < 60; ++round) {
    const std::u16string text = RandomText(random, units, random() % 400);
    for (const Lines lines : {Lines::Every76, Lines::Unwrapped}) {
      for (const Alphabet alphabet : {Alphabet::Standard, Alphabet::UrlSafe}) {
        const Base64Format format{lines, alphabet};
        const std::u16string expected = WholeEncoding(text, format);
        for (const std::size_t piece : kPieceSizes) {
          SCOPED_TRACE(::testing::Message() << "round " << round << ", piece " << piece);
          ASSERT_EQ(EncodeUtf8Base64Text(text, format, piece), expected);
        }
      }
    }
  }
}

TEST(Utf8Base64, DecodingInPiecesGivesTheWholeTextsCharacters) {
  std::mt19937 random(12);
  // Base64 of bytes that cut characters anywhere, with stray characters, "=", both alphabets'
  // 62 and 63 and characters beyond ASCII spread through it.
  const std::string soup = "a\x80\xBF\xC2\xDF\xE0\xE1\xED\xEF\xF0\xF4\xF8\x9F\xA0";
  const std::u16string strays = u" \r\n=-_+/中é*";
  for (int round = 0; round < 60; ++round) {
    std::string bytes(random() % 300, '\0');
    for (char& b : bytes)
      b = soup[random() % soup.size()];
    std::u16string text = Widen(ReferenceEncode(bytes));
    for (std::size_t k = random() % 12; k > 0; --k) {
      text.insert(text.begin() + static_cast<std::ptrdiff_t>(random() % (text.size() + 1)),
                  strays[random() % strays.size()]);
    }
    for (const Alphabet alphabet : {Alphabet::Standard, Alphabet::UrlSafe}) {
      const std::u16string expected = WholeDecoding(text, alphabet);
      for (const std::size_t piece : kPieceSizes) {
        SCOPED_TRACE(::testing::Message() << "round " << round << ", piece " << piece);
        ASSERT_EQ(DecodeUtf8Base64Text(text, alphabet, piece), expected);
      }
    }
  }
}

TEST(Utf8Base64, EmptyTextGivesEmptyText) {
  EXPECT_EQ(EncodeUtf8Base64Text(u"", {}), u"");
  EXPECT_EQ(DecodeUtf8Base64Text(u"", Alphabet::Standard), u"");
}

}  // namespace
}  // namespace codec
