// The text entry points a piece at a time, for a caller that holds the text in pieces (an editor's
// document) and puts the result into pieces of its own: neither the text, nor its bytes, nor the
// result is ever held whole. Every piece passes through buffers that stay in the cache.
//
// Pieces may be cut anywhere, inside a surrogate pair or a CR LF included; what comes out, joined,
// is exactly what EncodeBase64Text and DecodeBase64Text (base64.h) give for the pieces joined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base64.h"
#include "base64_format.h"
#include "byte_stream.h"
#include "text_encoding.h"

namespace codec {

class Base64TextPieceEncoder {
 public:
  Base64TextPieceEncoder(const TextEncoding& encoding, const Base64Format& format)
      : encoding_(encoding), format_(format) {}
  // Encodes `piece` as far as whole lines allow; returns the Base64 text made, valid until the
  // next call.
  std::u16string_view Add(std::u16string_view piece);
  // Encodes what the pieces left; no more pieces may follow.
  std::u16string_view Finish();

 private:
  std::u16string_view Encode(bool last);

  TextEncoding encoding_;
  Base64Format format_;
  // A high surrogate that ended the last piece, which the next one may pair.
  std::u16string high_surrogate_;
  // Bytes short of a whole line, which go in front of the next piece's bytes.
  Bytes bytes_;
  std::u16string text_;
};

// Decoding a piece at a time. Like Base64PieceDecoder, it refuses a piece that may hold a wrapper
// (Add returns false, having decoded nothing of it): the caller then decodes the whole text with
// DecodeBase64Text, which reads wrappers.
class Base64TextPieceDecoder {
 public:
  Base64TextPieceDecoder(const TextEncoding& encoding, const Base64Format& format);
  // Decodes `piece` as far as whole characters allow; the text made is in Text().
  bool Add(std::u16string_view piece);
  // Decodes what the pieces left; no more pieces may follow.
  void Finish();
  // The text of the last Add() or Finish(), valid until the next call.
  std::u16string_view Text() const { return text_; }
  // What DecodeBase64Text's hints say of the text decoded so far; complete after Finish().
  DecodeHints Hints() const;

 private:
  void Convert(bool last);
  void CheckUtf8(std::span<const std::uint8_t> decoded, bool last);

  TextEncoding encoding_;
  Base64Format format_;
  Base64PieceDecoder decoder_;
  // Decoded bytes that may end inside a character, which go in front of the next piece's bytes.
  Bytes bytes_;
  std::u16string text_;
  // For the hints: the decoded bytes, with those that may end inside a UTF-8 sequence kept apart.
  ByteSample decoded_;
  Bytes utf8_bytes_;
  bool utf8_well_formed_ = true;
  bool beyond_ascii_ = false;
  bool url_safe_character_ = false;
  bool standard_only_character_ = false;
};

}  // namespace codec
