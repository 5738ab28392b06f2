#include "base64_text_pieces.h"

#include <algorithm>

#include "base64_stream.h"
#include "encoding_guess.h"
#include "nested_base64.h"
#include "utf8.h"

namespace codec {

namespace {

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

// How many of `bytes` read the same whatever bytes follow them. A byte below 0x40 is a character
// of its own in every supported encoding but UTF-16: it is never the start of a multi-byte
// character, nor the second byte of a double-byte one, so the bytes up to it are settled.
std::size_t SettledBytes(std::span<const std::uint8_t> bytes, TextEncoding::Kind kind) {
  if (kind == TextEncoding::Kind::Utf16LE || kind == TextEncoding::Kind::Utf16BE) {
    return bytes.size() & ~std::size_t{1};
  }
  const auto last =
      std::find_if(bytes.rbegin(), bytes.rend(), [](std::uint8_t b) { return b < 0x40; });
  return static_cast<std::size_t>(bytes.rend() - last);
}

bool HasNonAscii(std::span<const std::uint8_t> bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b >= 0x80; });
}

}  // namespace

std::u16string_view Base64TextPieceEncoder::Add(std::u16string_view piece) {
  std::u16string_view text = piece;
  std::u16string joined;
  if (!high_surrogate_.empty()) {
    joined = high_surrogate_ + std::u16string(piece);
    text = joined;
  }
  high_surrogate_.clear();
  if (!text.empty() && IsHighSurrogate(text.back())) {
    high_surrogate_ = text.back();
    text.remove_suffix(1);
  }
  const Bytes bytes = encoding_.TextToBytes(text);
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return Encode(false);
}

std::u16string_view Base64TextPieceEncoder::Finish() {
  const Bytes bytes = encoding_.TextToBytes(high_surrogate_);
  high_surrogate_.clear();
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return Encode(true);
}

std::u16string_view Base64TextPieceEncoder::Encode(bool last) {
  // Whole lines only but at the end, so that the line breaks fall where one call would put them.
  const std::size_t whole = last ? bytes_.size() : bytes_.size() / kBytesPerLine * kBytesPerLine;
  text_.clear();
  AppendBase64Bytes(std::span(bytes_).first(whole), format_, text_);
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(whole));
  return text_;
}

Base64TextPieceDecoder::Base64TextPieceDecoder(const TextEncoding& encoding,
                                               const Base64Format& format)
    : encoding_(encoding), format_(format), decoder_(format.alphabet, encoding) {}

bool Base64TextPieceDecoder::Add(std::u16string_view piece) {
  if (!decoder_.Add(piece)) return false;
  for (const char16_t c : piece) {
    standard_only_character_ |= c == u'+' || c == u'/';
    url_safe_character_ |= c == u'-' || c == u'_';
  }
  Convert(false);
  return true;
}

void Base64TextPieceDecoder::Finish() {
  decoder_.Finish();
  Convert(true);
}

void Base64TextPieceDecoder::Convert(bool last) {
  const std::span<const std::uint8_t> decoded = decoder_.Decoded();
  decoded_.Add(decoded);
  bytes_.insert(bytes_.end(), decoded.begin(), decoded.end());
  const std::size_t settled = last ? bytes_.size() : SettledBytes(bytes_, encoding_.GetKind());
  const std::span<const std::uint8_t> done = std::span(bytes_).first(settled);
  CheckUtf8(decoded, last);
  text_ = encoding_.BytesToText(done);
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(settled));
}

void Base64TextPieceDecoder::CheckUtf8(std::span<const std::uint8_t> decoded, bool last) {
  utf8_bytes_.insert(utf8_bytes_.end(), decoded.begin(), decoded.end());
  // Bytes up to an ASCII byte are well-formed UTF-8 whatever follows, or never.
  const auto ascii = std::find_if(utf8_bytes_.rbegin(), utf8_bytes_.rend(),
                                  [](std::uint8_t b) { return b < 0x80; });
  const std::size_t settled =
      last ? utf8_bytes_.size() : static_cast<std::size_t>(utf8_bytes_.rend() - ascii);
  const std::span<const std::uint8_t> done = std::span(utf8_bytes_).first(settled);
  if (HasNonAscii(done)) {
    beyond_ascii_ = true;
    utf8_well_formed_ = utf8_well_formed_ && IsUtf8BeyondAscii(done);
  }
  utf8_bytes_.erase(utf8_bytes_.begin(),
                    utf8_bytes_.begin() + static_cast<std::ptrdiff_t>(settled));
}

DecodeHints Base64TextPieceDecoder::Hints() const {
  DecodeHints hints;
  hints.looks_url_safe = format_.alphabet == Base64Format::Alphabet::Standard &&
                         url_safe_character_ && !standard_only_character_;
  hints.decoded = decoded_;
  hints.likely_encoding = LikelyEncoding(decoded_, beyond_ascii_ && utf8_well_formed_, encoding_);
  hints.reads_as_text = encoding_.ReadsAsText(decoded_.head, decoded_.Whole());
  hints.nested_base64 = LooksLikeBase64Text(decoded_);
  return hints;
}

}  // namespace codec
