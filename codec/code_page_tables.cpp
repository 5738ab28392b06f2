// Builds a code page's lookup tables from ICU's converters, then applies the few places where
// Windows' own tables differ from ICU's, so that the bytes are exactly those Windows produces.
#include "code_page_tables.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace codec {
namespace {

struct CodePageSource {
  int number;
  const char* icu_name;
  // Lead bytes of a double-byte code page, as Windows recognises them; {0, 0} for none.
  std::uint8_t first_lead;
  std::uint8_t last_lead;
  std::uint8_t second_first_lead;
  std::uint8_t second_last_lead;
};

constexpr CodePageSource kSources[] = {
    {874, "windows-874-2000", 0, 0, 0, 0},       {932, "ibm-943_P15A-2003", 0x81, 0x9F, 0xE0, 0xFC},
    {936, "windows-936-2000", 0x81, 0xFE, 0, 0}, {949, "windows-949-2000", 0x81, 0xFE, 0, 0},
    {950, "windows-950-2000", 0x81, 0xFE, 0, 0}, {1250, "ibm-5346_P100-1998", 0, 0, 0, 0},
    {1251, "ibm-5347_P100-1998", 0, 0, 0, 0},    {1252, "ibm-5348_P100-1997", 0, 0, 0, 0},
    {1253, "ibm-5349_P100-1998", 0, 0, 0, 0},    {1254, "ibm-5350_P100-1998", 0, 0, 0, 0},
    {1255, "ibm-9447_P100-2002", 0, 0, 0, 0},    {1256, "ibm-9448_X100-2005", 0, 0, 0, 0},
    {1257, "ibm-9449_P100-2002", 0, 0, 0, 0},    {1258, "ibm-5354_P100-1998", 0, 0, 0, 0},
};

// A byte (or pair) that Windows maps to a different character than ICU does, in both directions.
struct WindowsMapping {
  int number;
  std::uint16_t bytes;
  char16_t unit;
};

constexpr WindowsMapping kWindowsMappings[] = {
    {932, 0x1A, 0x001A},  {932, 0x1C, 0x001C},  {932, 0x7F, 0x007F},  {932, 0x80, 0x0080},
    {932, 0xA0, 0xF8F0},  {932, 0xFD, 0xF8F1},  {932, 0xFE, 0xF8F2},  {932, 0xFF, 0xF8F3},
    {1253, 0xAA, 0xF8F9}, {1253, 0xD2, 0xF8FA}, {1253, 0xFF, 0xF8FB}, {1255, 0xCA, 0x05BA},
    {1255, 0xD9, 0xF88D}, {1255, 0xDA, 0xF88E}, {1255, 0xDB, 0xF88F}, {1255, 0xDC, 0xF890},
    {1255, 0xDD, 0xF891}, {1255, 0xDE, 0xF892}, {1255, 0xDF, 0xF893}, {1255, 0xFB, 0xF894},
    {1255, 0xFC, 0xF895}, {1255, 0xFF, 0xF896}, {1257, 0xA1, 0xF8FC}, {1257, 0xA5, 0xF8FD},
};

// Characters that ICU maps but Windows can't represent in the code page.
struct WindowsUnmappable {
  int number;
  char16_t unit;
};

constexpr WindowsUnmappable kWindowsUnmappable[] = {{932, 0xF86F}, {1253, 0x00AA}};

constexpr std::uint16_t kQuestionMark = 0x3F;

const CodePageSource& SourceFor(int number) {
  const auto* found =
      std::find_if(std::begin(kSources), std::end(kSources),
                   [number](const CodePageSource& s) { return s.number == number; });
  if (found == std::end(kSources)) {
    throw std::invalid_argument("unsupported ANSI code page " + std::to_string(number));
  }
  return *found;
}

bool IsLead(const CodePageSource& source, unsigned byte) {
  return (source.first_lead != 0 && byte >= source.first_lead && byte <= source.last_lead) ||
         (source.second_first_lead != 0 && byte >= source.second_first_lead &&
          byte <= source.second_last_lead);
}

// Owns an ICU converter that stops at every unmappable character instead of substituting, and
// never uses fallback (best-fit) mappings.
class Converter {
 public:
  explicit Converter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    converter_ = ucnv_open(name, &status);
    if (U_FAILURE(status)) {
      throw std::runtime_error(std::string("ICU converter ") + name + ": " + u_errorName(status));
    }
    ucnv_setFallback(converter_, false);
    ucnv_setFromUCallBack(converter_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    ucnv_setToUCallBack(converter_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  ~Converter() { ucnv_close(converter_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The one or two bytes of a UTF-16 unit, or "?" when the code page has none.
  std::uint16_t FromUnit(char16_t unit) {
    char out[8];
    UErrorCode status = U_ZERO_ERROR;
    const UChar in = unit;
    const int32_t length = ucnv_fromUChars(converter_, out, sizeof out, &in, 1, &status);
    if (U_FAILURE(status) || length < 1 || length > 2) return kQuestionMark;
    const auto first = static_cast<std::uint8_t>(out[0]);
    return length == 1 ? first
                       : static_cast<std::uint16_t>(first << 8 | static_cast<std::uint8_t>(out[1]));
  }

  // The single UTF-16 unit that these bytes stand for, or the fallback when there is none.
  char16_t ToUnit(const std::uint8_t* bytes, int count, char16_t fallback) {
    UChar out[4];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_toUChars(converter_, out, 4, reinterpret_cast<const char*>(bytes), count, &status);
    if (U_FAILURE(status) || length != 1) return fallback;
    return out[0];
  }

 private:
  UConverter* converter_ = nullptr;
};

void FillFromIcu(const CodePageSource& source, CodePage::Tables& t) {
  Converter converter(source.icu_name);
  t.to_bytes.back() = 0;
  for (unsigned unit = 0; unit < 0x10000; ++unit) {
    const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
    t.to_bytes[unit] = surrogate ? kQuestionMark : converter.FromUnit(static_cast<char16_t>(unit));
  }
  for (unsigned byte = 0; byte < 256; ++byte) {
    t.is_lead[byte] = IsLead(source, byte);
    const auto b = static_cast<std::uint8_t>(byte);
    t.single[byte] = t.is_lead[byte] ? t.default_char : converter.ToUnit(&b, 1, t.default_char);
  }
  if (source.first_lead == 0) return;
  t.lead_low[0] = source.first_lead;
  t.lead_high[0] = source.last_lead;
  const bool second = source.second_first_lead != 0;
  t.lead_low[1] = second ? source.second_first_lead : source.first_lead;
  t.lead_high[1] = second ? source.second_last_lead : source.last_lead;
  t.pairs.assign(0x10000 + 1, t.default_char);
  for (unsigned lead = 0; lead < 256; ++lead) {
    if (!t.is_lead[lead]) continue;
    for (unsigned trail = 1; trail < 256; ++trail) {
      const std::uint8_t pair[2] = {static_cast<std::uint8_t>(lead),
                                    static_cast<std::uint8_t>(trail)};
      t.pairs[lead << 8 | trail] = converter.ToUnit(pair, 2, t.default_char);
    }
  }
}

void ApplyWindowsDifferences(int number, CodePage::Tables& t) {
  for (const WindowsMapping& m : kWindowsMappings) {
    if (m.number != number) continue;
    t.to_bytes[m.unit] = m.bytes;
    if (m.bytes < 0x100) {
      t.single[m.bytes] = m.unit;
    } else {
      t.pairs[m.bytes] = m.unit;
    }
  }
  for (const WindowsUnmappable& u : kWindowsUnmappable) {
    if (u.number == number) t.to_bytes[u.unit] = kQuestionMark;
  }
}

bool AsciiIsIdentity(const CodePage::Tables& t) {
  for (unsigned c = 0; c < 0x80; ++c) {
    if (t.to_bytes[c] != c || t.single[c] != c || t.is_lead[c]) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<const CodePage::Tables> BuildCodePageTables(int number) {
  const CodePageSource& source = SourceFor(number);
  auto tables = std::make_unique<CodePage::Tables>();
  // Windows' default character for Shift-JIS is the katakana middle dot; for the others it is "?".
  tables->default_char = number == 932 ? u'\u30FB' : u'?';
  FillFromIcu(source, *tables);
  ApplyWindowsDifferences(number, *tables);
  tables->ascii_is_identity = AsciiIsIdentity(*tables);
  return tables;
}

}  // namespace codec
