/*
 * Undoes percent-encoding in a single pass and hands the result on as a payload form, where one
 * bad character or escape rejects the whole text.
 */
#include "percent.h"

#include "text_shape.h"

namespace codec::forms {

std::optional<std::u16string> PercentDecodedBase64(std::u16string_view text) {
  if (text.find(u'%') == text.npos) return std::nullopt;
  std::u16string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c != u'%') {
      if (!IsBase64Character(c) && c != u'\r' && c != u'\n') return std::nullopt;
      decoded += c;
      continue;
    }
    // The length is checked before each digit is read, so a text cut after "%" or "%2" is refused.
    // "%2B" gives 2 and 11, and 2 << 4 | 11 is 0x2B, a "+".
    const std::optional<int> high = i + 1 < text.size() ? HexValue(text[i + 1]) : std::nullopt;
    const std::optional<int> low = i + 2 < text.size() ? HexValue(text[i + 2]) : std::nullopt;
    if (!high || !low) return std::nullopt;
    // An escape stands for a byte; only ASCII can be part of Base64 text.
    const int byte = *high << 4 | *low;
    if (byte >= 0x80) return std::nullopt;
    decoded += static_cast<char16_t>(byte);
    // Skips the two digits; the loop's own step passes the "%".
    i += 2;
  }
  return decoded;
}

std::optional<PastedForm> ReadPercentEncoding(std::u16string_view text) {
  std::optional<std::u16string> decoded = PercentDecodedBase64(text);
  if (!decoded) return std::nullopt;
  PastedForm form;
  form.kind = PastedForm::Kind::Percent;
  form.base64 = std::move(decoded);
  form.notes.push_back("已先按 URL 编码（%XX）还原");
  return form;
}

}  // namespace codec::forms
