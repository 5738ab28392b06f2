// Base64 text decoded a piece at a time: each piece passes through small buffers that stay in the
// cache, and only the caller's result grows. Taken whole, the text would first become all its
// bytes and then all the decoded bytes, two whole copies that the result never uses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "base64_format.h"
#include "base64_stream.h"
#include "byte_stream.h"
#include "utf8.h"

namespace codec {

// Where the piece of Base64 text from `begin` ends: after a line break near `piece_units` units
// on, so that the next piece starts a line as the decoder's bulk path expects, or right there when
// the lines are too long.
inline std::size_t Base64PieceEnd(std::u16string_view text, std::size_t begin,
                                  std::size_t piece_units) {
  constexpr std::size_t kLookBack = 4 * kLineLength;
  const std::size_t end = std::min(text.size(), begin + std::max<std::size_t>(piece_units, 1));
  if (end == text.size()) return end;
  const std::size_t from = end - std::min(end - begin, kLookBack);
  const std::size_t line_feed = text.substr(from, end - from).rfind(u'\n');
  return line_feed == std::u16string_view::npos ? end : from + line_feed + 1;
}

// Decodes `text` piece by piece, exactly as one call of DecodeBase64Stream on all of it would.
// After each piece `take(output, last)` is called with the bytes decoded so far and not yet taken:
// it takes what it can use and leaves the rest in `output`, in front of the next piece's bytes.
// Before each piece [begin, end) of `text` is read, `refuse(begin, end)` may stop the decoding;
// the function then returns false.
// A `refuse` for DecodeBase64InPieces that never stops it.
inline constexpr auto kNoRefusal = [](std::size_t, std::size_t) { return false; };

template <class Take, class Refuse>
bool DecodeBase64InPieces(std::u16string_view text, Base64Format::Alphabet alphabet,
                          std::size_t piece_units, Take take, Refuse refuse) {
  // Accepted characters that made no whole group yet, which go in front of the next piece.
  Bytes partial_group;
  Bytes narrow;
  narrow.reserve(std::max<std::size_t>(piece_units, 1));
  ByteStream input;
  ByteStream output;
  input.Reserve(narrow.capacity() + 3);
  output.Reserve(DecodedLengthBound(narrow.capacity() + 3) + 3);
  std::size_t i = 0;
  do {
    const std::size_t end = Base64PieceEnd(text, i, piece_units);
    if (refuse(i, end)) return false;
    narrow.resize(end - i);
    NarrowBase64Text(text.substr(i, end - i), narrow.data());
    i = end;
    const bool last = i == text.size();
    input.Clear();
    input.Append(partial_group);
    input.Append(narrow);
    DecodeBase64Stream(input, output, alphabet, last ? nullptr : &partial_group);
    take(output, last);
  } while (i < text.size());
  return true;
}

template <class Take>
void DecodeBase64InPieces(std::u16string_view text, Base64Format::Alphabet alphabet,
                          std::size_t piece_units, Take take) {
  DecodeBase64InPieces(text, alphabet, piece_units, take, kNoRefusal);
}

}  // namespace codec
