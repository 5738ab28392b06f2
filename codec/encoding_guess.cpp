#include "encoding_guess.h"

#include <unicode/uchar.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "text_plausibility.h"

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
// How sure the detection must be of 1251 when the page's reading is Cyrillic prose: on a few
// sentences its statistics, drawn from Russian, often score 1251 text well below
// kMinimumConfidence, and Ukrainian or Bulgarian text at any length.
constexpr int kMinimumCyrillicConfidence = 15;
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

// Russian in 1251, in KOI8-R and in ISO-8859-5 (the Cyrillic encodings the detection knows) differ
// only in where each letter is, and on a few sentences of 1251 the detection now and then ranks
// one of the others first. The menu offers 1251 alone, and what settles whether the bytes are in
// it is its reading (IsCyrillicProse). A name of one of the others counts only when the detection
// is as sure of it as BetterReading asks: Hebrew, whose letters read through 1251 as Cyrillic
// ones, draws lower scores for KOI8-R.
constexpr int kCyrillicPage = 1251;
constexpr std::string_view kOtherCyrillicNames[] = {"KOI8-R", "ISO-8859-5"};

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

// What ICU's charset detection makes of some bytes: the encodings it finds them possible in, most
// likely first, each with how sure it is of it (0 to 100). An encoding the program does not offer
// is there without a name.
struct DetectedEncoding {
  std::optional<TextEncoding> encoding;
  int confidence = 0;
  bool other_cyrillic = false;  // one of kOtherCyrillicNames
};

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
    if (U_SUCCESS(status)) {
      const bool other_cyrillic =
          std::find(std::begin(kOtherCyrillicNames), std::end(kOtherCyrillicNames), name) !=
          std::end(kOtherCyrillicNames);
      detected.push_back({EncodingNamed(name), confidence, other_cyrillic});
    }
  }
  return detected;
}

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

// Whether a single-byte page's reading is implausible, runs of letters beyond ASCII included for
// a Latin page.
bool IsImplausibleIn(const TextEncoding& page, std::u16string_view text) {
  return IsImplausible(text) || (IsLatin(page) && HasRunBeyondAscii(text));
}

// The vowels of the languages written in 1251, a third or more of the letters of their prose.
// Hebrew and Greek read through 1251 as Cyrillic letters too, but with a fifth of them vowels.
constexpr std::u16string_view kCyrillicVowels = u"аеёиоуыэюяіїє";
constexpr std::size_t kNone = std::u16string_view::npos;

// A word of a reading: letters, and the signs beyond ASCII that cling to them; ASCII signs and
// spaces part words.
bool IsWordCharacter(char16_t c) {
  return u_isalpha(c) || (c >= 0x80 && !u_isUWhiteSpace(c));
}

// The letters of one word with a character beyond ASCII, when it is prose in the Cyrillic
// alphabet: signs only at its ends (quotes, an ellipsis) and, within them, ASCII letters alone
// or Cyrillic letters alone in lower case, capitalised or in capitals.
struct WordCase {
  int upper = 0;
  int lower = 0;
  int vowels = 0;
};
std::optional<WordCase> CyrillicWordCase(std::u16string_view word) {
  const auto letter = [](char16_t c) { return u_isalpha(c) != 0; };
  const auto first = std::find_if(word.begin(), word.end(), letter);
  const auto last = std::find_if(word.rbegin(), word.rend(), letter).base();
  WordCase counts;
  // Signs alone ("—"), or quotes around a word of ASCII: they say nothing of the alphabet.
  if (first == word.end() || std::all_of(first, last, [](char16_t c) { return c < 0x80; })) {
    return counts;
  }
  for (auto c = first; c < last; ++c) {
    if (*c < 0x0400 || *c > 0x04FF) return std::nullopt;
    counts.upper += u_isupper(*c);
    counts.lower += u_islower(*c);
    counts.vowels += kCyrillicVowels.find(static_cast<char16_t>(u_tolower(*c))) != kNone;
  }
  const bool capitalised = counts.upper == 1 && u_isupper(*first);
  if (counts.upper != 0 && counts.lower != 0 && !capitalised) return std::nullopt;
  return counts;
}

// Whether a reading is prose in the Cyrillic alphabet: every word with a character beyond ASCII
// is Cyrillic (CyrillicWordCase), most letters are in lower case and a third are vowels. Russian
// in KOI8-R reads in 1251 as scrambled words in capitals, in ISO-8859-5 or IBM866 as words whose
// case changes or that signs break inside them; double-byte text reads as words of mixed case
// among signs, and Hebrew and Greek as words short of vowels.
bool IsCyrillicProse(std::u16string_view text) {
  WordCase total;
  for (std::size_t start = 0; start < text.size();) {
    if (!IsWordCharacter(text[start])) {
      ++start;
      continue;
    }
    std::size_t end = start;
    bool beyond = false;
    for (; end < text.size() && IsWordCharacter(text[end]); ++end) {
      beyond = beyond || text[end] >= 0x80;
    }
    const std::u16string_view word = text.substr(start, end - start);
    start = end;
    if (!beyond) continue;
    const std::optional<WordCase> counts = CyrillicWordCase(word);
    if (!counts) return false;
    total.upper += counts->upper;
    total.lower += counts->lower;
    total.vowels += counts->vowels;
  }
  return total.lower > 2 * total.upper && 3 * total.vowels >= total.upper + total.lower;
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

// How sure the detection is of the chosen page, which counts only while its reading is plausible.
int ChosenConfidence(const std::vector<DetectedEncoding>& detected, const TextEncoding& chosen,
                     const Reading& reading) {
  int confidence = 0;
  for (const DetectedEncoding& match : detected) {
    if (!reading.misread && match.encoding == chosen) {
      confidence = std::max(confidence, match.confidence);
    }
  }
  return confidence;
}

// The page the detection ranks first, when it is sure enough of it and it reads the sample better
// than the chosen page; after it, for text the chosen page plainly misreads, the next ones.
std::optional<TextEncoding> BetterReading(const std::vector<DetectedEncoding>& detected,
                                          const TextEncoding& chosen, const Sample& sample,
                                          const Reading& reading, std::size_t beyond) {
  const int chosen_confidence = ChosenConfidence(detected, chosen, reading);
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

// How sure the detection must be of the encoding it ranks first for a hint on the Cyrillic page;
// nothing when that is no Cyrillic encoding.
std::optional<int> CyrillicMinimum(const DetectedEncoding& top) {
  if (top.other_cyrillic) return kMinimumConfidence;
  if (top.encoding == TextEncoding::WindowsCodePage(kCyrillicPage)) {
    return kMinimumCyrillicConfidence;
  }
  return std::nullopt;
}

// The Cyrillic page when the detection ranks a Cyrillic encoding first, on less evidence than
// BetterReading asks, and the page's reading is Cyrillic prose (see kOtherCyrillicNames).
std::optional<TextEncoding> CyrillicReading(const std::vector<DetectedEncoding>& detected,
                                            const TextEncoding& chosen, const Sample& sample,
                                            const Reading& reading, std::size_t beyond) {
  const TextEncoding page = TextEncoding::WindowsCodePage(kCyrillicPage);
  if (detected.empty() || chosen == page || beyond < kMinimumMisreadOther) return std::nullopt;
  const DetectedEncoding& top = detected.front();
  const std::optional<int> minimum = CyrillicMinimum(top);
  if (!minimum || top.confidence < *minimum ||
      top.confidence <= ChosenConfidence(detected, chosen, reading) ||
      !page.ReadsAsText(sample.bytes, sample.whole)) {
    return std::nullopt;
  }
  const std::u16string text = page.BytesToText(sample.bytes);
  if (text == reading.text || !IsCyrillicProse(text)) return std::nullopt;
  return page;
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
  if (std::optional<TextEncoding> better =
          BetterReading(detected, chosen, sample, reading, beyond)) {
    return better;
  }
  return CyrillicReading(detected, chosen, sample, reading, beyond);
}

}  // namespace codec
