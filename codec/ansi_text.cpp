#include "ansi_text.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>

#include "code_page_tables.h"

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

// Appends the text of a code page whose bytes 0 to 127 are ASCII, one unit per byte, up to the
// first byte that needs the tables. Returns how many bytes it took.
std::size_t WidenAscii(std::span<const std::uint8_t> bytes, char16_t* out) {
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] < 0x80) {
    out[i] = bytes[i];
    ++i;
  }
  return i;
}

}  // namespace

CodePage::CodePage(int number, std::unique_ptr<const Tables> tables)
    : number_(number), default_char_(tables->default_char), tables_(std::move(tables)) {}

CodePage::~CodePage() = default;

const CodePage& CodePage::Get(int number) {
  // Building a code page's tables walks ICU's converter over every unit and pair, so each page is
  // built once and kept; the tables never change afterwards.
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<const CodePage>> built;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& slot = built[number];
  if (!slot) slot = std::make_unique<const CodePage>(number, BuildCodePageTables(number));
  return *slot;
}

const CodePage& CodePage::System() {
  static const CodePage& system = Get(CodePageForLocale(ProcessLocaleName()));
  return system;
}

Bytes CodePage::TextToAnsiBytes(std::u16string_view text) const {
  const Tables& t = *tables_;
  Bytes bytes;
  if (t.pairs.empty()) {
    bytes.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(t.to_bytes[text[i]]);
    }
    return bytes;
  }
  // Every unit gives one or two bytes; write into room for the worst case, then cut to size.
  bytes.resize(text.size() * 2);
  std::uint8_t* out = bytes.data();
  for (const char16_t unit : text) {
    const std::uint16_t code = t.to_bytes[unit];
    if (code >= 0x100) *out++ = static_cast<std::uint8_t>(code >> 8);
    *out++ = static_cast<std::uint8_t>(code);
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return bytes;
}

std::u16string CodePage::AnsiBytesToText(std::span<const std::uint8_t> bytes) const {
  const Tables& t = *tables_;
  std::u16string text(bytes.size(), u'\0');
  char16_t* out = text.data();
  std::size_t i = 0;
  if (t.pairs.empty()) {
    for (; i < bytes.size(); ++i) out[i] = t.single[bytes[i]];
    return text;
  }
  // A lead byte takes the next byte as its trail whatever it is, unless that byte is 0 or missing:
  // then the lead byte alone stands for one default character.
  char16_t* const start = out;
  while (i < bytes.size()) {
    if (t.ascii_is_identity) {
      const std::size_t ascii = WidenAscii(bytes.subspan(i), out);
      i += ascii;
      out += ascii;
      if (i == bytes.size()) break;
    }
    const std::uint8_t byte = bytes[i];
    if (!t.is_lead[byte]) {
      *out++ = t.single[byte];
      ++i;
    } else if (i + 1 < bytes.size() && bytes[i + 1] != 0) {
      *out++ = t.pairs[byte << 8 | bytes[i + 1]];
      i += 2;
    } else {
      *out++ = t.default_char;
      ++i;
    }
  }
  text.resize(static_cast<std::size_t>(out - start));
  return text;
}

int CodePageForLocale(std::string_view locale) {
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
  if (language == "zh") {
    const std::size_t underscore = locale.find('_');
    const std::string_view territory =
        underscore == std::string_view::npos
            ? std::string_view()
            : locale.substr(underscore + 1, locale.find_first_of(".@", underscore) - underscore - 1);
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
