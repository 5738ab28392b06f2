// Small conversions shared by the codec tests.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "byte_stream.h"

namespace codec::testing {

inline Bytes ToBytes(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

inline std::string ToString(std::span<const std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

inline std::u16string Widen(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

inline std::string Narrow(std::u16string_view ascii) {
  return std::string(ascii.begin(), ascii.end());
}

inline std::string RandomBytes(std::size_t length, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string out(length, '\0');
  for (char& c : out)
    c = static_cast<char>(byte(random));
  return out;
}

// A plain Base64 encoder written the textbook way, as a yardstick for the stream encoder: RFC 4648
// alphabet and padding, then CR LF after every 76 characters, the last line included when full.
inline std::string ReferenceEncode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string plain;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t v = 0;
    const std::size_t k = std::min<std::size_t>(3, bytes.size() - i);
    for (std::size_t j = 0; j < 3; ++j) {
      v = v << 8 | (j < k ? static_cast<std::uint8_t>(bytes[i + j]) : 0u);
    }
    for (std::size_t j = 0; j < 4; ++j) {
      plain += j <= k ? kAlphabet[(v >> (18 - 6 * j)) & 63] : '=';
    }
  }
  std::string wrapped;
  for (std::size_t i = 0; i < plain.size(); i += 76) {
    wrapped += plain.substr(i, 76);
    if (i + 76 <= plain.size()) wrapped += "\r\n";
  }
  return wrapped;
}

// The decoder's rule, written plainly: take the Base64 characters and "=" in order, drop every
// other byte, and decode them four at a time, "=" counting as 64; a group yields one byte plus one
// for each of its last two characters that is not "=". A trailing two or three characters read as
// if padded with "=", a lone one yields nothing.
inline std::string ReferenceDecode(std::string_view text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string accepted;
  for (const char c : text) {
    if (c == '=' || kAlphabet.find(c) != std::string_view::npos) accepted += c;
  }
  if (accepted.size() % 4 == 1) accepted.pop_back();
  while (accepted.size() % 4 != 0)
    accepted += '=';
  const auto value = [](char c) -> std::uint32_t {
    return c == '=' ? 64 : static_cast<std::uint32_t>(kAlphabet.find(c));
  };
  std::string bytes;
  for (std::size_t i = 0; i < accepted.size(); i += 4) {
    const std::uint32_t v0 = value(accepted[i]), v1 = value(accepted[i + 1]);
    const std::uint32_t v2 = value(accepted[i + 2]), v3 = value(accepted[i + 3]);
    bytes += static_cast<char>((v0 << 2 | v1 >> 4) & 0xFF);
    if (accepted[i + 2] != '=') bytes += static_cast<char>((v1 << 4 | v2 >> 2) & 0xFF);
    if (accepted[i + 3] != '=') {
      bytes += static_cast<char>(accepted[i + 2] != '=' ? (v2 << 6 | v3) & 0xFF
                                                        : (v1 << 4 | v2 >> 2) & 0xFF);
    }
  }
  return bytes;
}

}  // namespace codec::testing
