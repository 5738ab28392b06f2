// Small tests of characters that the recognisers of pasted forms share.
#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

namespace codec::forms {

inline char16_t AsciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Whether `text` starts with `ascii_lower`, letters in either case.
inline bool StartsWithNoCase(std::u16string_view text, std::u16string_view ascii_lower) {
  return text.size() >= ascii_lower.size() &&
         std::equal(ascii_lower.begin(), ascii_lower.end(), text.begin(),
                    [](char16_t a, char16_t b) { return a == AsciiLower(b); });
}

inline bool IsSpaceOrBreak(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// A character of either Base64 alphabet, or the padding.
inline bool IsBase64Character(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
         c == u'+' || c == u'/' || c == u'-' || c == u'_' || c == u'=';
}

inline std::optional<int> HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (AsciiLower(c) >= u'a' && AsciiLower(c) <= u'f') return AsciiLower(c) - u'a' + 10;
  return std::nullopt;
}

inline std::u16string_view TrimSpace(std::u16string_view text) {
  while (!text.empty() && IsSpaceOrBreak(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsSpaceOrBreak(text.back()))
    text.remove_suffix(1);
  return text;
}

}  // namespace codec::forms
