#include "code_page_base64.h"

#include <algorithm>

#include "base64.h"
#include "base64_pieces.h"
#include "base64_stream.h"
#include "base64_wrappers.h"

namespace codec {

std::u16string EncodeCodePageBase64Text(std::u16string_view text, const CodePage& code_page,
                                        const Base64Format& format, std::size_t piece_units) {
  // No piece longer than the text, so that the buffers are never larger than it.
  piece_units = std::clamp<std::size_t>(piece_units, 1, std::max<std::size_t>(text.size(), 1));
  std::u16string result;
  result.reserve(EncodedLength(text.size() * code_page.MaxBytesPerUnit(), format.lines));
  // Bytes written but not yet encoded. Only whole lines go to the encoder until the last piece,
  // so that its line breaks fall where one call would put them. Every unit is written on its own,
  // so a piece may end anywhere.
  Bytes pending;
  pending.reserve(kBytesPerLine + piece_units * code_page.MaxBytesPerUnit());
  std::size_t i = 0;
  do {
    const std::u16string_view piece = text.substr(i, piece_units);
    const std::size_t held = pending.size();
    pending.resize(held + piece.size() * code_page.MaxBytesPerUnit());
    pending.resize(held + code_page.WriteAnsiBytes(piece, pending.data() + held));
    i += piece.size();
    const std::size_t whole =
        i == text.size() ? pending.size() : pending.size() / kBytesPerLine * kBytesPerLine;
    // Every code page reads the Base64 characters and line breaks as ASCII, one for one, so the
    // Base64 goes straight into the result.
    AppendBase64Bytes({pending.data(), whole}, format, result);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
  } while (i < text.size());
  return result;
}

namespace {

template <class Refuse>
std::optional<std::u16string> DecodeCodePagePieces(std::u16string_view text,
                                                   const CodePage& code_page,
                                                   Base64Format::Alphabet alphabet,
                                                   std::size_t piece_units, Refuse refuse) {
  // No piece longer than the text, so that the buffers are never larger than it.
  piece_units = std::clamp<std::size_t>(piece_units, 1, std::max<std::size_t>(text.size(), 1));
  std::u16string result;
  // Each decoded byte gives at most one unit.
  result.reserve(DecodedLengthBound(text.size() * code_page.MaxBytesPerUnit()));
  // Accepted characters that made no whole group yet, which go in front of the next piece.
  Bytes partial_group;
  Bytes narrow;
  // Pieces end after a line break near piece_units units on, or at most that far.
  narrow.reserve(piece_units * code_page.MaxBytesPerUnit());
  ByteStream input;
  ByteStream output;
  input.Reserve(narrow.capacity() + 3);
  output.Reserve(DecodedLengthBound(narrow.capacity() + 3) + 3);
  std::size_t i = 0;
  do {
    const std::size_t end = Base64PieceEnd(text, i, piece_units);
    if (refuse(i, end)) return std::nullopt;
    const std::u16string_view piece = text.substr(i, end - i);
    narrow.resize(piece.size() * code_page.MaxBytesPerUnit());
    narrow.resize(code_page.WriteAnsiBytes(piece, narrow.data()));
    i = end;
    const bool last = i == text.size();
    input.Clear();
    input.Append(partial_group);
    input.Append(narrow);
    DecodeBase64Stream(input, output, alphabet, last ? nullptr : &partial_group);
    // A lead byte that ends the bytes so far stays in the output, in front of the next piece's.
    const std::span<const std::uint8_t> bytes = output.Content();
    const std::size_t read = code_page.AppendAnsiText(bytes, result, !last);
    const std::uint8_t held = read < bytes.size() ? bytes.back() : 0;
    output.Clear();
    if (read < bytes.size()) output.Append({&held, 1});
  } while (i < text.size());
  return result;
}

}  // namespace

std::u16string DecodeCodePageBase64Text(std::u16string_view text, const CodePage& code_page,
                                        Base64Format::Alphabet alphabet, std::size_t piece_units) {
  return *DecodeCodePagePieces(text, code_page, alphabet, piece_units, kNoRefusal);
}

std::optional<std::u16string> DecodeUnwrappedCodePageBase64Text(std::u16string_view text,
                                                                const CodePage& code_page,
                                                                Base64Format::Alphabet alphabet,
                                                                std::size_t piece_units) {
  const WrapperLookInPieces look(text);
  return DecodeCodePagePieces(
      text, code_page, alphabet, piece_units,
      [&](std::size_t begin, std::size_t end) { return look.MayHold(begin, end); });
}

}  // namespace codec
