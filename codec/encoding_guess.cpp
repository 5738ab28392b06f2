#include "encoding_guess.h"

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
    if (U_SUCCESS(status)) detected.push_back({EncodingNamed(name), confidence});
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

// The page the detection ranks first, when it is sure enough of it and it reads the sample better
// than the chosen page; after it, for text the chosen page plainly misreads, the next ones.
std::optional<TextEncoding> BetterReading(const std::vector<DetectedEncoding>& detected,
                                          const TextEncoding& chosen, const Sample& sample,
                                          const Reading& reading, std::size_t beyond) {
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
  return BetterReading(Detect(sample.bytes), chosen, sample, reading, beyond);
}

}  // namespace codec
