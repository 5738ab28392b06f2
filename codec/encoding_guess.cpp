#include "encoding_guess.h"

#include <unicode/uchar.h>
#include <unicode/ucsdet.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace codec {
namespace {

// Read off the corpus measurements (README):
//  - the bytes beyond ASCII in the sample for a hint on text that the chosen page reads well;
//  - for text that it misreads, any number does for a Latin page, whose letters come one or two to
//    a word, while a guess at another page needs this many;
//  - how sure the detection must be, and by how much surer than of the chosen page while the
//    chosen page's reading is plausible.
constexpr std::size_t kMinimumBeyondAscii = 40;
constexpr std::size_t kMinimumMisreadOther = 24;
// Zero bytes in the sample for a hint on UTF-16, whose characters below U+0100 have one.
constexpr std::size_t kMinimumZeros = 8;
constexpr int kMinimumConfidence = 35;
constexpr int kMinimumLead = 20;
constexpr std::size_t kSampleLength = 4 * 1024;

struct DetectorName {
  std::string_view name;  // as ICU's detection gives it
  int code_page;          // the Windows code page that reads it
};

// The ISO-8859 sets map onto the Windows pages that hold them, which the detection itself names
// when it sees their extra bytes. Cyrillic and Arabic ISO-8859-5 and -6 place their letters where
// no Windows page does, and are left out, as are the encodings the menu does not offer.
constexpr DetectorName kDetectorNames[] = {
    {"Shift_JIS", 932},     {"GB18030", 936},       {"EUC-KR", 949},        {"Big5", 950},
    {"ISO-8859-1", 1252},   {"ISO-8859-2", 1250},   {"ISO-8859-7", 1253},   {"ISO-8859-8", 1255},
    {"ISO-8859-8-I", 1255}, {"ISO-8859-9", 1254},   {"windows-1250", 1250}, {"windows-1251", 1251},
    {"windows-1252", 1252}, {"windows-1253", 1253}, {"windows-1254", 1254}, {"windows-1255", 1255},
    {"windows-1256", 1256},
};

std::optional<TextEncoding> EncodingNamed(std::string_view name) {
  if (name == "UTF-8") return TextEncoding::Utf8();
  if (name == "UTF-16LE") return TextEncoding::Utf16(std::endian::little);
  if (name == "UTF-16BE") return TextEncoding::Utf16(std::endian::big);
  for (const DetectorName& known : kDetectorNames) {
    if (known.name == name) return TextEncoding::WindowsCodePage(known.code_page);
  }
  return std::nullopt;
}

using Detector = std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)>;

std::size_t BeyondAscii(std::span<const std::uint8_t> bytes) {
  return static_cast<std::size_t>(
      std::count_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b >= 0x80; }));
}

bool IsDoubleByte(const TextEncoding& encoding) {
  const int number = encoding.CodePageNumber();
  return number >= 932 && number <= 950;
}

bool IsSingleByte(const TextEncoding& encoding) {
  return encoding.GetKind() == TextEncoding::Kind::CodePage && !IsDoubleByte(encoding);
}

bool IsLatin(const std::optional<TextEncoding>& encoding) {
  if (!encoding) return false;
  const int number = encoding->CodePageNumber();
  return number == 1250 || number == 1252 || number == 1254 || number == 1257;
}

// The alphabets a single-byte page holds besides Latin; Han, kana and Hangul mix with Latin in
// real words ("X-Window系统") and are not counted.
bool IsAlphabet(UScriptCode script) {
  switch (script) {
    case USCRIPT_LATIN:
    case USCRIPT_GREEK:
    case USCRIPT_CYRILLIC:
    case USCRIPT_HEBREW:
    case USCRIPT_ARABIC:
    case USCRIPT_THAI:
      return true;
    default:
      return false;
  }
}

// Whether a word of the text holds letters of two alphabets, as "fьr" (German "für" read through
// the Cyrillic page) does: what a single-byte page makes of another's letters, and almost never
// real text.
bool HasMixedWord(std::u16string_view text) {
  UScriptCode word_script = USCRIPT_COMMON;
  for (std::size_t i = 0; i < text.size();) {
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    if (!u_isalpha(c)) {
      word_script = USCRIPT_COMMON;
      continue;
    }
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    if (!IsAlphabet(script)) continue;
    if (word_script != USCRIPT_COMMON && script != word_script) return true;
    word_script = script;
  }
  return false;
}

// Whether a single-byte page's reading has letters no real text in it has: words of two alphabets,
// or the Icelandic letters þ ð ý Þ Ð Ý, which the Western page holds where the Turkish one holds
// ş ğ ı Ş Ğ İ, and which the languages written in the Western page otherwise never use.
bool IsImplausible(std::u16string_view text) {
  constexpr std::u16string_view kIcelandic = u"\u00FE\u00F0\u00FD\u00DE\u00D0\u00DD";
  return text.find_first_of(kIcelandic) != std::u16string_view::npos || HasMixedWord(text);
}

// Whether four characters beyond ASCII follow one another: in Latin text they are accented
// letters among plain ones, while double-byte text read through a Latin page gives runs of them
// ("©Î ªÌ¦b¥»¦a").
bool HasRunBeyondAscii(std::u16string_view text) {
  int run = 0;
  for (const char16_t c : text) {
    run = c < 0x80 ? 0 : run + 1;
    if (run == 4) return true;
  }
  return false;
}

bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whether a double-byte page's reading looks like Latin text misread: its characters beyond ASCII
// stand alone inside words of ASCII letters ("Unterst黷zt", "f黵"), as the pairs of an accented
// letter and the letter after it that the page took for one character do. Real text in these
// pages has its characters in runs, or set off by spaces and signs.
bool IsLatinMisread(std::u16string_view text) {
  bool any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] < 0x80) continue;
    any = true;
    const bool after_letter = i > 0 && IsAsciiLetter(text[i - 1]);
    const bool before_letter = i + 1 < text.size() && IsAsciiLetter(text[i + 1]);
    if (!after_letter && !before_letter) return false;
  }
  return any;
}

// Whether every character beyond ASCII is a letter of one of those alphabets or a Latin-1 sign
// (« » ° ©), with no word of two alphabets: what real text in two-byte UTF-8 sequences reads as,
// and double-byte text almost never does ("系统" reads as "ϵͳ", "同" as a combining mark).
bool IsPlainAlphabetText(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    if (c < 0x80 || (c >= 0xA0 && c <= 0xBF)) continue;
    UErrorCode status = U_ZERO_ERROR;
    if (!u_isalpha(c) || !IsAlphabet(uscript_getScript(c, &status))) return false;
  }
  return !HasMixedWord(text);
}

bool IsSpace(std::uint8_t byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// The words of `bytes` that hold a byte beyond ASCII, each followed by a space. A word of ASCII
// alone reads the same in every encoding offered and says nothing of which one it is, while the
// detection's statistics would take a text of mostly English words for a Western one. Spaces are
// never part of a double-byte character, so cutting there keeps every character whole.
Bytes WordsBeyondAscii(std::span<const std::uint8_t> bytes) {
  Bytes words;
  auto start = bytes.begin();
  while (start != bytes.end()) {
    const auto end = std::find_if(start, bytes.end(), IsSpace);
    if (std::any_of(start, end, [](std::uint8_t b) { return b >= 0x80; })) {
      words.insert(words.end(), start, end);
      words.push_back(' ');
    }
    start = end == bytes.end() ? end : end + 1;
  }
  return words;
}

// Whether a single-byte page's reading is implausible, runs of letters beyond ASCII included for
// a Latin page.
bool IsImplausibleIn(const TextEncoding& page, std::u16string_view text) {
  return IsImplausible(text) || (IsLatin(page) && HasRunBeyondAscii(text));
}

// The bytes the hint looks at; `whole` when they are all the decoded bytes.
struct Sample {
  std::span<const std::uint8_t> bytes;
  bool whole;
};

// What a page makes of the sample, and whether that is plainly not what it holds: no text, or
// letters no real text has.
struct Reading {
  std::u16string text;
  bool misread;
};

Reading ReadingIn(const TextEncoding& page, const Sample& sample) {
  Reading reading{page.BytesToText(sample.bytes), false};
  reading.misread =
      !page.ReadsAsText(sample.bytes, sample.whole) ||
      (IsDoubleByte(page) ? IsLatinMisread(reading.text) : IsImplausibleIn(page, reading.text));
  return reading;
}

// Short text in a code page may be well-formed UTF-8 by chance, in two-byte sequences: a UTF-8
// character beyond U+07FF (a lead byte from 0xE0), reading as words of an alphabet, or other
// evidence (`sure`) rules that out.
bool IsSurelyUtf8(std::span<const std::uint8_t> bytes, bool sure) {
  return sure ||
         std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b >= 0xE0; }) ||
         IsPlainAlphabetText(TextEncoding::Utf8().BytesToText(bytes));
}

std::vector<DetectedEncoding> Detect(std::span<const std::uint8_t> bytes);

// Whether `page` reads the sample as other, plausible text than the chosen page's reading, with
// evidence enough for a page other than a Latin one.
bool ReadsBetter(const TextEncoding& page, const Sample& sample, const Reading& chosen,
                 std::size_t beyond) {
  if (!page.ReadsAsText(sample.bytes, sample.whole)) return false;
  const std::u16string text = page.BytesToText(sample.bytes);
  const bool latin = IsLatin(page);
  const bool implausible = IsSingleByte(page) && IsImplausibleIn(page, text);
  return text != chosen.text && !implausible && (latin || beyond >= kMinimumMisreadOther);
}

}  // namespace

std::vector<DetectedEncoding> DetectEncodings(std::span<const std::uint8_t> bytes) {
  UErrorCode status = U_ZERO_ERROR;
  const Detector detector(ucsdet_open(&status), &ucsdet_close);
  ucsdet_setText(detector.get(), reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::int32_t>(bytes.size()), &status);
  std::int32_t count = 0;
  const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
  std::vector<DetectedEncoding> detected;
  for (std::int32_t i = 0; U_SUCCESS(status) && i < count; ++i) {
    const char* name = ucsdet_getName(matches[i], &status);
    const std::int32_t confidence = ucsdet_getConfidence(matches[i], &status);
    if (U_SUCCESS(status)) detected.push_back({EncodingNamed(name), confidence});
  }
  return detected;
}

namespace {

// The detection on the words beyond ASCII. The Latin pages share their letters with ASCII: which
// one it is, the language of the whole text tells better, its words of ASCII alone included.
std::vector<DetectedEncoding> Detect(std::span<const std::uint8_t> bytes) {
  std::vector<DetectedEncoding> detected = DetectEncodings(WordsBeyondAscii(bytes));
  if (!detected.empty() && IsLatin(detected.front().encoding)) {
    std::vector<DetectedEncoding> in_full = DetectEncodings(bytes);
    if (!in_full.empty() && IsLatin(in_full.front().encoding)) return in_full;
  }
  return detected;
}

// Text in UTF-16 shows in its zero bytes rather than in bytes beyond ASCII: the detection judges
// it on the whole sample.
std::optional<TextEncoding> Utf16Hint(const Sample& sample) {
  if (static_cast<std::size_t>(std::count(sample.bytes.begin(), sample.bytes.end(), 0)) <
      kMinimumZeros) {
    return std::nullopt;
  }
  const std::vector<DetectedEncoding> detected = DetectEncodings(sample.bytes);
  if (detected.empty() || detected.front().confidence < kMinimumConfidence) return std::nullopt;
  const std::optional<TextEncoding>& top = detected.front().encoding;
  const bool utf16 = top && (top->GetKind() == TextEncoding::Kind::Utf16LE ||
                             top->GetKind() == TextEncoding::Kind::Utf16BE);
  if (!utf16 || !top->ReadsAsText(sample.bytes, sample.whole)) return std::nullopt;
  return top;
}

}  // namespace

std::optional<TextEncoding> LikelyEncoding(const ByteSample& decoded, bool utf8_beyond_ascii,
                                           const TextEncoding& chosen) {
  if (chosen.GetKind() == TextEncoding::Kind::Utf8) return std::nullopt;
  if (chosen.GetKind() != TextEncoding::Kind::CodePage) {
    if (utf8_beyond_ascii) return TextEncoding::Utf8();
    return std::nullopt;
  }
  // The detection's statistics settle well within 4 KiB, and it costs time in proportion (about
  // 160 ns a byte).
  const Sample sample{std::span(decoded.head).first(std::min(decoded.head.size(), kSampleLength)),
                      decoded.Whole() && decoded.head.size() <= kSampleLength};
  const Reading reading = ReadingIn(chosen, sample);
  const std::size_t beyond = BeyondAscii(sample.bytes);
  if (utf8_beyond_ascii) {
    return IsSurelyUtf8(sample.bytes, reading.misread || beyond >= kMinimumBeyondAscii)
               ? std::optional(TextEncoding::Utf8())
               : std::nullopt;
  }
  if (reading.misread) {
    if (const std::optional<TextEncoding> utf16 = Utf16Hint(sample)) return utf16;
  }
  // Text that the chosen page misreads is as good as certainly not in it, and a few bytes suffice;
  // text that it reads well needs many more for the hint to be sure.
  if (beyond == 0 || (!reading.misread && beyond < kMinimumBeyondAscii)) return std::nullopt;
  const std::vector<DetectedEncoding> detected = Detect(sample.bytes);
  // The chosen page's own score counts only while its reading is plausible.
  int chosen_confidence = 0;
  for (const DetectedEncoding& match : detected) {
    if (!reading.misread && match.encoding == chosen) {
      chosen_confidence = std::max(chosen_confidence, match.confidence);
    }
  }
  for (const DetectedEncoding& match : detected) {
    if (match.confidence < kMinimumConfidence ||
        match.confidence - chosen_confidence < kMinimumLead) {
      break;
    }
    if (match.encoding && *match.encoding != chosen &&
        ReadsBetter(*match.encoding, sample, reading, beyond)) {
      return match.encoding;
    }
    // Beyond the first, only for text that the chosen page plainly misreads.
    if (!reading.misread) break;
  }
  return std::nullopt;
}

}  // namespace codec
