// The checks that tell a code page's reading of bytes from a misreading of them.
#include <gtest/gtest.h>

#include <string_view>

#include "text_plausibility.h"

namespace {

using codec::HasMixedWord;
using codec::HasRunBeyondAscii;
using codec::IsImplausible;
using codec::IsLatinMisread;
using codec::IsPlainAlphabetText;

struct Case {
  std::u16string_view text;
  bool expected;
};

TEST(TextPlausibility, WordsOfTwoAlphabetsAndIcelandicLettersAreImplausible) {
  const Case cases[] = {
      {u"Größe für Männer", false},
      {u"GröЯe fьr Mдnner", true},  // German through the Cyrillic page
      {u"Привет, мир", false},
      {u"Ïðèâåò, ìèð", true},              // Russian through the Western page: Icelandic letters
      {u"açýk dosya deðil", true},         // Turkish through the Western page
      {u"X-Window系统 Linux内核", false},  // Han among Latin is real text
      {u"API-интерфейс", false},           // a hyphen ends a word
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsImplausible(c.text), c.expected) << static_cast<int>(c.text.size());
  }
  EXPECT_TRUE(HasMixedWord(u"fьr"));
  EXPECT_FALSE(HasMixedWord(u"für"));
}

TEST(TextPlausibility, LatinTextThroughADoubleBytePageHasLoneCharactersInsideWords) {
  const Case cases[] = {
      {u"Unterst黷zt f黵 Gr鰏e", true},
      {u"X-Window系统", false},  // a run of two
      {u"使用C和C++", false},
      {u"Linux 内核", false},   // set off by a space
      {u"plain ASCII", false},  // nothing beyond ASCII
      // Turkish through GBK: "BİRİM" reads as two characters, one of them between no letters.
      {u"--to=B軷軲 驱kt齦anan say齦ar otomatik olarak B軷軲 ile oranlan齬.", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLatinMisread(c.text), c.expected) << static_cast<int>(c.text.size());
  }
}

TEST(TextPlausibility, RunsAndTwoByteUtf8Readings) {
  EXPECT_TRUE(HasRunBeyondAscii(u"©ÎªÌ¦b"));
  EXPECT_FALSE(HasRunBeyondAscii(u"Größe für Öl"));
  EXPECT_TRUE(IsPlainAlphabetText(u"Größe «für» Männer"));
  EXPECT_TRUE(IsPlainAlphabetText(u"Привет, мир"));
  EXPECT_FALSE(IsPlainAlphabetText(u"X-Windowϵͳ"));           // GBK's 系统 read as UTF-8
  EXPECT_FALSE(IsPlainAlphabetText(u"evenp \u036C parenb"));  // GBK's 同: a combining mark
}

}  // namespace
