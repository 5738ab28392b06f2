/*
 * Counts the characters and padding of a sample's head in one pass, then judges by their number
 * and mix.
 */
#include "nested_base64.h"

namespace codec {
namespace {

bool IsAlphabet(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '-' || c == '_';
}

}  // namespace

bool LooksLikeBase64Text(const ByteSample& decoded) {
  std::size_t characters = 0;
  std::size_t padding = 0;
  bool digit = false, upper = false, lower = false;
  for (const std::uint8_t c : decoded.head) {
    if (c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    // Padding ends a Base64 text.
    if (!IsAlphabet(c) || padding > 0) return false;
    ++characters;
    digit |= c >= '0' && c <= '9';
    upper |= c >= 'A' && c <= 'Z';
    lower |= c >= 'a' && c <= 'z';
  }
  // One character left over after groups of four carries 6 bits, too few for a byte, so 17
  // characters fail.
  if (padding > 2 || (characters + padding) % 4 == 1) return false;
  // "1tDOxA==" has 6 characters and 2 of padding: 8 in all, so it passes.
  if (padding > 0) return characters + padding >= 8 && (characters + padding) % 4 == 0;
  return characters >= 16 && digit && upper && lower;
}

}  // namespace codec
