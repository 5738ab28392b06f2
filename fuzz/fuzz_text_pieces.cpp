// Arbitrary text, or arbitrary Base64 text, through the piece-at-a-time entry points in every kind
// of encoding: joined, what they give must be what the whole-text entry points give, with the
// same hints, wherever the pieces are cut.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base64.h"
#include "base64_text_pieces.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

codec::TextEncoding EncodingFor(std::uint8_t choice) {
  static constexpr int kCodePages[] = {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254};
  switch (choice % 13) {
    case 10:
      return codec::TextEncoding::Utf8();
    case 11:
      return codec::TextEncoding::Utf16(std::endian::little);
    case 12:
      return codec::TextEncoding::Utf16(std::endian::big);
    default:
      return codec::TextEncoding::WindowsCodePage(kCodePages[choice % 13]);
  }
}

// Cuts `text` into pieces of 1 to `longest` units, the first long enough for the decoder to look
// for a data URI.
std::vector<std::u16string_view> Pieces(std::u16string_view text, std::size_t longest) {
  std::vector<std::u16string_view> pieces;
  for (std::size_t size = std::max<std::size_t>(longest, 16); !text.empty(); size = longest) {
    pieces.push_back(text.substr(0, std::min(size, text.size())));
    text.remove_prefix(pieces.back().size());
  }
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const codec::TextEncoding encoding = EncodingFor(data[0]);
  const std::size_t longest = data[1] % 64 + 1;
  const codec::Base64Format format{
      data[2] & 1 ? codec::Base64Format::Lines::Unwrapped : codec::Base64Format::Lines::Every76,
      data[2] & 2 ? codec::Base64Format::Alphabet::UrlSafe
                  : codec::Base64Format::Alphabet::Standard};
  std::u16string text((size - 3) / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(data[3 + 2 * i] | data[4 + 2 * i] << 8);

  codec::Base64TextPieceEncoder encoder(encoding, format);
  std::u16string encoded;
  for (const std::u16string_view piece : Pieces(text, longest))
    encoded += encoder.Add(piece);
  encoded += encoder.Finish();
  Check(encoded == codec::EncodeBase64Text(text, encoding, format));

  // The same units read as Base64 text: stray characters, wrappers and all.
  codec::Base64TextPieceDecoder decoder(encoding, format);
  std::u16string decoded;
  for (const std::u16string_view piece : Pieces(text, longest)) {
    if (!decoder.Add(piece)) return 0;  // the caller decodes such a text whole
    decoded += decoder.Text();
  }
  decoder.Finish();
  decoded += decoder.Text();
  codec::DecodeHints whole_hints;
  Check(decoded == codec::DecodeBase64Text(text, encoding, format, &whole_hints));
  const codec::DecodeHints hints = decoder.Hints();
  Check(hints.likely_encoding == whole_hints.likely_encoding);
  Check(hints.looks_url_safe == whole_hints.looks_url_safe);
  Check(hints.reads_as_text == whole_hints.reads_as_text);
  Check(hints.decoded.count == whole_hints.decoded.count);
  return 0;
}
