#include "utf8_base64.h"

#include <algorithm>
#include <array>

#include "base64_stream.h"
#include "utf8.h"

namespace codec {
namespace {

// Whole lines of Base64 text: bytes encoded in multiples of this give the same line breaks
// wherever they are cut.
constexpr std::size_t kBytesPerLine = kLineLength / 4 * 3;

// Where the piece from `begin` ends: after `piece_units` units, or one more so as not to part a
// surrogate pair, which UTF-8 writes as one character.
std::size_t PieceEnd(std::u16string_view text, std::size_t begin, std::size_t piece_units) {
  std::size_t end = std::min(text.size(), begin + std::max<std::size_t>(piece_units, 1));
  if (end < text.size() && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF &&
      text[end] >= 0xDC00 && text[end] <= 0xDFFF) {
    ++end;
  }
  return end;
}

// Where the piece of Base64 text from `begin` ends: after a line break near `piece_units` units
// on, so that the next piece starts a line as the decoder's bulk path expects, or right there when
// the lines are too long.
std::size_t Base64PieceEnd(std::u16string_view text, std::size_t begin, std::size_t piece_units) {
  constexpr std::size_t kLookBack = 4 * kLineLength;
  const std::size_t end = std::min(text.size(), begin + std::max<std::size_t>(piece_units, 1));
  if (end == text.size()) return end;
  const std::size_t from = end - std::min(end - begin, kLookBack);
  const std::size_t line_feed = text.substr(from, end - from).rfind(u'\n');
  return line_feed == std::u16string_view::npos ? end : from + line_feed + 1;
}

}  // namespace

std::u16string EncodeUtf8Base64Text(std::u16string_view text, const Base64Format& format,
                                    std::size_t piece_units) {
  std::u16string result;
  result.reserve(EncodedLength(Utf8LengthBound(text), format.lines));
  // Bytes written but not yet encoded. Only whole lines go to the encoder until the last piece,
  // so that its line breaks fall where one call would put them.
  Bytes pending;
  pending.reserve(kBytesPerLine + (piece_units + 1) * 3);
  ByteStream input;
  ByteStream output;
  input.Reserve(pending.capacity());
  output.Reserve(EncodedLength(pending.capacity(), format.lines));
  std::size_t i = 0;
  do {
    const std::size_t end = PieceEnd(text, i, piece_units);
    const std::size_t held = pending.size();
    pending.resize(held + (end - i) * 3);
    pending.resize(held + WriteUtf8(text.substr(i, end - i), pending.data() + held));
    i = end;
    const std::size_t whole =
        i == text.size() ? pending.size() : pending.size() / kBytesPerLine * kBytesPerLine;
    input.Clear();
    input.Append({pending.data(), whole});
    output.Clear();
    EncodeBase64Stream(input, output, format);
    // Base64 is ASCII, which UTF-8 reads one for one.
    AppendUtf8Text(output.Content(), result);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
  } while (i < text.size());
  return result;
}

std::u16string DecodeUtf8Base64Text(std::u16string_view text, Base64Format::Alphabet alphabet,
                                    std::size_t piece_units) {
  std::u16string result;
  // Each decoded byte gives at most one unit.
  result.reserve(DecodedLengthBound(text.size()));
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
    narrow.resize(end - i);
    NarrowBase64Text(text.substr(i, end - i), narrow.data());
    i = end;
    const bool last = i == text.size();
    input.Clear();
    input.Append(partial_group);
    input.Append(narrow);
    // The output already holds the first bytes of a character the last piece left unfinished.
    DecodeBase64Stream(input, output, alphabet, last ? nullptr : &partial_group);
    const std::span<const std::uint8_t> bytes = output.Content();
    const std::size_t tail = last ? 0 : IncompleteUtf8Tail(bytes);
    AppendUtf8Text(bytes.first(bytes.size() - tail), result);
    std::array<std::uint8_t, 3> held;
    std::copy(bytes.end() - static_cast<std::ptrdiff_t>(tail), bytes.end(), held.begin());
    output.Clear();
    output.Append({held.data(), tail});
  } while (i < text.size());
  return result;
}

}  // namespace codec
