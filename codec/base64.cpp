#include "base64.h"

#include <algorithm>
#include <array>

#include "base64_lines.h"
#include "base64_pieces.h"
#include "base64_stream.h"
#include "code_page_base64.h"
#include "encoding_guess.h"
#include "forms/charset.h"
#include "nested_base64.h"
#include "pasted_text.h"
#include "simd/base64_kernels.h"
#include "simd/base64_utf16.h"
#include "utf8.h"
#include "utf8_base64.h"

namespace codec {

// The output stream is declared after the input stream, so it is released first.

// A piece at a time (code_page_base64.h), as UTF-8 goes.
std::u16string EncodeBase64Text(std::u16string_view text, const CodePage& code_page) {
  return EncodeCodePageBase64Text(text, code_page, {});
}

std::u16string DecodeBase64Text(std::u16string_view text, const CodePage& code_page) {
  return DecodeCodePageBase64Text(text, code_page, Base64Format::Alphabet::Standard);
}

namespace {

bool LooksUrlSafe(std::u16string_view text) {
  bool url_safe_character = false;
  for (const char16_t c : text) {
    if (c == u'+' || c == u'/') return false;
    url_safe_character |= c == u'-' || c == u'_';
  }
  return url_safe_character;
}

}  // namespace

// UTF-8 and the code pages go a piece at a time (utf8_base64.h, code_page_base64.h). For UTF-16
// the input stream goes as soon as it has been read, before the text is built: the memory it gives
// back is then the first the text fills, and memory used a moment ago fills much faster than
// memory the machine has not handed out for a while.
std::u16string EncodeBase64Text(std::u16string_view text, const TextEncoding& encoding,
                                const Base64Format& format) {
  if (format.per_line) return EncodeBase64Lines(text, encoding, format);
  if (encoding.GetKind() == TextEncoding::Kind::Utf8) return EncodeUtf8Base64Text(text, format);
  if (encoding.GetKind() == TextEncoding::Kind::CodePage) {
    return EncodeCodePageBase64Text(text, *encoding.GetCodePage(), format);
  }
  ByteStream output;
  {
    ByteStream input(encoding.TextToBytes(text));
    output.Reserve(EncodedLength(input.Size(), format.lines));
    EncodeBase64Stream(input, output, format);
  }
  return encoding.Base64BytesToText(output.Content());
}

namespace {

// The bytes of Base64 text whose forms and wrappers have been read.
Bytes DecodeUnwrappedBytes(std::u16string_view text, Base64Format::Alphabet alphabet) {
  Bytes result;
  result.reserve(DecodedLengthBound(text.size()));
  DecodeBase64InPieces(text, alphabet, kUtf8PieceUnits, [&](ByteStream& output, bool) {
    result.insert(result.end(), output.Content().begin(), output.Content().end());
    output.Clear();
  });
  return result;
}

// A text form's text, as it stands: the form has read its own bytes in its own encoding.
std::u16string TextOfForm(forms::PastedForm form, DecodeHints& seen) {
  seen.times = std::move(form.times);
  seen.decoded.Add(form.bytes);
  return std::move(*form.text);
}

// The decoded bytes of `text` read in a charset that ICU knows and the menu does not offer.
std::u16string DecodeInCharset(std::u16string_view text, Base64Format::Alphabet alphabet,
                               const std::string& charset, DecodeHints& seen) {
  const Bytes bytes = DecodeUnwrappedBytes(text, alphabet);
  seen.decoded.Add(bytes);
  return *forms::CharsetToText(bytes, charset);
}

// The encoding the data URI or the form names for the bytes, when it is one the program reads;
// otherwise the chosen one.
std::optional<TextEncoding> NamedEncoding(const std::string& charset) {
  if (charset.empty()) return std::nullopt;
  return TextEncoding::ForCharset(charset);
}

std::u16string DecodeUnwrapped(std::u16string_view text, const TextEncoding& encoding,
                               const Base64Format& format, DecodeHints& seen, bool hints) {
  std::u16string result;
  bool utf8_beyond_ascii = false;
  if (encoding.GetKind() == TextEncoding::Kind::Utf8) {
    result = DecodeUtf8Base64Text(text, format.alphabet, kUtf8PieceUnits,
                                  hints ? &seen.decoded : nullptr);
  } else if (encoding.GetKind() == TextEncoding::Kind::CodePage && !hints) {
    result = DecodeCodePageBase64Text(text, *encoding.GetCodePage(), format.alphabet);
  } else {
    ByteStream output;
    {
      ByteStream input(encoding.Base64TextToBytes(text));
      output.Reserve(DecodedLengthBound(input.Size()));
      DecodeBase64Stream(input, output, format.alphabet);
    }
    if (hints) {
      seen.decoded.Add(output.Content());
      utf8_beyond_ascii = IsUtf8BeyondAscii(output.Content());
    }
    result = encoding.BytesToText(output.Content());
  }
  if (hints) {
    seen.likely_encoding = LikelyEncoding(seen.decoded, utf8_beyond_ascii, encoding);
    seen.reads_as_text = encoding.ReadsAsText(seen.decoded.head, seen.decoded.Whole());
  }
  return result;
}

}  // namespace

namespace {

// Text without wrappers, as most is, decoded with the look for them made a piece at a time beside
// the decoding, so that the text is read from memory once; nothing when it may hold some.
std::optional<std::u16string> DecodeIfUnwrapped(std::u16string_view text,
                                                const TextEncoding& encoding,
                                                Base64Format::Alphabet alphabet) {
  switch (encoding.GetKind()) {
    case TextEncoding::Kind::Utf8:
      return DecodeUnwrappedUtf8Base64Text(text, alphabet);
    case TextEncoding::Kind::CodePage:
      return DecodeUnwrappedCodePageBase64Text(text, *encoding.GetCodePage(), alphabet);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::u16string DecodeBase64Text(std::u16string_view text, const TextEncoding& encoding,
                                const Base64Format& format, DecodeHints* hints) {
  if (format.per_line) return DecodeBase64Lines(text, encoding, format, hints);
  // This gives what the whole route below gives text without wrappers when no hints are asked
  // for; text with some starts again there.
  if (hints == nullptr) {
    if (std::optional<std::u16string> plain = DecodeIfUnwrapped(text, encoding, format.alphabet)) {
      return std::move(*plain);
    }
  }
  // The hints cost a pass or two over the text and the bytes: only when they are asked for.
  DecodeHints seen;
  std::u16string storage;
  PastedText pasted = ReadPastedText(text, storage, seen.wrappers);
  std::u16string result;
  if (pasted.text_form) {
    result = TextOfForm(std::move(*pasted.text_form), seen);
  } else {
    text = pasted.base64;
    // A form's Base64 text is its own: the "-" of "UTF-8" in a mail header is no URL-safe hint.
    if (hints != nullptr && !seen.wrappers.form) {
      seen.looks_url_safe =
          format.alphabet == Base64Format::Alphabet::Standard && LooksUrlSafe(text);
    }
    const std::string& charset = seen.wrappers.charset;
    const std::optional<TextEncoding> named = NamedEncoding(charset);
    seen.charset_read = named || (!charset.empty() && forms::IsKnownCharset(charset));
    if (seen.charset_read && !named) {
      result = DecodeInCharset(text, format.alphabet, charset, seen);
    } else {
      result = DecodeUnwrapped(text, named.value_or(encoding), format, seen, hints != nullptr);
    }
    if (hints != nullptr) seen.nested_base64 = LooksLikeBase64Text(seen.decoded);
  }
  if (hints != nullptr) *hints = std::move(seen);
  return result;
}

std::u16string EncodeBase64Bytes(std::span<const std::uint8_t> bytes, const Base64Format& format) {
  std::u16string result;
  result.reserve(EncodedLength(bytes.size(), format.lines));
  AppendBase64Bytes(bytes, format, result);
  return result;
}

namespace {

// Lines, or groups, per call of a vector kernel: the buffer they go through stays in the cache.
constexpr std::size_t kBulkLines = 64;
constexpr std::size_t kBulkGroups = kBulkLines * kLineLength / 4;

// The vector kernels' share of AppendBase64Bytes, written as UTF-16 as they encode: whole lines
// (whole blocks of groups when unwrapped) from the start of `bytes`. Returns how many bytes they
// took; the rest, less than a line's, is the plain loop's.
std::size_t AppendInBulk(const simd::Base64Kernels& kernels, std::span<const std::uint8_t> bytes,
                         const Base64Format& format, std::u16string& text) {
  std::array<char16_t, kBulkLines*(kLineLength + 2) + simd::kKernelSlack> buffer;
  const bool lined = format.lines == Base64Format::Lines::Every76;
  std::size_t i = 0;
  for (;;) {
    const std::uint8_t* in = bytes.data() + i;
    const std::size_t readable = bytes.size() - i;
    std::size_t taken = 0;
    std::size_t written = 0;
    if (lined) {
      const std::size_t lines = std::min(kBulkLines, readable / kBytesPerLine);
      const std::size_t done =
          lines == 0 ? 0
                     : kernels.encode_lines16(in, lines, readable, buffer.data(), format.alphabet);
      taken = done * kBytesPerLine;
      written = done * (kLineLength + 2);
    } else {
      const std::size_t groups = std::min(kBulkGroups, readable / 3);
      const std::size_t done =
          groups == 0
              ? 0
              : kernels.encode_groups16(in, groups, readable, buffer.data(), format.alphabet);
      taken = done * 3;
      written = done * 4;
    }
    if (taken == 0) return i;
    text.append(buffer.data(), written);
    i += taken;
  }
}

}  // namespace

void AppendBase64Bytes(std::span<const std::uint8_t> bytes, const Base64Format& format,
                       std::u16string& text) {
  AppendBase64Bytes(bytes, format, text, ActiveCodecPath());
}

void AppendBase64Bytes(std::span<const std::uint8_t> bytes, const Base64Format& format,
                       std::u16string& text, CodecPath path) {
  // The kernels' whole lines end where a line ends, so the plain loop below starts a line.
  bytes = bytes.subspan(AppendInBulk(simd::KernelsFor(path), bytes, format, text));
  // Whole lines at a time through buffers that stay in the cache, so that the line breaks fall
  // where one call on all the bytes would put them and no copy of the bytes is made.
  constexpr std::size_t kPieceBytes = 256 * kBytesPerLine;
  ByteStream input;
  ByteStream output;
  input.Reserve(kPieceBytes);
  output.Reserve(EncodedLength(kPieceBytes, format.lines));
  for (std::size_t i = 0; i < bytes.size(); i += kPieceBytes) {
    input.Clear();
    input.Append(bytes.subspan(i, std::min(kPieceBytes, bytes.size() - i)));
    output.Clear();
    EncodeBase64Stream(input, output, format, path);
    // Base64 is ASCII, which UTF-8 reads one for one.
    AppendUtf8Text(output.Content(), text);
  }
}

Bytes DecodeBase64Bytes(std::u16string_view text, Base64Format::Alphabet alphabet,
                        Base64Wrappers* wrappers) {
  std::u16string storage;
  Base64Wrappers found;
  PastedText pasted = ReadPastedText(text, storage, found);
  if (wrappers != nullptr) *wrappers = found;
  if (pasted.text_form) return std::move(pasted.text_form->bytes);
  return DecodeUnwrappedBytes(pasted.base64, alphabet);
}

bool Base64PieceDecoder::Add(std::u16string_view piece) {
  // "-----BEGIN " less one unit: the most of a boundary that one piece can end with.
  constexpr std::size_t kSeam = 10;
  if (at_start_) {
    const std::size_t start = piece.find_first_not_of(u" \t\r\n\"'`");
    if (start == piece.npos || piece.size() - start < kSeam) return false;
  }
  const std::u16string seam = last_units_ + std::u16string(piece.substr(0, kSeam));
  if (MayHoldWrappers(piece, at_start_) || MayHoldWrappers(seam, false)) return false;
  at_start_ = false;
  last_units_ = piece.substr(piece.size() - std::min(piece.size(), kSeam));
  if (encoding_.GetKind() == TextEncoding::Kind::CodePage) {
    narrow_ = encoding_.Base64TextToBytes(piece);
    Decode(narrow_, false);
    return true;
  }
  // What Base64TextToBytes gives for the Unicode encodings, narrowed straight into the input
  // stream's own buffer behind the partial group, so the piece's bytes are never copied.
  Bytes characters = std::move(input_).TakeContent();
  characters.assign(partial_group_.begin(), partial_group_.end());
  characters.resize(partial_group_.size() + piece.size());
  NarrowBase64Text(piece, characters.data() + partial_group_.size(), path_);
  input_ = ByteStream(std::move(characters));
  output_.Clear();
  DecodeBase64Stream(input_, output_, alphabet_, &partial_group_, path_);
  return true;
}

void Base64PieceDecoder::Finish() {
  Decode({}, true);
}

void Base64PieceDecoder::Decode(std::span<const std::uint8_t> characters, bool last) {
  input_.Clear();
  input_.Append(partial_group_);
  input_.Append(characters);
  output_.Clear();
  DecodeBase64Stream(input_, output_, alphabet_, last ? nullptr : &partial_group_, path_);
}

std::u16string EncodeBase64Text(std::u16string_view text) {
  return EncodeBase64Text(text, CodePage::System());
}

std::u16string DecodeBase64Text(std::u16string_view text) {
  return DecodeBase64Text(text, CodePage::System());
}

}  // namespace codec
