#include "ansi_text.h"

#include <algorithm>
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

// ASCII runs take a fast path in both directions wherever the code page maps bytes 0 to 127 to
// U+0000 to U+007F: they are checked and copied a chunk at a time, which the compiler vectorises,
// instead of one table lookup per unit.
constexpr std::size_t kChunk = 16;

// Narrows whole chunks of ASCII units; returns how many units it took.
std::size_t NarrowAscii(const char16_t* in, std::size_t size, std::uint8_t* out) {
  std::size_t i = 0;
  for (; i + kChunk <= size; i += kChunk) {
    char16_t any = 0;
    for (std::size_t k = 0; k < kChunk; ++k)
      any |= in[i + k];
    if (any >= 0x80) break;
    for (std::size_t k = 0; k < kChunk; ++k)
      out[i + k] = static_cast<std::uint8_t>(in[i + k]);
  }
  return i;
}

// Widens whole chunks of ASCII bytes; returns how many bytes it took.
std::size_t WidenAscii(const std::uint8_t* in, std::size_t size, char16_t* out) {
  std::size_t i = 0;
  for (; i + kChunk <= size; i += kChunk) {
    std::uint8_t any = 0;
    for (std::size_t k = 0; k < kChunk; ++k)
      any |= in[i + k];
    if (any >= 0x80) break;
    for (std::size_t k = 0; k < kChunk; ++k)
      out[i + k] = in[i + k];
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
  // Every unit gives one byte, or two in a double-byte code page: write into room for the worst
  // case, then cut to size (the bytes past the end are never touched).
  Bytes bytes;
  bytes.resize(t.pairs.empty() ? text.size() : text.size() * 2);
  std::uint8_t* out = bytes.data();
  std::size_t i = 0;
  while (i < text.size()) {
    if (t.ascii_is_identity) {
      const std::size_t ascii = NarrowAscii(text.data() + i, text.size() - i, out);
      i += ascii;
      out += ascii;
    }
    // Up to the next chunk boundary unit by unit, then try the fast path again.
    for (const std::size_t end = std::min(text.size(), i + kChunk); i < end; ++i) {
      const std::uint16_t code = t.to_bytes[text[i]];
      if (code >= 0x100) *out++ = static_cast<std::uint8_t>(code >> 8);
      *out++ = static_cast<std::uint8_t>(code);
    }
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return bytes;
}

std::u16string CodePage::AnsiBytesToText(std::span<const std::uint8_t> bytes) const {
  const Tables& t = *tables_;
  std::u16string text(bytes.size(), u'\0');
  char16_t* const start = text.data();
  char16_t* out = start;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (t.ascii_is_identity) {
      const std::size_t ascii = WidenAscii(bytes.data() + i, bytes.size() - i, out);
      i += ascii;
      out += ascii;
    }
    for (const std::size_t end = std::min(bytes.size(), i + kChunk); i < end;) {
      const std::uint8_t byte = bytes[i];
      if (!t.is_lead[byte]) {
        *out++ = t.single[byte];
        ++i;
      } else if (i + 1 < bytes.size() && bytes[i + 1] != 0) {
        // A lead byte takes any next byte but 0 as its trail, even where that makes no character.
        *out++ = t.pairs[byte << 8 | bytes[i + 1]];
        i += 2;
      } else {
        // A lead byte at the end or before a 0 stands alone for one default character.
        *out++ = t.default_char;
        ++i;
      }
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
