// Every codec path the processor offers converts text exactly as the plain path does: code pages
// both ways and UTF-8 both ways, on texts that put one odd character (or odd bytes) at every place
// of runs of every length across the vector widths, and on random mixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ansi_text.h"
#include "base64_stream.h"
#include "code_page_base64.h"
#include "simd/codec_path.h"
#include "simd/marks_kernels.h"
#include "simd/text_kernels.h"
#include "unit_marks.h"
#include "utf8.h"

namespace codec {
namespace {

// Every length up to this takes the odd unit at every place: twice the widest kernel's block.
constexpr std::size_t kEveryPlaceUpTo = 140;
// Longer runs, around the multiples of the block widths.
constexpr std::size_t kLongLengths[] = {191, 192, 193, 255, 256, 257, 383, 384, 385};

// Units beyond the filler: Latin-1, Cyrillic, Chinese, the euro sign, a no-break space, controls,
// U+FFFD and U+FFFF, and lone surrogates of both halves.
constexpr char16_t kOddUnits[] = {u'\u00E9', u'\u0410', u'\u4E2D', u'\u20AC', u'\u00A0', u'\0',
                                  u'\x7F',   u'\x80',   u'\uFFFD', u'\uFFFF', u'\u07FF', u'\u0800',
                                  0xD83D,    0xDE00,    u'\u3000', u'\uFF01'};

// The Chinese filler is text of three-byte UTF-8 characters and GBK pairs, the ASCII one of
// single bytes everywhere.
constexpr std::u16string_view kFillers[] = {u"The quick brown fox 0123456789. ",
                                            u"文字编码转换加密解密中文测试，"};

std::u16string Repeated(std::u16string_view filler, std::size_t length) {
  std::u16string text;
  for (std::size_t k = 0; k < length; ++k)
    text += filler[k % filler.size()];
  return text;
}

// Each filler at each length, plain and with each odd unit (or a surrogate pair) at each place.
std::vector<std::u16string> TextsAcrossWidths() {
  std::vector<std::u16string> texts;
  auto add_at_every_place = [&](const std::u16string& run, std::size_t step) {
    texts.push_back(run);
    for (std::size_t place = 0; place < run.size(); place += step) {
      for (const char16_t odd : kOddUnits) {
        std::u16string text = run;
        text[place] = odd;
        texts.push_back(text);
      }
      std::u16string paired = run;
      paired.replace(place, 1, u"\U0001F600");
      texts.push_back(paired);
    }
  };
  for (const std::u16string_view filler : kFillers) {
    for (std::size_t length = 0; length <= kEveryPlaceUpTo; ++length)
      add_at_every_place(Repeated(filler, length), 1);
    for (const std::size_t length : kLongLengths)
      add_at_every_place(Repeated(filler, length), 7);
  }
  return texts;
}

// Random texts from a palette that mixes every kind of unit, in runs of random length.
std::vector<std::u16string> RandomTexts() {
  constexpr char16_t kPalette[] = {u'a',      u' ',      u'\r',     u'\n',     u'\u00E9',
                                   u'\u4E2D', u'\u6587', u'\uFF0C', u'\u0410', 0xD83D,
                                   0xDE00,    u'\u20AC', u'\0'};
  std::mt19937 random(7);
  std::vector<std::u16string> texts;
  for (int n = 0; n < 300; ++n) {
    std::u16string text;
    const std::size_t length = random() % 600;
    while (text.size() < length) {
      const char16_t unit = kPalette[random() % std::size(kPalette)];
      text.append(random() % 40 + 1, unit);
    }
    texts.push_back(text);
  }
  return texts;
}

const std::vector<std::u16string>& Texts() {
  static const std::vector<std::u16string> texts = [] {
    std::vector<std::u16string> all = TextsAcrossWidths();
    for (std::u16string& text : RandomTexts())
      all.push_back(std::move(text));
    return all;
  }();
  return texts;
}

// Byte sequences beyond the filler's: lone and cut lead bytes, a lead before 0, ill-formed and
// overlong UTF-8, a surrogate's UTF-8, a four-byte character, a byte order mark, stray bytes.
const std::vector<Bytes>& OddBytes() {
  static const std::vector<Bytes> odd = {{0x81},
                                         {0x81, 0x00},
                                         {0x81, 0x41},
                                         {0xA1, 0x7F},
                                         {0x80},
                                         {0xFF},
                                         {0xFE, 0xFE},
                                         {0xE4},
                                         {0xE4, 0xB8},
                                         {0xE0, 0x80, 0x80},
                                         {0xE0, 0x9F, 0xBF},
                                         {0xED, 0x9F, 0xBF},
                                         {0xE0, 0xA0},
                                         {0xED, 0xA0, 0x80},
                                         {0xF0, 0x9F, 0x98, 0x80},
                                         {0xC3, 0xA9},
                                         {0xC0, 0xAF},
                                         {0xEF, 0xBB, 0xBF},
                                         {0xF4, 0x90, 0x80, 0x80},
                                         {0x00},
                                         {0xBF},
                                         {0x9F, 0xE4, 0xB8, 0xAD}};
  return odd;
}

// Runs of bytes across the widths (the ASCII filler's, and Chinese in GBK and UTF-8) with odd
// bytes at every place, and the odd bytes cutting the run's end.
const std::vector<Bytes>& ByteTexts() {
  static const std::vector<Bytes> texts = [] {
    const CodePage& gbk = CodePage::Get(936);
    std::vector<Bytes> runs;
    for (std::size_t length = 0; length <= kEveryPlaceUpTo; ++length) {
      runs.push_back(gbk.TextToAnsiBytes(Repeated(kFillers[0], length), CodecPath::Scalar));
      runs.push_back(gbk.TextToAnsiBytes(Repeated(kFillers[1], length / 2), CodecPath::Scalar));
      runs.push_back(TextToUtf8(Repeated(kFillers[1], length / 3), CodecPath::Scalar));
    }
    std::vector<Bytes> all;
    for (const Bytes& run : runs) {
      all.push_back(run);
      for (std::size_t place = 0; place <= run.size(); ++place) {
        for (const Bytes& odd : OddBytes()) {
          Bytes text(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(place));
          text.insert(text.end(), odd.begin(), odd.end());
          text.insert(text.end(), run.begin() + static_cast<std::ptrdiff_t>(place), run.end());
          all.push_back(text);
        }
      }
    }
    // Random mixtures of whole characters, their pieces and odd bytes, in runs.
    const Bytes pieces[] = {{'a'}, {0xD6, 0xD0}, {0xE4, 0xB8, 0xAD}, {0xC3, 0xA9}};
    std::mt19937 random(11);
    for (int n = 0; n < 300; ++n) {
      Bytes text;
      const std::size_t length = random() % 700;
      while (text.size() < length) {
        const bool odd = random() % 3 == 0;
        const Bytes& piece =
            odd ? OddBytes()[random() % OddBytes().size()] : pieces[random() % std::size(pieces)];
        for (std::size_t k = odd ? 1 : random() % 40 + 1; k > 0; --k)
          text.insert(text.end(), piece.begin(), piece.end());
      }
      all.push_back(text);
    }
    return all;
  }();
  return texts;
}

class TextPathTest : public ::testing::TestWithParam<CodecPath> {};

// Single-byte pages, and double-byte pages whose lead bytes are one range (936) or two (932, whose
// default character is not "?").
constexpr int kCodePages[] = {1252, 874, 936, 932};

TEST_P(TextPathTest, CodePageTextGivesThePlainBytes) {
  for (const int number : kCodePages) {
    const CodePage& page = CodePage::Get(number);
    for (const std::u16string& text : Texts()) {
      const Bytes plain = page.TextToAnsiBytes(text, CodecPath::Scalar);
      if (page.TextToAnsiBytes(text, GetParam()) != plain) {
        ADD_FAILURE() << "code page " << number << ", text of " << text.size() << " units";
        return;
      }
    }
  }
}

TEST_P(TextPathTest, CodePageBytesGiveThePlainText) {
  for (const int number : kCodePages) {
    const CodePage& page = CodePage::Get(number);
    for (const Bytes& bytes : ByteTexts()) {
      const std::u16string plain = page.AnsiBytesToText(bytes, CodecPath::Scalar);
      if (page.AnsiBytesToText(bytes, GetParam()) != plain) {
        ADD_FAILURE() << "code page " << number << ", " << bytes.size() << " bytes";
        return;
      }
    }
  }
}

TEST_P(TextPathTest, Utf8WritingGivesThePlainBytes) {
  for (const std::u16string& text : Texts()) {
    if (TextToUtf8(text, GetParam()) != TextToUtf8(text, CodecPath::Scalar)) {
      ADD_FAILURE() << "text of " << text.size() << " units";
      return;
    }
  }
}

TEST_P(TextPathTest, Utf8WritingCutAnywhereButAfterAHighSurrogateGivesTheSameBytes) {
  const std::u16string text = u"ab中文\U0001F600é" + Repeated(kFillers[1], 70) + u"\xD83D";
  const Bytes whole = TextToUtf8(text, GetParam());
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    if (cut > 0 && text[cut - 1] == 0xD83D) continue;
    SCOPED_TRACE(cut);
    Bytes bytes(text.size() * 3);
    std::size_t written =
        WriteUtf8(std::u16string_view(text).substr(0, cut), bytes.data(), GetParam());
    written += WriteUtf8(std::u16string_view(text).substr(cut), bytes.data() + written, GetParam());
    bytes.resize(written);
    EXPECT_EQ(bytes, whole);
  }
}

TEST_P(TextPathTest, Utf8ReadingGivesThePlainText) {
  for (const Bytes& bytes : ByteTexts()) {
    if (Utf8ToText(bytes, GetParam()) != Utf8ToText(bytes, CodecPath::Scalar)) {
      ADD_FAILURE() << bytes.size() << " bytes";
      return;
    }
  }
  // What every path writes reads back as the plain path reads it.
  for (const std::u16string& text : Texts()) {
    const Bytes bytes = TextToUtf8(text, CodecPath::Scalar);
    if (Utf8ToText(bytes, GetParam()) != Utf8ToText(bytes, CodecPath::Scalar)) {
      ADD_FAILURE() << "UTF-8 of a text of " << text.size() << " units";
      return;
    }
  }
}

TEST_P(TextPathTest, AppendingUtf8KeepsWhatTheTextHeld) {
  std::u16string text = u"held ";
  AppendUtf8Text(TextToUtf8(Repeated(kFillers[1], 100), CodecPath::Scalar), text, GetParam());
  EXPECT_EQ(text, u"held " + Repeated(kFillers[1], 100));
}

// A path whose kernels took nothing would give the plain text and bytes too, only slowly: each
// vector kernel takes a long clean run but for its last blocks (double-byte pairs excepted, which
// only the paths with gathers take).
TEST_P(TextPathTest, KernelsTakeLongCleanRunsAlmostWhole) {
  constexpr std::size_t kUnits = 1000;
  constexpr std::size_t kLeft = 64;
  const simd::TextKernels& kernels = simd::TextKernelsFor(GetParam());
  const std::u16string ascii = Repeated(kFillers[0], kUnits);
  const std::u16string chinese = Repeated(kFillers[1], kUnits);
  const Bytes ascii_bytes = TextToUtf8(ascii, CodecPath::Scalar);
  const Bytes chinese_bytes = TextToUtf8(chinese, CodecPath::Scalar);
  Bytes bytes(3 * kUnits);
  std::u16string units(kUnits, u'\0');
  EXPECT_GE(kernels.narrow_ascii(ascii.data(), kUnits, bytes.data()), kUnits - kLeft);
  EXPECT_GE(kernels.widen_ascii(ascii_bytes.data(), kUnits, units.data()), kUnits - kLeft);
  EXPECT_GE(kernels.write_utf8_three(chinese.data(), kUnits, bytes.data()), kUnits - kLeft);
  EXPECT_GE(kernels.read_utf8_three(chinese_bytes.data(), 3 * kUnits, units.data()),
            3 * (kUnits - kLeft));
  simd::MarkTable marks;
  marks.Add(u'\\');
  marks.Add(u':');
  EXPECT_GE(simd::MarksKernelsFor(GetParam()).skip_unmarked(ascii.data(), kUnits, marks),
            kUnits - kLeft);
}

// The code pages' entry points a piece at a time give what the whole route gives (the text's
// bytes, the stream codec, the bytes' text), with pieces cut anywhere: within a line of Base64,
// between a double-byte pair's lead and trail, and at a lead byte that ends the bytes.
TEST(CodePageBase64Pieces, GiveWhatTheWholeRouteGives) {
  const std::u16string texts[] = {u"", Repeated(kFillers[1], 90) + u"a\xD83D中",
                                  Repeated(kFillers[0], 100) + u"é€\u0410"};
  for (const int number : {936, 1252, 932}) {
    const CodePage& page = CodePage::Get(number);
    for (const std::u16string& text : texts) {
      ByteStream input(page.TextToAnsiBytes(text));
      ByteStream output;
      EncodeBase64Stream(input, output);
      const std::u16string base64 = page.AnsiBytesToText(output.Content());
      for (std::size_t piece = 1; piece <= 90; ++piece) {
        SCOPED_TRACE(testing::Message() << number << ", pieces of " << piece);
        ASSERT_EQ(EncodeCodePageBase64Text(text, page, {}, piece), base64);
        ASSERT_EQ(DecodeCodePageBase64Text(base64, page, Base64Format::Alphabet::Standard, piece),
                  text.empty() ? text : page.AnsiBytesToText(page.TextToAnsiBytes(text)));
      }
    }
  }
  // Base64 whose bytes end in a lead byte, and Base64 text that holds a double-byte character
  // whose trail byte is a Base64 letter ("中" is D6 D0, "丂" is 81 40, "乣" 81 7A: "z").
  const CodePage& gbk = CodePage::Get(936);
  const std::u16string odd[] = {u"gQ==", u"1tCB", u"QUJD乣RA==", u"1tDW0NbQ\r\n1tCB"};
  for (const std::u16string& base64 : odd) {
    ByteStream input(gbk.TextToAnsiBytes(base64));
    ByteStream output;
    DecodeBase64Stream(input, output);
    const std::u16string whole = gbk.AnsiBytesToText(output.Content());
    for (std::size_t piece = 1; piece <= base64.size(); ++piece) {
      SCOPED_TRACE(testing::Message() << "pieces of " << piece);
      EXPECT_EQ(DecodeCodePageBase64Text(base64, gbk, Base64Format::Alphabet::Standard, piece),
                whole);
    }
  }
}

// The look for marks finds the first mark on every path, the plain one included: one unit at each
// place of Base64 text across the block widths, which is a mark, a second mark after it, or a unit
// that shares a nibble or a low byte with a mark, or that packs to a byte the kernels read.
TEST(UnitMarks, FindTheFirstMarkOnEveryPath) {
  static constexpr UnitMarks kMarks(u"\\-:.%?");
  constexpr std::u16string_view kMarkUnits = u"\\-:.%?";
  constexpr char16_t kOdd[] = {u'\\',     u'?',      u'%',      u'.',      u'-',      u':',
                               u'\u015C', u'\uFF1A', 0x805C,    u'\u00AE', u'\u00BA', u'\u003E',
                               u'\u002C', u'\u00FF', u'\u0100', u'\0',     u'\u7F2E', u'\uFFFF'};
  const std::u16string_view filler = u"QUJDRA+/0123456789abcxyz=\r\n";
  std::vector<std::u16string> texts;
  for (std::size_t length = 0; length <= kEveryPlaceUpTo; ++length) {
    const std::u16string run = Repeated(filler, length);
    texts.push_back(run);
    for (std::size_t place = 0; place < length; ++place) {
      for (const char16_t odd : kOdd) {
        std::u16string text = run;
        text[place] = odd;
        texts.push_back(text);
        text[(place + length) / 2] = u':';
        texts.push_back(text);
      }
    }
  }
  for (const std::size_t length : kLongLengths) {
    for (std::size_t place = 0; place < length; place += 5) {
      std::u16string text = Repeated(filler, length);
      text[place] = u'%';
      texts.push_back(text);
    }
  }
  for (const CodecPath path : OfferedCodecPaths()) {
    SCOPED_TRACE(CodecPathName(path));
    for (const std::u16string& text : texts) {
      const std::size_t first = std::min(text.find_first_of(kMarkUnits), text.size());
      if (kMarks.Find(text, path) != first) {
        ADD_FAILURE() << "text of " << text.size() << " units, first mark at " << first;
        return;
      }
    }
  }
}

// The plain path is the yardstick, so only the others are compared with it.
std::vector<CodecPath> VectorPaths() {
  std::vector<CodecPath> paths;
  for (const CodecPath path : OfferedCodecPaths()) {
    if (path != CodecPath::Scalar) paths.push_back(path);
  }
  return paths;
}

INSTANTIATE_TEST_SUITE_P(Offered, TextPathTest, ::testing::ValuesIn(VectorPaths()),
                         [](const ::testing::TestParamInfo<CodecPath>& info) {
                           return std::string(CodecPathName(info.param));
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TextPathTest);

}  // namespace
}  // namespace codec
