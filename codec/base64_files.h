// Base64 between files of any size: a file's bytes to their Base64 text, and a Base64 text file
// back to bytes, a piece at a time, so that memory stays a few pieces whatever the file's size.
//
// Both work on bytes as they stand in the files: the Base64 text is ASCII on the way out, and on
// the way in is read as UTF-8 reads it, where every byte beyond ASCII belongs to a character the
// decoder drops anyway, so the bytes go to the decoder as they are, never widened to UTF-16. Only a
// text that may hold a wrapper (base64_wrappers.h) takes the whole road through UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base64_format.h"
#include "base64_stream.h"
#include "base64_wrappers.h"
#include "byte_stream.h"

namespace codec {

// Bytes to Base64 text in a chosen format (ASCII, CR LF as the format says), a piece at a time.
// All the pieces joined are EncodeBase64Bytes(all the bytes, format), a byte per character.
class Base64FileEncoder {
 public:
  explicit Base64FileEncoder(const Base64Format& format) : format_(format) {}
  // Any number of bytes; those that make no whole line yet wait for the next call. Pieces of
  // whole lines (multiples of kBytesPerLine) never wait. The text is appended to `output`: a
  // writer's own buffer, so that it goes to the disk without another copy.
  void Add(std::span<const std::uint8_t> bytes, ByteStream& output);
  // The text of the bytes still waiting; no more bytes may follow.
  void Finish(ByteStream& output);
  // The same into a buffer of the encoder's own; the text returned stays valid until the next
  // call.
  std::span<const std::uint8_t> Add(std::span<const std::uint8_t> bytes);
  std::span<const std::uint8_t> Finish();

 private:
  void Encode(std::span<const std::uint8_t> bytes, ByteStream& output);

  Base64Format format_;
  // Fewer than a line's bytes: the stream encoder starts its lines afresh at each call.
  Bytes waiting_;
  ByteStream input_;
  ByteStream output_;
};

// Base64 text known to hold no wrapper, decoded a piece at a time: the pieces joined give what one
// DecodeBase64Stream call on all of them gives. Pieces may be cut anywhere.
class Base64BytesDecoder {
 public:
  // The most characters held back between pieces: the end of a few lines, and a partial group.
  static constexpr std::size_t kMostHeld = 4 * kLineLength + 3;

  explicit Base64BytesDecoder(Base64Format::Alphabet alphabet) : alphabet_(alphabet) {}
  // Decodes what it can of `characters` and appends the bytes to `output`.
  void Add(std::span<const std::uint8_t> characters, ByteStream& output);
  // Decodes what the pieces left unfinished; no more pieces may follow.
  void Finish(ByteStream& output);

 private:
  void Decode(std::span<const std::uint8_t> characters, bool last, ByteStream& output);

  Base64Format::Alphabet alphabet_;
  // The end of the last piece from its last line break on, which goes in front of the next piece:
  // a line cut in two would put a line break inside each pass of the decoder's bulk path.
  Bytes line_start_;
  // Accepted characters that made no whole group, when a piece could not be cut at a line break.
  Bytes partial_group_;
  ByteStream input_;
};

// A Base64 text file (ASCII or UTF-8) decoded a piece at a time. For text without a wrapper the
// bytes are DecodeBase64Bytes(the file's text read as UTF-8). A piece that may hold a wrapper, or
// finish one that the pieces before began, makes Add() return false having decoded nothing; so
// does a first piece too short to tell whether a data URI starts it. The caller then decodes the
// whole file with DecodeBase64FileBytes.
class Base64FileDecoder {
 public:
  explicit Base64FileDecoder(Base64Format::Alphabet alphabet) : decoder_(alphabet) {}
  // Appends the piece's bytes to `output`, a writer's own buffer.
  bool Add(std::span<const std::uint8_t> characters, ByteStream& output);
  // Decodes what the pieces left unfinished; no more pieces may follow.
  void Finish(ByteStream& output);
  // The same into a buffer of the decoder's own, which Decoded() shows until the next call.
  bool Add(std::span<const std::uint8_t> characters);
  void Finish();
  std::span<const std::uint8_t> Decoded() const { return output_.Content(); }

 private:
  bool MayHoldWrappers(std::span<const std::uint8_t> characters) const;

  Base64BytesDecoder decoder_;
  bool at_start_ = true;
  // The last bytes of the pieces so far, where a PEM boundary may have begun.
  Bytes seam_;
  ByteStream output_;
};

// The bytes of a whole Base64 text file, read as UTF-8, its wrappers read first as
// DecodeBase64Bytes reads them (`wrappers`, when given, says which).
Bytes DecodeBase64FileBytes(std::span<const std::uint8_t> text, Base64Format::Alphabet alphabet,
                            Base64Wrappers* wrappers = nullptr);

}  // namespace codec
