// Conversion between UTF-16 text and the bytes of a Windows ANSI code page, byte for byte as
// Windows' WideCharToMultiByte and MultiByteToWideChar do it with no flags:
//  - text to bytes: a character the code page can't hold becomes "?", once per UTF-16 unit (a lone
//    surrogate gives one "?", a surrogate pair two);
//  - bytes to text: a byte or double-byte pair that is not a character becomes the code page's
//    default character; a zero byte becomes U+0000 and is kept.
// The mapping tables come from ICU's data, built once per code page and kept for the process.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "byte_stream.h"
#include "simd/codec_path.h"

namespace codec {

class CodePage {
 public:
  // The code page with this Windows number (874, 932, 936, 949, 950, 1250 to 1258). Throws
  // std::invalid_argument for any other number. Tables are built on first use and then shared.
  static const CodePage& Get(int number);
  // The system's ANSI code page, worked out from the locale once per process.
  static const CodePage& System();
  // The number of that code page.
  static int SystemNumber();

  Bytes TextToAnsiBytes(std::u16string_view text) const;
  std::u16string AnsiBytesToText(std::span<const std::uint8_t> bytes) const;
  // The same on a chosen codec path (simd/codec_path.h), which gives the same result on every
  // path; the two above take ActiveCodecPath().
  Bytes TextToAnsiBytes(std::u16string_view text, CodecPath path) const;
  std::u16string AnsiBytesToText(std::span<const std::uint8_t> bytes, CodecPath path) const;

  // The pieces of the two conversions, for text taken a piece at a time.
  // The most bytes one unit gives: 1, or 2 in a double-byte code page.
  std::size_t MaxBytesPerUnit() const;
  // Writes the bytes of `text` to `out`, which has room for MaxBytesPerUnit() a unit; returns the
  // count. Text cut anywhere writes the same bytes in two calls as in one.
  std::size_t WriteAnsiBytes(std::u16string_view text, std::uint8_t* out,
                             CodecPath path = ActiveCodecPath()) const;
  // Appends the text of `bytes` to `text`. With `more_to_come`, a lead byte at the very end is
  // left unread for the bytes that follow; returns how many bytes it read.
  std::size_t AppendAnsiText(std::span<const std::uint8_t> bytes, std::u16string& text,
                             bool more_to_come, CodecPath path = ActiveCodecPath()) const;

  struct Tables;
  explicit CodePage(std::unique_ptr<const Tables> tables);
  ~CodePage();
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

 private:
  std::unique_ptr<const Tables> tables_;
};

// The Windows ANSI code page that a POSIX locale name ("zh_CN.UTF-8", "de_DE@euro", "C") maps to.
int CodePageForLocale(std::string_view locale);
// The locale the process runs in: the first non-empty of LC_ALL, LC_CTYPE and LANG.
std::string ProcessLocaleName();

// The same conversions on the system's ANSI code page.
Bytes TextToAnsiBytes(std::u16string_view text);
std::u16string AnsiBytesToText(std::span<const std::uint8_t> bytes);

}  // namespace codec
