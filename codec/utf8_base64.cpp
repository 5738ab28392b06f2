#include "utf8_base64.h"

#include <algorithm>
#include <array>

#include "base64.h"
#include "base64_pieces.h"
#include "base64_stream.h"
#include "base64_wrappers.h"
#include "utf8.h"

namespace codec {
namespace {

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

}  // namespace

std::u16string EncodeUtf8Base64Text(std::u16string_view text, const Base64Format& format,
                                    std::size_t piece_units) {
  std::u16string result;
  // Room for three bytes a unit, the most UTF-8 takes: a pass to count them would read the whole
  // text once more, and room the result does not fill is only address space.
  result.reserve(EncodedLength(3 * text.size(), format.lines));
  // Bytes written but not yet encoded. Only whole lines go to the encoder until the last piece,
  // so that its line breaks fall where one call would put them.
  Bytes pending;
  pending.reserve(kBytesPerLine + (piece_units + 1) * 3);
  std::size_t i = 0;
  do {
    const std::size_t end = PieceEnd(text, i, piece_units);
    const std::size_t held = pending.size();
    pending.resize(held + (end - i) * 3);
    pending.resize(held + WriteUtf8(text.substr(i, end - i), pending.data() + held));
    i = end;
    const std::size_t whole =
        i == text.size() ? pending.size() : pending.size() / kBytesPerLine * kBytesPerLine;
    // Base64 is ASCII, which UTF-8 reads one for one: it goes straight into the result.
    AppendBase64Bytes({pending.data(), whole}, format, result);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
  } while (i < text.size());
  return result;
}

namespace {

template <class Refuse>
std::optional<std::u16string> DecodeUtf8Pieces(std::u16string_view text,
                                               Base64Format::Alphabet alphabet,
                                               std::size_t piece_units, ByteSample* sample,
                                               Refuse refuse) {
  std::u16string result;
  // Each decoded byte gives at most one unit.
  result.reserve(DecodedLengthBound(text.size()));
  // The first bytes of a character that a piece leaves unfinished stay in the output for the next.
  const auto take = [&](ByteStream& output, bool last) {
    const std::span<const std::uint8_t> bytes = output.Content();
    const std::size_t tail = last ? 0 : IncompleteUtf8Tail(bytes);
    const std::span<const std::uint8_t> whole = bytes.first(bytes.size() - tail);
    AppendUtf8Text(whole, result);
    if (sample != nullptr) sample->Add(whole);
    std::array<std::uint8_t, 3> held;
    std::copy(whole.end(), bytes.end(), held.begin());
    output.Clear();
    output.Append({held.data(), tail});
  };
  if (!DecodeBase64InPieces(text, alphabet, piece_units, take, refuse)) return std::nullopt;
  return result;
}

}  // namespace

std::u16string DecodeUtf8Base64Text(std::u16string_view text, Base64Format::Alphabet alphabet,
                                    std::size_t piece_units, ByteSample* sample) {
  return *DecodeUtf8Pieces(text, alphabet, piece_units, sample, kNoRefusal);
}

std::optional<std::u16string> DecodeUnwrappedUtf8Base64Text(std::u16string_view text,
                                                            Base64Format::Alphabet alphabet,
                                                            std::size_t piece_units) {
  const WrapperLookInPieces look(text);
  return DecodeUtf8Pieces(
      text, alphabet, piece_units, nullptr,
      [&](std::size_t begin, std::size_t end) { return look.MayHold(begin, end); });
}

}  // namespace codec
