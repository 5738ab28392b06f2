#include "ansi_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

#include "ascii_runs.h"
#include "code_page_tables.h"
#include "simd/text_kernels.h"

namespace codec {
namespace {

struct LanguageCodePage {
  std::string_view language;
  int number;
};

// Windows' ANSI code page for each language whose page is not 1252. Chinese is decided by
// territory as well (see CodePageForLocale).
constexpr LanguageCodePage kLanguageCodePages[] = {
    {"th", 874},  {"ja", 932},  {"ko", 949},  {"cs", 1250}, {"hu", 1250}, {"pl", 1250},
    {"ro", 1250}, {"sk", 1250}, {"sl", 1250}, {"hr", 1250}, {"sq", 1250}, {"bs", 1250},
    {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251}, {"sr", 1251},
    {"kk", 1251}, {"ky", 1251}, {"tt", 1251}, {"mn", 1251}, {"el", 1253}, {"tr", 1254},
    {"az", 1254}, {"uz", 1254}, {"he", 1255}, {"ar", 1256}, {"fa", 1256}, {"ur", 1256},
    {"ps", 1256}, {"et", 1257}, {"lv", 1257}, {"lt", 1257}, {"vi", 1258},
};

constexpr int kWesternCodePage = 1252;

simd::DoubleBytePage PageOf(const CodePage::Tables& t) {
  return {t.to_bytes.data(),
          t.pairs.data(),
          {t.lead_low[0], t.lead_low[1]},
          {t.lead_high[0], t.lead_high[1]}};
}

// Converts bytes from `i` on into `out`, which has room for `room` units, until the bytes run out
// or fewer than kChunk places are left; returns how many units it wrote and advances `i`. With
// `more_to_come` it stops before a lead byte at the very end, which the next bytes may complete.
std::size_t ConvertBytes(const CodePage::Tables& t, const simd::TextKernels& kernels,
                         std::span<const std::uint8_t> bytes, std::size_t& i, char16_t* out,
                         std::size_t room, bool more_to_come) {
  char16_t* o = out;
  char16_t* const last = out + room - kChunk;
  while (i < bytes.size() && o <= last) {
    const std::uint8_t byte = bytes[i];
    const std::size_t room_left = static_cast<std::size_t>(last - o) + kChunk;
    if (byte < 0x80 && t.ascii_is_identity) {
      // As much of the ASCII run as the kernel takes, up to the room left.
      const std::size_t ascii =
          kernels.widen_ascii(bytes.data() + i, std::min(bytes.size() - i, room_left), o);
      const std::size_t taken = ascii == 0 ? 1 : ascii;
      if (ascii == 0) *o = byte;
      i += taken;
      o += taken;
    } else if (!t.is_lead[byte]) {
      *o++ = t.single[byte];
      ++i;
    } else if (i + 1 < bytes.size() && bytes[i + 1] != 0) {
      // A lead byte takes any next byte but 0 as its trail, even where that makes no character.
      // Chinese, Japanese and Korean text is mostly such pairs: a run of them to the kernel.
      const std::size_t run = kernels.decode_pairs(
          bytes.data() + i, std::min(bytes.size() - i, 2 * room_left), PageOf(t), o);
      if (run != 0) {
        i += run;
        o += run / 2;
        continue;
      }
      *o++ = t.pairs[byte << 8 | bytes[i + 1]];
      i += 2;
    } else if (i + 1 == bytes.size() && more_to_come) {
      break;
    } else {
      // A lead byte at the end or before a 0 stands alone for one default character.
      *o++ = t.default_char;
      ++i;
    }
  }
  return static_cast<std::size_t>(o - out);
}

}  // namespace

CodePage::CodePage(std::unique_ptr<const Tables> tables) : tables_(std::move(tables)) {}

CodePage::~CodePage() = default;

const CodePage& CodePage::Get(int number) {
  // Building a code page's tables walks ICU's converter over every unit and pair, so each page is
  // built once and kept; the tables never change afterwards.
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<const CodePage>> built;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& slot = built[number];
  if (!slot) slot = std::make_unique<const CodePage>(BuildCodePageTables(number));
  return *slot;
}

int CodePage::SystemNumber() {
  static const int number = CodePageForLocale(ProcessLocaleName());
  return number;
}

const CodePage& CodePage::System() {
  static const CodePage& system = Get(SystemNumber());
  return system;
}

Bytes CodePage::TextToAnsiBytes(std::u16string_view text) const {
  return TextToAnsiBytes(text, ActiveCodecPath());
}

std::u16string CodePage::AnsiBytesToText(std::span<const std::uint8_t> bytes) const {
  return AnsiBytesToText(bytes, ActiveCodecPath());
}

Bytes CodePage::TextToAnsiBytes(std::u16string_view text, CodecPath path) const {
  // Written into room for the worst case, then cut to size (the bytes past the end are never
  // touched).
  Bytes bytes;
  bytes.resize(text.size() * MaxBytesPerUnit());
  bytes.resize(WriteAnsiBytes(text, bytes.data(), path));
  return bytes;
}

std::u16string CodePage::AnsiBytesToText(std::span<const std::uint8_t> bytes,
                                         CodecPath path) const {
  std::u16string text;
  text.reserve(bytes.size());
  AppendAnsiText(bytes, text, false, path);
  return text;
}

std::size_t CodePage::MaxBytesPerUnit() const {
  return tables_->pairs.empty() ? 1 : 2;
}

std::size_t CodePage::WriteAnsiBytes(std::u16string_view text, std::uint8_t* const out,
                                     CodecPath path) const {
  const Tables& t = *tables_;
  const simd::TextKernels& kernels = simd::TextKernelsFor(path);
  const bool double_byte = !t.pairs.empty();
  std::uint8_t* o = out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (t.ascii_is_identity) {
      const std::size_t ascii = kernels.narrow_ascii(text.data() + i, text.size() - i, o);
      i += ascii;
      o += ascii;
    }
    if (double_byte) {
      const std::size_t pairs =
          kernels.encode_pairs(text.data() + i, text.size() - i, PageOf(t), o);
      i += pairs;
      o += 2 * pairs;
    }
    // Up to the next chunk boundary unit by unit, then try the kernels again.
    for (const std::size_t end = std::min(text.size(), i + kChunk); i < end; ++i) {
      const std::uint16_t code = t.to_bytes[text[i]];
      if (code >= 0x100) *o++ = static_cast<std::uint8_t>(code >> 8);
      *o++ = static_cast<std::uint8_t>(code);
    }
  }
  return static_cast<std::size_t>(o - out);
}

std::size_t CodePage::AppendAnsiText(std::span<const std::uint8_t> bytes, std::u16string& text,
                                     bool more_to_come, CodecPath path) const {
  // Converted a piece at a time through a small buffer and appended: the string then only ever
  // touches the memory that its text fills, where sizing it first would zero-fill every unit once
  // more (and, for double-byte text, room that is never used).
  const simd::TextKernels& kernels = simd::TextKernelsFor(path);
  std::array<char16_t, 1024> piece;
  std::size_t i = 0;
  for (;;) {
    const std::size_t before = i;
    const std::size_t units =
        ConvertBytes(*tables_, kernels, bytes, i, piece.data(), piece.size(), more_to_come);
    text.append(piece.data(), units);
    // Done when the bytes run out, or all but a held lead byte.
    if (i == bytes.size() || (units == 0 && i == before)) return i;
  }
}

int CodePageForLocale(std::string_view locale) {
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
  if (language == "zh") {
    const std::size_t underscore = locale.find('_');
    const std::string_view territory =
        underscore == std::string_view::npos
            ? std::string_view()
            : locale.substr(underscore + 1,
                            locale.find_first_of(".@", underscore) - underscore - 1);
    const bool traditional = territory == "TW" || territory == "HK" || territory == "MO";
    return traditional ? 950 : 936;
  }
  for (const LanguageCodePage& entry : kLanguageCodePages) {
    if (entry.language == language) return entry.number;
  }
  return kWesternCodePage;
}

std::string ProcessLocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

Bytes TextToAnsiBytes(std::u16string_view text) {
  return CodePage::System().TextToAnsiBytes(text);
}

std::u16string AnsiBytesToText(std::span<const std::uint8_t> bytes) {
  return CodePage::System().AnsiBytesToText(bytes);
}

}  // namespace codec
