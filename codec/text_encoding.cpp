#include "text_encoding.h"

#include <algorithm>
#include <utility>

#include "utf8.h"

namespace codec {
namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

Bytes TextToUtf16(std::u16string_view text, bool big_endian) {
  Bytes bytes;
  bytes.resize(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto high = static_cast<std::uint8_t>(text[i] >> 8);
    const auto low = static_cast<std::uint8_t>(text[i]);
    bytes[2 * i] = big_endian ? high : low;
    bytes[2 * i + 1] = big_endian ? low : high;
  }
  return bytes;
}

std::u16string Utf16ToText(std::span<const std::uint8_t> bytes, bool big_endian) {
  std::u16string text(bytes.size() / 2 + bytes.size() % 2, u'\0');
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const std::uint8_t first = bytes[i];
    const std::uint8_t second = bytes[i + 1];
    text[i / 2] = static_cast<char16_t>(big_endian ? first << 8 | second : second << 8 | first);
  }
  // Half a unit is not a character.
  if (bytes.size() % 2 != 0) text.back() = kReplacementCharacter;
  return text;
}

bool IsControlCharacter(char16_t c) {
  const bool text_control = c >= u'\t' && c <= u'\r';  // tab, LF, VT, FF, CR
  return (c < 0x20 && !text_control) || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

TextEncoding TextEncoding::System() {
  return TextEncoding(Kind::CodePage, &CodePage::System(), CodePage::SystemNumber());
}

TextEncoding TextEncoding::WindowsCodePage(int number) {
  return TextEncoding(Kind::CodePage, &CodePage::Get(number), number);
}

Bytes TextEncoding::TextToBytes(std::u16string_view text) const {
  switch (kind_) {
    case Kind::CodePage:
      return code_page_->TextToAnsiBytes(text);
    case Kind::Utf8:
      return TextToUtf8(text);
    case Kind::Utf16LE:
    case Kind::Utf16BE:
      return TextToUtf16(text, kind_ == Kind::Utf16BE);
  }
  return {};
}

std::u16string TextEncoding::BytesToText(std::span<const std::uint8_t> bytes) const {
  switch (kind_) {
    case Kind::CodePage:
      return code_page_->AnsiBytesToText(bytes);
    case Kind::Utf8:
      return Utf8ToText(bytes);
    case Kind::Utf16LE:
    case Kind::Utf16BE:
      return Utf16ToText(bytes, kind_ == Kind::Utf16BE);
  }
  return {};
}

Bytes TextEncoding::Base64TextToBytes(std::u16string_view text) const {
  if (kind_ == Kind::CodePage) return code_page_->TextToAnsiBytes(text);
  Bytes bytes;
  bytes.resize(text.size());
  NarrowBase64Text(text, bytes.data());
  return bytes;
}

std::u16string TextEncoding::Base64BytesToText(std::span<const std::uint8_t> bytes) const {
  // The encoder writes ASCII only, which UTF-8 reads one for one.
  return kind_ == Kind::CodePage ? code_page_->AnsiBytesToText(bytes) : Utf8ToText(bytes);
}

bool TextEncoding::ReadsAsText(std::span<const std::uint8_t> bytes, bool whole) const {
  // Bytes that are not part of a character are read as a replacement character, which writes
  // back as other bytes: so the bytes read as characters exactly when the text they give writes
  // back as the same bytes. A sequence cut short may end inside a character, whose bytes are left
  // out of the comparison (no character takes more than four).
  const std::u16string text = BytesToText(bytes);
  const Bytes again = TextToBytes(text);
  const std::size_t compared =
      whole ? bytes.size() : bytes.size() - std::min<std::size_t>(bytes.size(), 4);
  if (again.size() < compared ||
      !std::equal(bytes.begin(), bytes.begin() + compared, again.begin())) {
    return false;
  }
  return std::none_of(text.begin(), text.end(), IsControlCharacter);
}

std::optional<TextEncoding> TextEncoding::ForCharset(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  if (lower == "utf-8" || lower == "utf8") return Utf8();
  if (lower == "utf-16le") return Utf16(std::endian::little);
  if (lower == "utf-16be") return Utf16(std::endian::big);
  // GB2312 is the name mail and web pages give GBK text: GBK reads every GB2312 sequence alike.
  static constexpr std::pair<std::string_view, int> kNames[] = {
      {"gbk", 936},         {"gb2312", 936},    {"x-gbk", 936},
      {"big5", 950},        {"shift_jis", 932}, {"sjis", 932},
      {"windows-31j", 932}, {"euc-kr", 949},    {"ks_c_5601-1987", 949},
      {"tis-620", 874},
  };
  for (const auto& [known, number] : kNames) {
    if (lower == known) return WindowsCodePage(number);
  }
  for (const std::string_view prefix : {"windows-", "cp"}) {
    if (!lower.starts_with(prefix)) continue;
    const std::string digits = lower.substr(prefix.size());
    if (digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    // The pages CodePage::Get knows.
    const int number = std::stoi(digits);
    const bool known = number == 874 || number == 932 || number == 936 || number == 949 ||
                       number == 950 || (number >= 1250 && number <= 1258);
    return known ? std::optional(WindowsCodePage(number)) : std::nullopt;
  }
  return std::nullopt;
}

std::string TextEncoding::CharsetName() const {
  switch (kind_) {
    case Kind::Utf8:
      return "utf-8";
    case Kind::Utf16LE:
      return "utf-16le";
    case Kind::Utf16BE:
      return "utf-16be";
    case Kind::CodePage:
      break;
  }
  // The IANA names of the double-byte code pages; the others are known by their Windows names.
  switch (code_page_number_) {
    case 932:
      return "shift_jis";
    case 936:
      return "gbk";
    case 949:
      return "euc-kr";
    case 950:
      return "big5";
    default:
      return "windows-" + std::to_string(code_page_number_);
  }
}

}  // namespace codec
