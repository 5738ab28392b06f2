// The hint that names the encoding decoded bytes are likely in.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "../fixtures/cyrillic_sentences.h"
#include "../fixtures/encoding_paragraphs.h"
#include "base64.h"
#include "encoding_guess.h"

namespace {

using codec::TextEncoding;

constexpr int kChosenPages[] = {932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254};

TextEncoding EncodingOf(int number) {
  return number == fixtures::kUtf8 ? TextEncoding::Utf8() : TextEncoding::WindowsCodePage(number);
}

std::optional<TextEncoding> HintFor(const codec::Bytes& bytes, const TextEncoding& chosen) {
  codec::DecodeHints hints;
  codec::DecodeBase64Text(codec::EncodeBase64Bytes(bytes, {}), chosen, {}, &hints);
  return hints.likely_encoding;
}

// Every paragraph, in every encoding it is written in, read through every code page: a hint
// names its own encoding exactly when the chosen page reads it as other text, and real text in the
// chosen page gets none.
TEST(EncodingHint, NamesTheEncodingOfEachParagraphAndNothingElse) {
  for (const fixtures::Paragraph& paragraph : fixtures::kParagraphs) {
    for (const int number : paragraph.encodings) {
      const TextEncoding truth = EncodingOf(number);
      const codec::Bytes bytes = truth.TextToBytes(paragraph.text);
      ASSERT_EQ(truth.BytesToText(bytes), paragraph.text) << paragraph.language << " " << number;
      for (const int chosen_number : kChosenPages) {
        const TextEncoding chosen = TextEncoding::WindowsCodePage(chosen_number);
        const bool misread = chosen.BytesToText(bytes) != paragraph.text;
        EXPECT_EQ(HintFor(bytes, chosen), misread ? std::optional(truth) : std::nullopt)
            << paragraph.language << " in " << number << " read as " << chosen_number;
      }
    }
  }
}

// A short text in one code page, read through another.
struct ShortText {
  std::u16string_view text;
  int truth;
  int chosen;

  std::optional<TextEncoding> Hint() const {
    const codec::Bytes bytes = TextEncoding::WindowsCodePage(truth).TextToBytes(text);
    return HintFor(bytes, TextEncoding::WindowsCodePage(chosen));
  }
};

TEST(EncodingHint, NoneOnShortTextWhereDetectionIsAGuess) {
  const ShortText cases[] = {
      {u"中文", 936, 1252},  // reads "ÖÐÎÄ"
      {u"中文", 950, 936},   // reads "いゅ"
      {u"文字コード", 932, 936}, {u"Привет, мир", 1251, 1253}, {u"同", 936, 1252},
  };
  for (const ShortText& c : cases) {
    EXPECT_EQ(c.Hint(), std::nullopt) << c.truth << " read as " << c.chosen;
  }
}

// Read through another single-byte page, a few words are enough when they come out as letters no
// real text has: words of two alphabets, or Icelandic letters.
TEST(EncodingHint, ShortTextIsNamedWhenTheChosenPageMisreadsIt) {
  const ShortText cases[] = {
      {u"Привет, мир! Это короткая строка.", 1251, 1252},  // "Ïðèâåò, ìèð! Ýòî"
      {u"Größe für Männer", 1252, 1251},                   // "GröЯe fьr Mдnner"
      {u"Geçerli bir açık dosya değil", 1254, 1252},       // "açýk dosya deðil"
  };
  for (const ShortText& c : cases) {
    EXPECT_EQ(c.Hint(), TextEncoding::WindowsCodePage(c.truth))
        << c.truth << " read as " << c.chosen;
  }
}

// A few sentences of Cyrillic prose in 1251, read through a Western or a Chinese page: the
// detection scores 1251 on so few letters below its usual bar, or ranks KOI8-R or ISO-8859-5
// first, and the 1251 reading settles it. The corpus target for single-byte pages is 85 %.
TEST(EncodingHint, ShortCyrillicProseIsNamed) {
  const TextEncoding cyrillic = TextEncoding::WindowsCodePage(1251);
  for (const int chosen_number : {1252, 936}) {
    const TextEncoding chosen = TextEncoding::WindowsCodePage(chosen_number);
    int named = 0;
    for (const std::u16string_view sentence : fixtures::kRussianSentences) {
      named += HintFor(cyrillic.TextToBytes(sentence), chosen) == cyrillic;
    }
    EXPECT_GE(named * 100, 85 * static_cast<int>(std::size(fixtures::kRussianSentences)))
        << named << " named, read as " << chosen_number;
    for (const std::u16string_view sentence : fixtures::kOtherCyrillicSentences) {
      EXPECT_EQ(HintFor(cyrillic.TextToBytes(sentence), chosen), cyrillic) << chosen_number;
    }
  }
  for (const std::u16string_view sentence : fixtures::kRussianSentences) {
    EXPECT_EQ(HintFor(cyrillic.TextToBytes(sentence), cyrillic), std::nullopt);
  }
}

// Russian of ASCII, А to я and ё in the Cyrillic encodings the menu does not offer: ISO-8859-5
// has А to я in one run from 0xB0; KOI8-R has them from 0xC0 in the order of their Latin
// transliterations, small letters first.
codec::Bytes InIso88595(std::u16string_view text) {
  codec::Bytes bytes;
  for (const char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c == u'ё' ? 0xF1 : c >= u'А' ? c - 0x360 : c));
  }
  return bytes;
}

codec::Bytes InKoi8r(std::u16string_view text) {
  constexpr std::u16string_view kFrom0xC0 =
      u"юабцдефгхийклмнопярстужвьызшэщчъЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧЪ";
  codec::Bytes bytes;
  for (const char16_t c : text) {
    const std::size_t at = kFrom0xC0.find(c);
    bytes.push_back(static_cast<std::uint8_t>(c == u'ё' ? 0xA3 : c < 0x80 ? c : 0xC0 + at));
  }
  return bytes;
}

// Read through 1251 they give Cyrillic letters too, in words of capitals or words whose case
// changes inside them: the detection's sure name for them is no hint of 1251.
TEST(EncodingHint, OtherCyrillicEncodingsAreNotTakenFor1251) {
  const TextEncoding cyrillic = TextEncoding::WindowsCodePage(1251);
  for (const std::u16string_view sentence :
       {fixtures::kRussianSentences[1], fixtures::kRussianSentences[2]}) {
    for (const codec::Bytes& bytes : {InKoi8r(sentence), InIso88595(sentence)}) {
      for (const int chosen : {1252, 936}) {
        EXPECT_NE(HintFor(bytes, TextEncoding::WindowsCodePage(chosen)), cyrillic) << chosen;
      }
    }
  }
}

TEST(EncodingHint, Utf8IsNamedWhenItIsCertain) {
  const TextEncoding gbk = TextEncoding::WindowsCodePage(936);
  const auto utf8 = [](std::u16string_view text) { return TextEncoding::Utf8().TextToBytes(text); };
  // A character of three bytes rules out double-byte text, however short.
  EXPECT_EQ(HintFor(utf8(u"中文"), gbk), TextEncoding::Utf8());
  // Through a single-byte page, well-formed UTF-8 is certain at any length.
  EXPECT_EQ(HintFor(utf8(u"für"), TextEncoding::WindowsCodePage(1252)), TextEncoding::Utf8());
  // GBK's "同" is the well-formed UTF-8 of a combining mark: no hint.
  EXPECT_EQ(HintFor(gbk.TextToBytes(u"evenp 同 parenb"), gbk), std::nullopt);
  // Letters of two bytes in UTF-8 are named through a double-byte page when they read as words.
  EXPECT_EQ(HintFor(utf8(u"Größe"), gbk), TextEncoding::Utf8());
  // Not when UTF-8 or UTF-16 is the choice.
  EXPECT_EQ(HintFor(utf8(u"中文"), TextEncoding::Utf8()), std::nullopt);
  EXPECT_EQ(HintFor(utf8(u"中文"), TextEncoding::Utf16(std::endian::little)), TextEncoding::Utf8());
}

// UTF-16 shows in its zero bytes; Chinese alone has too few to tell, and gets no hint.
TEST(EncodingHint, Utf16IsNamedByItsZeroBytes) {
  const TextEncoding gbk = TextEncoding::WindowsCodePage(936);
  for (const std::endian order : {std::endian::little, std::endian::big}) {
    const TextEncoding utf16 = TextEncoding::Utf16(order);
    EXPECT_EQ(HintFor(utf16.TextToBytes(u"Paste text above, then press the button."), gbk), utf16);
    EXPECT_EQ(HintFor(utf16.TextToBytes(fixtures::kParagraphs[0].text), gbk), std::nullopt);
  }
}

}  // namespace
