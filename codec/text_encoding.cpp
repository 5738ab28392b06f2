#include "text_encoding.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>

#include "ascii_runs.h"

namespace codec {
namespace {

constexpr UChar32 kReplacementCharacter = 0xFFFD;
// Text beyond ASCII goes through ICU this many units or bytes at a time, so that ASCII runs
// between such pieces take the fast path again.
constexpr std::size_t kPiece = 512;

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsContinuationByte(std::uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

void CheckIcu(UErrorCode status) {
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
}

// ICU takes lengths as int32_t; longer texts can't be held in the memos anyway.
int32_t IcuLength(std::size_t length) {
  if (length > static_cast<std::size_t>(INT32_MAX)) throw std::bad_alloc();
  return static_cast<int32_t>(length);
}

// Where a piece of UTF-8 that should end near `end` may end: never inside a sequence, so that
// ICU finds the same ill-formed subsequences in pieces as in the whole. Before a byte that is not
// a continuation byte is always such a place; so is a continuation byte with three continuation
// bytes before it, as no sequence has more.
std::size_t Utf8PieceEnd(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end) {
  if (end >= bytes.size()) return bytes.size();
  std::size_t cut = end;
  for (int step = 0; step < 3 && IsContinuationByte(bytes[cut]) && cut > begin + 1; ++step) --cut;
  return IsContinuationByte(bytes[cut]) ? end : cut;
}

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

// The length of the well-formed UTF-8 sequence that starts at `i`, or 0 (Unicode table 3-7).
std::size_t Utf8SequenceLength(std::span<const std::uint8_t> bytes, std::size_t i) {
  const std::uint8_t lead = bytes[i];
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (i + length > bytes.size() || bytes[i + 1] < low || bytes[i + 1] > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!IsContinuationByte(bytes[i + k])) return 0;
  }
  return length;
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
  return kind_ == Kind::CodePage ? code_page_->TextToAnsiBytes(text) : TextToUtf8(text);
}

std::u16string TextEncoding::Base64BytesToText(std::span<const std::uint8_t> bytes) const {
  return kind_ == Kind::CodePage ? code_page_->AnsiBytesToText(bytes) : Utf8ToText(bytes);
}

Bytes TextToUtf8(std::u16string_view text) {
  // At most three bytes a unit (a surrogate pair, two units, gives four).
  Bytes bytes;
  bytes.resize(text.size() * 3);
  std::uint8_t* out = bytes.data();
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t ascii = NarrowAscii(text.data() + i, text.size() - i, out);
    i += ascii;
    out += ascii;
    if (i == text.size()) break;
    std::size_t end = std::min(text.size(), i + kPiece);
    // Never end right after a high surrogate, which may pair with the unit after it.
    while (end < text.size() && IsHighSurrogate(text[end - 1])) ++end;
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(reinterpret_cast<char*>(out), IcuLength(bytes.data() + bytes.size() - out),
                       &written, text.data() + i, IcuLength(end - i), kReplacementCharacter,
                       nullptr, &status);
    CheckIcu(status);
    out += written;
    i = end;
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return bytes;
}

std::u16string Utf8ToText(std::span<const std::uint8_t> bytes) {
  // Through a small buffer and appended, as AnsiBytesToText does, so that the text only touches
  // the memory it fills. Every byte gives at most one unit.
  std::u16string text;
  text.reserve(bytes.size());
  std::array<char16_t, kPiece> piece;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t ascii =
        WidenAscii(bytes.data() + i, std::min(bytes.size() - i, piece.size()), piece.data());
    if (ascii > 0) {
      text.append(piece.data(), ascii);
      i += ascii;
      continue;
    }
    const std::size_t end = Utf8PieceEnd(bytes, i, std::min(bytes.size(), i + kPiece));
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(piece.data(), IcuLength(piece.size()), &written,
                         reinterpret_cast<const char*>(bytes.data() + i), IcuLength(end - i),
                         kReplacementCharacter, nullptr, &status);
    // Filling the buffer exactly leaves no room for a terminating zero, which is not wanted.
    if (status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
    CheckIcu(status);
    text.append(piece.data(), static_cast<std::size_t>(written));
    i = end;
  }
  return text;
}

bool IsUtf8BeyondAscii(std::span<const std::uint8_t> bytes) {
  bool beyond_ascii = false;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (i + 8 <= bytes.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, sizeof word);
      if ((word & kByteHighBits) == 0) {
        i += 8;
        continue;
      }
    }
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(bytes, i);
    if (length == 0) return false;
    beyond_ascii = true;
    i += length;
  }
  return beyond_ascii;
}

}  // namespace codec
