#include "forms/mime_transfer.h"

#include <array>
#include <cstdint>

#include "forms/mime_text.h"
#include "forms/text_shape.h"
#include "utf8.h"

namespace codec::forms::mime {
namespace {

constexpr std::uint8_t kNotBase64 = 0xFF;
constexpr std::array<std::uint8_t, 128> kBase64Values = [] {
  std::array<std::uint8_t, 128> values{};
  values.fill(kNotBase64);
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return values;
}();
static_assert(kBase64Values['A'] == 0 && kBase64Values['z'] == 51 && kBase64Values['/'] == 63);
static_assert(kBase64Values['='] == kNotBase64 && kBase64Values['-'] == kNotBase64);

std::uint8_t Base64Value(char16_t c) {
  return c < kBase64Values.size() ? kBase64Values[c] : kNotBase64;
}

// Quoted-printable (RFC 2045 6.7): "=XX" is a byte, "=" at the end of a line joins it to the next,
// white space at the end of a line was added in transport, and a line break stands for CR LF. An
// "=" that starts neither is kept, as the RFC advises readers; a character beyond ASCII has no
// place in it.
std::optional<Bytes> ReadQuotedPrintable(std::u16string_view body) {
  Bytes out;
  out.reserve(body.size());
  for (std::size_t at = 0; at < body.size();) {
    const Line line = LineAt(body, at);
    std::u16string_view text = line.text;
    while (!text.empty() && IsSpaceOrTab(text.back()))
      text.remove_suffix(1);
    const bool soft_break = text.ends_with(u'=');
    if (soft_break) text.remove_suffix(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] >= 0x80) return std::nullopt;
      const int high =
          i + 2 < text.size() && text[i] == u'=' ? HexValue(text[i + 1]).value_or(-1) : -1;
      const int low = high >= 0 ? HexValue(text[i + 2]).value_or(-1) : -1;
      if (low >= 0) {
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
        i += 2;
      } else {
        out.push_back(static_cast<std::uint8_t>(text[i]));
      }
    }
    if (line.has_break && !soft_break) {
      out.push_back('\r');
      out.push_back('\n');
    }
    at = line.next;
  }
  return out;
}

}  // namespace

std::optional<std::size_t> ReadStrictBase64(std::u16string_view text, Base64Layout layout,
                                            Bytes* out) {
  // Only into empty bytes: reserving a little more at each of many words would copy them all
  // each time.
  if (out != nullptr && out->empty()) out->reserve(text.size() / 4 * 3 + 2);
  std::uint32_t group = 0;
  int held = 0;
  int padding = 0;
  std::size_t count = 0;
  const auto put = [&](std::uint32_t byte) {
    if (out != nullptr) out->push_back(static_cast<std::uint8_t>(byte));
    ++count;
  };
  for (const char16_t c : text) {
    if (layout == Base64Layout::Body && IsSpaceOrBreak(c)) continue;
    if (c == u'=') {
      if (++padding > 2) return std::nullopt;
      continue;
    }
    const std::uint8_t value = Base64Value(c);
    if (value == kNotBase64 || padding > 0) return std::nullopt;
    group = group << 6 | value;
    if (++held == 4) {
      put(group >> 16);
      put(group >> 8 & 0xFF);
      put(group & 0xFF);
      group = 0;
      held = 0;
    }
  }
  if (held == 1 || (padding > 0 && held + padding != 4)) return std::nullopt;
  if (layout == Base64Layout::Word && held != 0 && padding == 0) return std::nullopt;
  if (held == 2) put(group >> 4);  // xx==
  if (held == 3) {                 // xxx=
    put(group >> 10);
    put(group >> 2 & 0xFF);
  }
  return count;
}

std::optional<Bytes> DecodeBody(std::u16string_view body, TransferEncoding encoding) {
  switch (encoding) {
    case TransferEncoding::Base64: {
      Bytes bytes;
      if (!ReadStrictBase64(body, Base64Layout::Body, &bytes)) return std::nullopt;
      return bytes;
    }
    case TransferEncoding::QuotedPrintable:
      return ReadQuotedPrintable(body);
    case TransferEncoding::Identity:
      break;
  }
  return TextToUtf8(body);
}

}  // namespace codec::forms::mime
