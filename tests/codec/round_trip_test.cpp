// Text that the code page can hold comes back unchanged after encoding and decoding.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base64.h"

namespace codec {
namespace {

// Encodes random text drawn from the characters of one code page and expects the decoder to return
// it exactly, for each length from 0 to 600.
struct Alphabet {
  const char* name;
  int code_page;
  std::u16string characters;
};

class RoundTrip : public ::testing::TestWithParam<Alphabet> {};

TEST_P(RoundTrip, EveryLengthComesBack) {
  const Alphabet& alphabet = GetParam();
  const CodePage& code_page = CodePage::Get(alphabet.code_page);
  // Seeded with the code page number, so each run draws the same texts.
  std::mt19937 random(alphabet.code_page);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.characters.size() - 1);
  // In code pages 936 and 932 a character takes one or two bytes, so the byte count, and with it
  // the padding, varies apart from the text's length.
  for (std::size_t length = 0; length <= 600; ++length) {
    std::u16string text(length, u'\0');
    for (char16_t& c : text)
      c = alphabet.characters[pick(random)];
    SCOPED_TRACE(length);
    const std::u16string encoded = EncodeBase64Text(text, code_page);
    ASSERT_EQ(DecodeBase64Text(encoded, code_page), text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RoundTrip,
    ::testing::Values(Alphabet{"Western", 1252, u"abcXYZ019 \r\n\t!~€éÿ\u0081\0"},
                      Alphabet{"Chinese", 936, u"中文字符编码加密解密，。ab\r\n€"},
                      Alphabet{"Japanese", 932, u"日本語ｱｲカナ\u30FB\uF8F0x"},
                      Alphabet{"Cyrillic", 1251, u"Жизнь ok"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace codec
