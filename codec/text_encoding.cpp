#include "text_encoding.h"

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

}  // namespace codec
