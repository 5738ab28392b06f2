// Text in the charsets that mail headers and data URIs name ("gb2312", "UTF-8", "iso-2022-jp",
// "koi8-r", "big5"...), read through ICU's converters. The window's own text encodings
// (text_encoding.h) are a short fixed list; a pasted form may name any charset ICU knows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct UConverter;

namespace codec::forms {

// The text of `bytes` in the charset a MIME header or a data URI names, its name in any case;
// std::nullopt when ICU knows no such charset. Bytes that form no character become U+FFFD.
std::optional<std::u16string> CharsetToText(std::span<const std::uint8_t> bytes,
                                            std::string_view charset);
bool IsKnownCharset(std::string_view charset);

// A charset opened once for many conversions, as CharsetToText makes them: opening one costs
// more than converting a short encoded-word, and a mail may hold thousands.
class CharsetReader {
 public:
  // Nothing when ICU knows no such charset.
  static std::optional<CharsetReader> Open(std::string_view charset);
  std::u16string ToText(std::span<const std::uint8_t> bytes);

 private:
  struct Closer {
    void operator()(UConverter* converter) const;
  };
  explicit CharsetReader(UConverter* converter) : converter_(converter) {}
  std::unique_ptr<UConverter, Closer> converter_;
};

}  // namespace codec::forms
