// The Base64 text codec: the two text entry points the window calls.
//
// Encoding turns text into bytes in the ANSI code page, encodes them as Base64 (RFC 4648 alphabet
// and "=" padding) with CR LF after every 76 characters, including after the last line when it is
// full, and returns the result as text. Decoding is lenient: every byte outside the Base64
// characters and "=" is ignored wherever it stands, and the accepted characters are decoded four
// at a time; the bytes are read back as text in the same code page. Neither direction reports
// malformed input; only exhausted memory can fail a call (std::bad_alloc).
//
// Bytes that are not text (a file's, or what a decoding gives for later saving) take the same road
// without the text encoding: EncodeBase64Bytes and DecodeBase64Bytes.
//
// Before decoding, the entry points that take a text encoding and a format read the wrappers that
// Base64 text is often pasted in (base64_wrappers.h: string escapes, a data URI, PEM blocks), whose
// own characters would otherwise be decoded as data. Text without them decodes as it always has.
//
// The pieces: ansi_text.h (code pages), text_encoding.h and utf8.h (the other text encodings),
// byte_stream.h (the streams), base64_stream.h (the stream encoder and decoder and their groups),
// base64_pieces.h and utf8_base64.h (Base64 a piece at a time), base64_wrappers.h, and this
// header, which joins them. The inner loops take the vector kernels of simd/ (base64_kernels.h) on
// the clean runs, on the path chosen once from the processor (simd/codec_path.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ansi_text.h"
#include "base64_format.h"
#include "base64_wrappers.h"
#include "byte_sample.h"
#include "simd/codec_path.h"
#include "text_encoding.h"

namespace codec {

// On the system's ANSI code page.
std::u16string EncodeBase64Text(std::u16string_view text);
std::u16string DecodeBase64Text(std::u16string_view text);

// On a given code page.
std::u16string EncodeBase64Text(std::u16string_view text, const CodePage& code_page);
std::u16string DecodeBase64Text(std::u16string_view text, const CodePage& code_page);

// What a decoding noticed that may explain a result the user did not expect. Neither changes it.
struct DecodeHints {
  // The encoding the decoded bytes are likely in, when another was chosen and it reads them as
  // other text (encoding_guess.h).
  std::optional<TextEncoding> likely_encoding;
  // The Base64 text holds "-" or "_" but neither "+" nor "/", while the standard alphabet, which
  // ignores "-" and "_", was chosen.
  bool looks_url_safe = false;
  // The decoded bytes: how many, and the first of them, for telling what they are.
  ByteSample decoded;
  // Whether the decoded bytes read as text in the chosen encoding (TextEncoding::ReadsAsText),
  // judged on the sample's head.
  bool reads_as_text = true;
  // The wrappers and the pasted form read around the Base64 text.
  Base64Wrappers wrappers;
  // The bytes were read in the charset that the data URI or the form names, not the chosen one.
  bool charset_read = false;
  // The time claims of a JWT, which the window shows beside their lines.
  std::vector<forms::TimeClaim> times;
  // The decoded bytes are Base64 text themselves (nested_base64.h).
  bool nested_base64 = false;
  // Line by line: the lines (counted from 1) that are not Base64 text (base64_lines.h).
  std::vector<std::size_t> failed_lines;
};

// In a chosen text encoding and format. With TextEncoding::System() and the default format they
// give exactly what the two entry points above give, for text without wrappers.
std::u16string EncodeBase64Text(std::u16string_view text, const TextEncoding& encoding,
                                const Base64Format& format);
std::u16string DecodeBase64Text(std::u16string_view text, const TextEncoding& encoding,
                                const Base64Format& format, DecodeHints* hints = nullptr);

// The Base64 text of bytes in a chosen format.
std::u16string EncodeBase64Bytes(std::span<const std::uint8_t> bytes, const Base64Format& format);
// Appends the Base64 text of `bytes` to `text`. Bytes given in several calls give the text that one
// call on all of them gives, as long as each call but the last gives whole lines' bytes (a multiple
// of kBytesPerLine, base64_stream.h), so that a file can be encoded as it is read.
void AppendBase64Bytes(std::span<const std::uint8_t> bytes, const Base64Format& format,
                       std::u16string& text);
// The same on a chosen codec path (simd/codec_path.h); every path gives the same text.
void AppendBase64Bytes(std::span<const std::uint8_t> bytes, const Base64Format& format,
                       std::u16string& text, CodecPath path);
// The bytes of a Base64 text, its wrappers read first (`wrappers`, when given, says which). Base64
// text is read as the Unicode encodings read it: a character beyond ASCII is never data.
Bytes DecodeBase64Bytes(std::u16string_view text, Base64Format::Alphabet alphabet,
                        Base64Wrappers* wrappers = nullptr);

// Base64 text decoded as it is read, a piece at a time, so that neither a text too large to copy
// at once nor its bytes need be held whole: the bytes, taken after each Add() and after Finish(),
// are the ones DecodeBase64Bytes gives for the pieces joined, as long as they hold no wrapper. A
// piece that may hold one, or may finish one that the last piece began, makes Add() return false
// having decoded nothing of it; the caller then decodes the whole text with DecodeBase64Bytes. So
// does a first piece too short to tell whether a data URI starts it.
class Base64PieceDecoder {
 public:
  explicit Base64PieceDecoder(Base64Format::Alphabet alphabet) : alphabet_(alphabet) {}
  // Reading the Base64 text as DecodeBase64Text reads it in `encoding`: through a code page, every
  // character gives the bytes the code page gives it.
  Base64PieceDecoder(Base64Format::Alphabet alphabet, const TextEncoding& encoding)
      : alphabet_(alphabet), encoding_(encoding) {}
  // On a chosen codec path, which gives the same bytes as any other.
  Base64PieceDecoder(Base64Format::Alphabet alphabet, const TextEncoding& encoding, CodecPath path)
      : alphabet_(alphabet), encoding_(encoding), path_(path) {}
  bool Add(std::u16string_view piece);
  // Decodes what the pieces left unfinished; no more pieces may follow.
  void Finish();
  // The bytes of the last Add() or Finish().
  std::span<const std::uint8_t> Decoded() const { return output_.Content(); }

 private:
  void Decode(std::span<const std::uint8_t> characters, bool last);

  Base64Format::Alphabet alphabet_;
  TextEncoding encoding_ = TextEncoding::Utf8();
  CodecPath path_ = ActiveCodecPath();
  bool at_start_ = true;
  // The end of the last piece, where a PEM boundary may begin.
  std::u16string last_units_;
  Bytes partial_group_;
  Bytes narrow_;
  ByteStream input_;
  ByteStream output_;
};

}  // namespace codec
