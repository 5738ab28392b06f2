// The text encodings the Base64 text can carry: a Windows ANSI code page (the system's by
// default, as the program has always done), UTF-8, or UTF-16 in either byte order.
//  - A code page converts as ansi_text.h says, exactly as Windows does.
//  - UTF-8 converts as utf8.h says.
//  - UTF-16 writes each unit as two bytes in its order; reading a lone last byte gives U+FFFD.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ansi_text.h"
#include "byte_stream.h"

namespace codec {

class TextEncoding {
 public:
  enum class Kind { CodePage, Utf8, Utf16LE, Utf16BE };

  // The system's ANSI code page, worked out from the locale once per process.
  static TextEncoding System();
  // A Windows code page by number (see CodePage::Get); throws std::invalid_argument for others.
  static TextEncoding WindowsCodePage(int number);
  static TextEncoding Utf8() { return TextEncoding(Kind::Utf8, nullptr, 0); }
  static TextEncoding Utf16(std::endian order) {
    return TextEncoding(order == std::endian::little ? Kind::Utf16LE : Kind::Utf16BE, nullptr, 0);
  }

  // The encoding that a charset name of a data URI or a MIME header stands for, when it is one of
  // these (case ignored): "utf-8", "utf-16le", "utf-16be", the Windows code pages by their
  // "windows-N" or "cpN" names, and the usual names of the double-byte ones ("gbk", "gb2312",
  // "big5", "shift_jis", "euc-kr"). Nothing for others, which ICU may still read.
  static std::optional<TextEncoding> ForCharset(std::string_view name);

  Kind GetKind() const { return kind_; }
  // The code page's number; 0 for the Unicode encodings.
  int CodePageNumber() const { return code_page_number_; }
  // The code page itself; nullptr for the Unicode encodings.
  const CodePage* GetCodePage() const { return code_page_; }

  Bytes TextToBytes(std::u16string_view text) const;
  std::u16string BytesToText(std::span<const std::uint8_t> bytes) const;

  // Whether `bytes` read as text in this encoding: every byte is part of a character, and no
  // character is a control character other than tab, line feed, vertical tab, form feed and
  // carriage return. `whole` is false when the bytes are the start of a longer sequence, which may
  // end inside a character.
  bool ReadsAsText(std::span<const std::uint8_t> bytes, bool whole) const;
  // The name a data URI or a MIME header gives this encoding, such as "utf-8" or "gbk".
  std::string CharsetName() const;

  // Base64 text to bytes for the decoder, and the encoder's bytes back to text. Through a code
  // page, Base64 text is read exactly as any text is. With the Unicode encodings it is read as
  // UTF-8, so that every character beyond ASCII gives bytes that the decoder passes over:
  // reading it as UTF-16 would turn a character such as U+4E2D into the bytes "-" and "N".
  Bytes Base64TextToBytes(std::u16string_view text) const;
  std::u16string Base64BytesToText(std::span<const std::uint8_t> bytes) const;

  bool operator==(const TextEncoding& other) const {
    return kind_ == other.kind_ && code_page_number_ == other.code_page_number_;
  }

 private:
  TextEncoding(Kind kind, const CodePage* code_page, int code_page_number)
      : kind_(kind), code_page_(code_page), code_page_number_(code_page_number) {}

  Kind kind_;
  const CodePage* code_page_;
  int code_page_number_;
};

}  // namespace codec
