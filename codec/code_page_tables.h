// The lookup tables behind one CodePage, and the one function that builds them from ICU's data.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ansi_text.h"

namespace codec {

struct CodePage::Tables {
  // Text to bytes, one entry per UTF-16 unit: a single byte (below 0x100) or a double-byte pair
  // (lead << 8 | trail, always 0x8100 or more). Units the code page can't hold, surrogates among
  // them, hold "?", so each UTF-16 unit is one lookup. One entry of slack at the end lets a vector
  // kernel gather the last entry 32 bits wide.
  std::array<std::uint16_t, 0x10000 + 1> to_bytes;
  // Bytes to text: the character of each byte that does not start a pair.
  std::array<char16_t, 256> single;
  // The lead bytes that start a double-byte pair (none in a single-byte code page).
  std::array<bool, 256> is_lead;
  // The lead bytes as the vector kernels test them: one or two ranges, the second a copy of the
  // first when there is one.
  std::uint8_t lead_low[2];
  std::uint8_t lead_high[2];
  // The character of each pair, indexed lead << 8 | trail, with one entry of slack as to_bytes
  // has; empty in a single-byte code page.
  std::vector<char16_t> pairs;
  // True when bytes 0 to 127 are U+0000 to U+007F both ways, which allows a fast path for ASCII.
  bool ascii_is_identity;
  char16_t default_char;
};

std::unique_ptr<const CodePage::Tables> BuildCodePageTables(int number);

}  // namespace codec
