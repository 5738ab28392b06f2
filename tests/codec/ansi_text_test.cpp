/*
 * Checks conversion between UTF-16 text and the bytes of Windows code pages, and the choice of a
 * code page from a locale name. Tables of exact cases pin each direction separately, because a
 * lossy conversion can't be checked by going there and back. Sweeps over single units, ASCII and a
 * long mixed text then check that both directions agree. The locale tests pass names in directly,
 * except the last, which changes the process environment and relies on scoped objects to put it
 * back.
 */
#include "ansi_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "test_support.h"

namespace codec {
namespace {

using testing::ToBytes;
using testing::ToString;

// One row serves either direction: TextToBytes converts `text` and expects `bytes`, BytesToText
// the reverse. `name` becomes part of the test's name, so it must be unique within its suite and
// hold no spaces or punctuation.
struct Conversion {
  const char* name;
  int code_page;
  std::u16string text;
  std::string bytes;
};

class TextToBytes : public ::testing::TestWithParam<Conversion> {};

TEST_P(TextToBytes, GivesTheWindowsBytes) {
  const Conversion& c = GetParam();
  EXPECT_EQ(ToString(CodePage::Get(c.code_page).TextToAnsiBytes(c.text)), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, TextToBytes,
    ::testing::Values(
        Conversion{"Empty", 1252, u"", ""},
        Conversion{"GbkChinese", 936, u"中文", "\xD6\xD0\xCE\xC4"},
        Conversion{"GbkEuro", 936, u"€", "\x80"},
        Conversion{"GbkZeroKept", 936, std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        Conversion{"ShiftJis", 932, u"日本ｱ", "\x93\xFA\x96\x7B\xB1"},
        Conversion{"Korean", 949, u"한", "\xC7\xD1"}, Conversion{"Big5", 950, u"中", "\xA4\xA4"},
        Conversion{"WesternEuro", 1252, u"€é", "\x80\xE9"},
        Conversion{"WesternControl81", 1252, u"\u0081", "\x81"},
        Conversion{"Cyrillic", 1251, u"Жя", "\xC6\xFF"},
        Conversion{"UnmappableIsQuestionMark", 1252, u"中", "?"},
        Conversion{"NoBestFit", 1252, u"\u0101", "?"},
        Conversion{"SurrogatePairIsTwoQuestionMarks", 1252, u"😀", "??"},
        Conversion{"SurrogatePairInGbk", 936, u"a😀", "a??"},
        Conversion{"LoneSurrogate", 1252, u"a\xD800z", "a?z"},
        Conversion{"DefaultIgnorableNotDropped", 936, u"a\u200Bb", "a?b"},
        // Places where Windows' tables differ from ICU's.
        Conversion{"ShiftJisControls", 932, u"\u001A\u001C\u007F\u0080", "\x1A\x1C\x7F\x80"},
        Conversion{"ShiftJisPrivateUse", 932, u"\uF8F0\uF8F1\uF8F3", "\xA0\xFD\xFF"},
        Conversion{"ShiftJisF86FUnmappable", 932, u"\uF86F", "?"},
        Conversion{"GreekPrivateUse", 1253, u"\uF8F9\uF8FA\uF8FB", "\xAA\xD2\xFF"},
        Conversion{"GreekFeminineOrdinalUnmappable", 1253, u"\u00AA", "?"},
        Conversion{"HebrewHolamHaserForVav", 1255, u"\u05BA\uF88D\uF893\uF896", "\xCA\xD9\xDF\xFF"},
        Conversion{"BalticPrivateUse", 1257, u"\uF8FC\uF8FD", "\xA1\xA5"}),
    [](const auto& info) { return info.param.name; });

class BytesToText : public ::testing::TestWithParam<Conversion> {};

TEST_P(BytesToText, GivesTheWindowsText) {
  const Conversion& c = GetParam();
  EXPECT_EQ(CodePage::Get(c.code_page).AnsiBytesToText(ToBytes(c.bytes)), c.text);
}

// Rows here need not reverse. In 936 the pair 81 20 becomes a single "?", the space being
// consumed, while 81 00 78 becomes "?", a zero and "x", because a zero is never taken as a trail
// byte. The replacement belongs to the page: 932 gives U+30FB instead of "?".
INSTANTIATE_TEST_SUITE_P(
    Windows, BytesToText,
    ::testing::Values(
        Conversion{"Empty", 936, u"", ""},
        Conversion{"GbkChinese", 936, u"中文", "\xD6\xD0\xCE\xC4"},
        Conversion{"GbkEuro", 936, u"€", "\x80"},
        Conversion{"WesternEuroAnd81", 1252, u"€\u0081", "\x80\x81"},
        Conversion{"ZeroBytesKept", 1252, std::u16string(u"A\0B", 3), std::string("A\0B", 3)},
        // A lead byte takes any following byte but 0 as its trail.
        Conversion{"LeadAndSpaceAreOnePair", 936, u"?", "\x81\x20"},
        Conversion{"LeadBeforeZero", 936, std::u16string(u"?\0x", 3), std::string("\x81\0x", 3)},
        Conversion{"LeadAtTheEnd", 936, u"a?", "a\x81"},
        Conversion{"ShiftJisDefaultIsMiddleDot", 932, u"a\u30FB", "a\x81"},
        Conversion{"ShiftJisUnassignedPair", 932, u"\u30FB", "\x85\x40"},
        Conversion{"ShiftJisSingleBytes", 932, u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3\u001A\u001C\u007F",
                   "\x80\xA0\xFD\xFE\xFF\x1A\x1C\x7F"},
        Conversion{"GreekPrivateUse", 1253, u"\uF8F9\uF8FA\uF8FB", "\xAA\xD2\xFF"},
        Conversion{"Hebrew", 1255, u"\u05BA\uF88D\uF894\uF895\uF896", "\xCA\xD9\xFB\xFC\xFF"},
        Conversion{"Baltic", 1257, u"\uF8FC\uF8FD", "\xA1\xA5"}),
    [](const auto& info) { return info.param.name; });

class EveryCodePage : public ::testing::TestWithParam<int> {};

TEST_P(EveryCodePage, EveryRepresentableUnitComesBackUnchanged) {
  const CodePage& code_page = CodePage::Get(GetParam());
  std::u16string all(0x10000, u'\0');
  // The counter is wider than char16_t, which would wrap to 0 after 0xFFFF and never end the loop.
  for (std::size_t unit = 0; unit < all.size(); ++unit)
    all[unit] = static_cast<char16_t>(unit);
  for (const char16_t unit : all) {
    const std::u16string one(1, unit);
    const Bytes bytes = code_page.TextToAnsiBytes(one);
    // A result of "?" marks a unit the page can't hold, lone surrogates among them. The question
    // mark itself also gives "?", so it is exempt from the skip and still has to come back.
    if (unit != u'?' && ToString(bytes) == "?") continue;  // not representable
    ASSERT_EQ(code_page.AnsiBytesToText(bytes), one) << "unit " << std::hex << int{unit};
  }
}

TEST_P(EveryCodePage, AsciiIsOneForOne) {
  const CodePage& code_page = CodePage::Get(GetParam());
  std::string ascii;
  std::u16string text;
  for (int c = 0; c <= 0x7F; ++c) {
    ascii += static_cast<char>(c);
    text += static_cast<char16_t>(c);
  }
  EXPECT_EQ(ToString(code_page.TextToAnsiBytes(text)), ascii);
  EXPECT_EQ(code_page.AnsiBytesToText(ToBytes(ascii)), text);
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryCodePage,
                         ::testing::Values(874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254,
                                           1255, 1256, 1257, 1258));

TEST(CodePage, LongMixedTextConvertsAsCharacterByCharacter) {
  // ASCII runs of every length between other characters, long enough to cross the converters'
  // chunks and pieces at every offset.
  struct Sample {
    // `other` must be a single UTF-16 unit that the page can represent, or the way back would not
    // restore the text. The samples cover one-byte and two-byte characters.
    int code_page;
    char16_t other;
  };
  for (const Sample sample : {Sample{1252, u'é'}, Sample{936, u'中'}, Sample{932, u'ア'}}) {
    SCOPED_TRACE(sample.code_page);
    const CodePage& code_page = CodePage::Get(sample.code_page);
    std::u16string text;
    // A round is 820 ASCII units plus 41 others, 861 in all. That is odd, so the next rounds start
    // at units 861 and 1722, which are 13 and 10 past a multiple of 16, and the same runs meet
    // different alignments.
    for (int round = 0; round < 3; ++round) {
      for (std::size_t run = 0; run <= 40; ++run) {
        for (std::size_t k = 0; k < run; ++k)
          text += static_cast<char16_t>(u'a' + k % 26);
        text += sample.other;
      }
    }
    std::string expected;
    // Converting one unit per call keeps every call too short for a long ASCII run, giving a plain
    // reference for the single long call below. It works because no sample character is a
    // surrogate pair.
    for (const char16_t c : text)
      expected += ToString(code_page.TextToAnsiBytes({&c, 1}));
    const Bytes bytes = code_page.TextToAnsiBytes(text);
    EXPECT_EQ(ToString(bytes), expected);
    EXPECT_EQ(code_page.AnsiBytesToText(bytes), text);
  }
}

// An unknown number has to throw, not fall back to some default page.
TEST(CodePage, RefusesNumbersItDoesNotKnow) {
  EXPECT_THROW(CodePage::Get(65001), std::invalid_argument);
  EXPECT_THROW(CodePage::Get(0), std::invalid_argument);
}

struct LocaleCase {
  const char* locale;
  int code_page;
};

class LocaleCodePage : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleCodePage, FollowsWindowsForTheLanguage) {
  // These tests are named by index only, so the message carries the locale.
  EXPECT_EQ(CodePageForLocale(GetParam().locale), GetParam().code_page) << GetParam().locale;
}

// Territory matters for Chinese: TW, HK and MO give 950, while CN, SG and bare "zh" give 936. What
// follows "." or "@" changes nothing, as ja_JP.eucJP still gives 932. "C", "POSIX" and an empty
// name give 1252.
INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleCodePage,
    ::testing::Values(
        LocaleCase{"zh_CN.UTF-8", 936}, LocaleCase{"zh_SG", 936}, LocaleCase{"zh", 936},
        LocaleCase{"zh.GBK", 936}, LocaleCase{"zh_TW.UTF-8", 950}, LocaleCase{"zh_HK", 950},
        LocaleCase{"zh_MO@stroke", 950}, LocaleCase{"ja_JP.eucJP", 932},
        LocaleCase{"ko_KR.UTF-8", 949}, LocaleCase{"th_TH", 874}, LocaleCase{"pl_PL", 1250},
        LocaleCase{"hr_HR", 1250}, LocaleCase{"ru_RU.UTF-8", 1251}, LocaleCase{"sr_RS@latin", 1251},
        LocaleCase{"el_GR", 1253}, LocaleCase{"tr_TR", 1254}, LocaleCase{"he_IL", 1255},
        LocaleCase{"fa_IR", 1256}, LocaleCase{"lt_LT", 1257}, LocaleCase{"vi_VN", 1258},
        LocaleCase{"de_DE@euro", 1252}, LocaleCase{"en_US.UTF-8", 1252}, LocaleCase{"C", 1252},
        LocaleCase{"POSIX", 1252}, LocaleCase{"", 1252}));

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // A null `value` unsets the variable, which differs from setting it to "". The old value is
  // copied before the change, since setenv may invalidate the pointer getenv returned. `name` is
  // kept as a pointer and must outlive the object.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // An empty `old_` means the variable was not set, so it is removed again, not left as an empty
    // string.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ProcessLocaleName, TakesTheFirstNonEmptyOfLcAllLcCtypeLang) {
  // LC_ALL is set but empty and LC_CTYPE is absent; both must be passed over for LANG to be used.
  ScopedEnv all("LC_ALL", "");
  ScopedEnv ctype("LC_CTYPE", nullptr);
  ScopedEnv lang("LANG", "ja_JP.UTF-8");
  EXPECT_EQ(ProcessLocaleName(), "ja_JP.UTF-8");
  {
    // Leaving this block undoes both inner settings in reverse order, so LC_ALL is empty and
    // LC_CTYPE unset again when LANG is removed below.
    ScopedEnv ctype_set("LC_CTYPE", "ko_KR");
    EXPECT_EQ(ProcessLocaleName(), "ko_KR");
    ScopedEnv all_set("LC_ALL", "zh_CN.UTF-8");
    EXPECT_EQ(ProcessLocaleName(), "zh_CN.UTF-8");
  }
  ScopedEnv no_lang("LANG", nullptr);
  EXPECT_EQ(ProcessLocaleName(), "");
}

}  // namespace
}  // namespace codec
