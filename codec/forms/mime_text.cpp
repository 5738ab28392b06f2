/*
 * Compares, narrows and splits mail text without keeping state: both comparisons fold case as they
 * go and copy nothing, and a caller walks a body by passing each line's `next` back as `from`.
 */
#include "forms/mime_text.h"

#include <algorithm>

#include "forms/text_shape.h"

namespace codec::forms::mime {

bool SameNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return AsciiLower(x) == AsciiLower(y); });
}

// Only `text` is folded, so a capital letter in `ascii_lower` would never match.
bool EqualsNoCase(std::u16string_view text, std::string_view ascii_lower) {
  return text.size() == ascii_lower.size() &&
         std::equal(text.begin(), text.end(), ascii_lower.begin(),
                    [](char16_t a, char b) { return AsciiLower(a) == static_cast<char16_t>(b); });
}

std::string Narrow(std::u16string_view text, bool lower) {
  std::string narrow(text.size(), '?');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = lower ? AsciiLower(text[i]) : text[i];
    if (c < 0x80) narrow[i] = static_cast<char>(c);
  }
  return narrow;
}

// `from` must not exceed the size, or substr throws.
Line LineAt(std::u16string_view text, std::size_t from) {
  const std::size_t lf = text.find(u'\n', from);
  const std::size_t end = lf == text.npos ? text.size() : lf;
  std::u16string_view line = text.substr(from, end - from);
  if (line.ends_with(u'\r')) line.remove_suffix(1);
  // For "a\r\nb", from 0 gives "a" with next 3; from 3 gives "b" with next 4, the size, which ends
  // a caller's loop.
  return {line, lf == text.npos ? text.size() : lf + 1, lf != text.npos};
}

}  // namespace codec::forms::mime
