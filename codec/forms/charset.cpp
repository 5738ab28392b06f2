#include "forms/charset.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace codec::forms {
namespace {

// The longest name ICU takes, without its terminating zero.
constexpr std::size_t kMaxNameLength = UCNV_MAX_CONVERTER_NAME_LENGTH - 1;

// The names that are read as another charset.
//  - Mail software has long labelled GBK text "gb2312", and GB2312 proper lacks characters that
//    are common in names (镕, 喆, 堃): read strictly, such a mail shows U+FFFD where the sender saw
//    the character. GB18030 is a superset of both that reads every two-byte GBK sequence as GBK
//    does, so the wider reading loses nothing on text that really is GB2312.
//  - ASCII text labelled "us-ascii" reads the same as UTF-8, and bytes beyond ASCII under that
//    label (which the label forbids) are UTF-8 far more often than anything else.
constexpr std::pair<std::string_view, const char*> kReadAs[] = {
    {"gb2312", "gb18030"}, {"gbk", "gb18030"},    {"x-gbk", "gb18030"},
    {"cp936", "gb18030"},  {"us-ascii", "utf-8"}, {"ascii", "utf-8"},
};

// Charset names are letters, digits and a few marks (RFC 2978); anything else, in particular
// the comma after which ICU reads converter options ("ISO_2022,locale=ja"), is no name.
bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == ':' || c == '+';
}

// The converter for `charset`, or none when it names no charset ICU knows.
UConverter* OpenConverter(std::string_view charset) {
  if (charset.empty() || charset.size() > kMaxNameLength ||
      !std::all_of(charset.begin(), charset.end(), IsNameCharacter)) {
    return nullptr;
  }
  std::array<char, kMaxNameLength + 1> name{};
  std::transform(charset.begin(), charset.end(), name.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  const char* icu_name = name.data();
  for (const auto& [label, read_as] : kReadAs) {
    if (label == icu_name) icu_name = read_as;
  }
  UErrorCode status = U_ZERO_ERROR;
  UConverter* const converter = ucnv_open(icu_name, &status);
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  if (U_FAILURE(status)) {
    ucnv_close(converter);
    return nullptr;
  }
  return converter;
}

// ICU's own substitute writes U+001A, not U+FFFD, for a single bad byte in a converter whose
// substitution character is one byte (most code pages); the replacement character is what a
// reader expects and what the rest of the codec writes.
void WriteReplacementCharacter(const void* /*context*/, UConverterToUnicodeArgs* args,
                               const char* /*code_units*/, int32_t /*length*/,
                               UConverterCallbackReason reason, UErrorCode* status) {
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  *status = U_ZERO_ERROR;
  static constexpr UChar kReplacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

void Check(UErrorCode status) {
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  if (U_FAILURE(status)) {
    throw std::runtime_error(std::string("ICU charset conversion: ") + u_errorName(status));
  }
}

std::u16string Convert(UConverter* converter, std::span<const std::uint8_t> bytes) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU refuses a single call on more than a gigabyte, so the bytes go in slices. A byte gives at
  // most one unit in almost every charset; the text grows when one gives more.
  constexpr std::ptrdiff_t kSlice = 1 << 20;
  std::u16string text(std::max<std::size_t>(bytes.size(), 16), u'\0');
  std::size_t written = 0;
  const char* source = reinterpret_cast<const char*>(bytes.data());
  const char* const source_end = source + bytes.size();
  for (;;) {
    const char* const slice_end = source + std::min(kSlice, source_end - source);
    const bool last = slice_end == source_end;
    UChar* target = text.data() + written;
    UChar* const target_end = target + std::min<std::size_t>(text.size() - written, 2 * kSlice);
    status = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, target_end, &source, slice_end, nullptr, last, &status);
    written = static_cast<std::size_t>(target - text.data());
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      if (written == text.size()) text.resize(text.size() * 2);
      continue;
    }
    Check(status);
    if (last) break;
  }
  text.resize(written);
  return text;
}

}  // namespace

void CharsetReader::Closer::operator()(UConverter* converter) const {
  ucnv_close(converter);
}

std::optional<CharsetReader> CharsetReader::Open(std::string_view charset) {
  CharsetReader reader(OpenConverter(charset));
  if (!reader.converter_) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(reader.converter_.get(), WriteReplacementCharacter, nullptr, nullptr, nullptr,
                      &status);
  Check(status);
  return reader;
}

std::u16string CharsetReader::ToText(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};  // ICU takes no null source
  // A conversion cut short by an exception leaves state that the next must not inherit.
  ucnv_resetToUnicode(converter_.get());
  return Convert(converter_.get(), bytes);
}

std::optional<std::u16string> CharsetToText(std::span<const std::uint8_t> bytes,
                                            std::string_view charset) {
  std::optional<CharsetReader> reader = CharsetReader::Open(charset);
  if (!reader) return std::nullopt;
  return reader->ToText(bytes);
}

bool IsKnownCharset(std::string_view charset) {
  UConverter* const converter = OpenConverter(charset);
  ucnv_close(converter);
  return converter != nullptr;
}

}  // namespace codec::forms
