#include "utf8.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "ascii_runs.h"
#include "simd/text_kernels.h"

namespace codec {
namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;
// Units handed to ICU at a time when writing UTF-8.
constexpr std::size_t kUtf8Piece = 256;

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsContinuationByte(std::uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// The lead byte's sequence length and the range its second byte must fall in (Unicode table 3-7);
// length 0 for a byte that starts no sequence.
struct Utf8Lead {
  std::size_t length;
  std::uint8_t low;
  std::uint8_t high;
};

Utf8Lead LeadOf(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};  // nothing past U+10FFFF
  return {0, 0, 0};
}

// Converts bytes from `i` on into `out`, which has room for `room` units, until the bytes run out
// or fewer than kChunk places are left; returns how many units it wrote and advances `i`. An
// ill-formed sequence gives one U+FFFD for its longest start that could have begun a character
// (its maximal subpart), and the bytes after that are read afresh.
std::size_t DecodeUtf8(const simd::TextKernels& kernels, std::span<const std::uint8_t> bytes,
                       std::size_t& i, char16_t* out, std::size_t room) {
  char16_t* o = out;
  char16_t* const last = out + room - kChunk;
  const std::size_t n = bytes.size();
  while (i < n && o <= last) {
    const std::uint8_t lead = bytes[i];
    const std::size_t room_left = static_cast<std::size_t>(last - o) + kChunk;
    if (lead < 0x80) {
      // As much of the ASCII run as the kernel takes, up to the room left.
      const std::size_t ascii =
          kernels.widen_ascii(bytes.data() + i, std::min(n - i, room_left), o);
      const std::size_t taken = ascii == 0 ? 1 : ascii;
      if (ascii == 0) *o = lead;
      i += taken;
      o += taken;
      continue;
    }
    // Chinese, Japanese and Korean text is nearly all well-formed three-byte sequences: a run of
    // them to the kernel, and what it leaves in a loop of its own.
    if ((lead & 0xF0) == 0xE0) {
      const std::size_t run_start = i;
      const std::size_t run =
          kernels.read_utf8_three(bytes.data() + i, std::min(n - i, 3 * room_left), o);
      i += run;
      o += run / 3;
      for (; i + 2 < n && o <= last; i += 3) {
        const std::uint8_t* c = bytes.data() + i;
        const std::uint32_t code_point =
            (c[0] & 0x0Fu) << 12 | (c[1] & 0x3Fu) << 6 | (c[2] & 0x3Fu);
        const bool three_bytes = (c[0] & 0xF0) == 0xE0 && (c[1] & 0xC0) == 0x80 &&
                                 (c[2] & 0xC0) == 0x80 && code_point >= 0x800 &&
                                 (code_point & 0xF800) != 0xD800;
        if (!three_bytes) break;
        *o++ = static_cast<char16_t>(code_point);
      }
      if (i != run_start) continue;
    }
    const Utf8Lead form = LeadOf(lead);
    std::size_t k = 1;  // bytes of the sequence read so far
    std::uint32_t code_point = lead & (0x7F >> form.length);
    while (k < form.length && i + k < n) {
      const std::uint8_t next = bytes[i + k];
      const bool fits = k == 1 ? next >= form.low && next <= form.high : IsContinuationByte(next);
      if (!fits) break;
      code_point = code_point << 6 | (next & 0x3F);
      ++k;
    }
    if (form.length == 0 || k < form.length) {
      *o++ = kReplacementCharacter;
    } else if (code_point < 0x10000) {
      *o++ = static_cast<char16_t>(code_point);
    } else {
      *o++ = static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
    }
    i += k;
  }
  return static_cast<std::size_t>(o - out);
}

// The plain path's writer: its own loop for ASCII, ICU's beyond.
std::size_t WriteUtf8WithIcu(std::u16string_view text, std::uint8_t* const out) {
  std::uint8_t* const room_end = out + text.size() * 3;
  std::uint8_t* o = out;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t ascii = NarrowAscii(text.data() + i, n - i, o);
    i += ascii;
    o += ascii;
    if (i == n) break;
    // Beyond ASCII, ICU's loop is the faster (codec_bench's Utf8Write cases), a piece at a time so
    // that ASCII runs after it take the fast path again. A piece never ends right after a high
    // surrogate, which may pair with the unit after it.
    std::size_t end = std::min(n, i + kUtf8Piece);
    while (end < n && IsHighSurrogate(text[end - 1]))
      ++end;
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(reinterpret_cast<char*>(o),
                       static_cast<int32_t>(std::min<std::size_t>(
                           static_cast<std::size_t>(room_end - o), INT32_MAX)),
                       &written, text.data() + i, static_cast<int32_t>(end - i), 0xFFFD, nullptr,
                       &status);
    if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
    o += written;
    i = end;
  }
  return static_cast<std::size_t>(o - out);
}

// One character from text[i] on, a surrogate pair as one, a lone surrogate as U+FFFD, as ICU
// writes them; advances `i` past its units.
std::uint8_t* WriteCharacter(std::u16string_view text, std::size_t& i, std::uint8_t* o) {
  char32_t c = text[i++];
  if (c < 0x80) {
    *o++ = static_cast<std::uint8_t>(c);
    return o;
  }
  if (c < 0x800) {
    *o++ = static_cast<std::uint8_t>(0xC0 | c >> 6);
    *o++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return o;
  }
  if ((c & 0xF800) == 0xD800) {
    const bool paired = c <= 0xDBFF && i < text.size() && (text[i] & 0xFC00) == 0xDC00;
    if (!paired) {
      c = kReplacementCharacter;
    } else {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00u);
      *o++ = static_cast<std::uint8_t>(0xF0 | c >> 18);
      *o++ = static_cast<std::uint8_t>(0x80 | (c >> 12 & 0x3F));
      *o++ = static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F));
      *o++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
      return o;
    }
  }
  *o++ = static_cast<std::uint8_t>(0xE0 | c >> 12);
  *o++ = static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F));
  *o++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  return o;
}

// The vector paths' writer: the kernels take ASCII and three-byte runs, and a chunk at a time
// goes character by character between them.
std::size_t WriteUtf8WithKernels(const simd::TextKernels& kernels, std::u16string_view text,
                                 std::uint8_t* const out) {
  std::uint8_t* o = out;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t ascii = kernels.narrow_ascii(text.data() + i, n - i, o);
    i += ascii;
    o += ascii;
    const std::size_t three = kernels.write_utf8_three(text.data() + i, n - i, o);
    i += three;
    o += 3 * three;
    for (const std::size_t end = std::min(n, i + kChunk); i < end;)
      o = WriteCharacter(text, i, o);
  }
  return static_cast<std::size_t>(o - out);
}

}  // namespace

std::size_t WriteUtf8(std::u16string_view text, std::uint8_t* out) {
  return WriteUtf8(text, out, ActiveCodecPath());
}

std::size_t WriteUtf8(std::u16string_view text, std::uint8_t* out, CodecPath path) {
  if (path == CodecPath::Scalar) return WriteUtf8WithIcu(text, out);
  return WriteUtf8WithKernels(simd::TextKernelsFor(path), text, out);
}

Bytes TextToUtf8(std::u16string_view text) {
  return TextToUtf8(text, ActiveCodecPath());
}

Bytes TextToUtf8(std::u16string_view text, CodecPath path) {
  // Written into room for the worst case, then cut to size.
  Bytes bytes;
  bytes.resize(text.size() * 3);
  bytes.resize(WriteUtf8(text, bytes.data(), path));
  return bytes;
}

void AppendUtf8Text(std::span<const std::uint8_t> bytes, std::u16string& text) {
  AppendUtf8Text(bytes, text, ActiveCodecPath());
}

// Converted a piece at a time through a small buffer and appended, so that the text only touches
// the memory it fills.
void AppendUtf8Text(std::span<const std::uint8_t> bytes, std::u16string& text, CodecPath path) {
  const simd::TextKernels& kernels = simd::TextKernelsFor(path);
  std::array<char16_t, 1024> piece;
  std::size_t i = 0;
  while (i < bytes.size()) {
    text.append(piece.data(), DecodeUtf8(kernels, bytes, i, piece.data(), piece.size()));
  }
}

std::u16string Utf8ToText(std::span<const std::uint8_t> bytes) {
  return Utf8ToText(bytes, ActiveCodecPath());
}

std::u16string Utf8ToText(std::span<const std::uint8_t> bytes, CodecPath path) {
  // Every byte gives at most one unit. (Counting the units first costs more than the room it
  // saves, which is only address space: the text touches just what it fills.)
  std::u16string text;
  text.reserve(bytes.size());
  AppendUtf8Text(bytes, text, path);
  return text;
}

std::size_t IncompleteUtf8Tail(std::span<const std::uint8_t> bytes) {
  // No sequence takes a byte that is not a continuation byte as its second, third or fourth, so
  // the last such byte is where the reading of the tail starts.
  const std::size_t n = bytes.size();
  for (std::size_t k = 1; k <= std::min<std::size_t>(3, n); ++k) {
    const std::uint8_t byte = bytes[n - k];
    if (!IsContinuationByte(byte)) return LeadOf(byte).length > k ? k : 0;
  }
  return 0;
}

// NarrowBase64Text is in simd/base64_utf16.cpp, beside its vector kernels.

bool IsUtf8BeyondAscii(std::span<const std::uint8_t> bytes) {
  bool beyond_ascii = false;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (i + 8 <= bytes.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, sizeof word);
      if ((word & kByteHighBits) == 0) {
        i += 8;
        continue;
      }
    }
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    const Utf8Lead form = LeadOf(bytes[i]);
    if (form.length == 0 || i + form.length > bytes.size()) return false;
    if (bytes[i + 1] < form.low || bytes[i + 1] > form.high) return false;
    for (std::size_t k = 2; k < form.length; ++k) {
      if (!IsContinuationByte(bytes[i + k])) return false;
    }
    const std::size_t length = form.length;
    beyond_ascii = true;
    i += length;
  }
  return beyond_ascii;
}

}  // namespace codec
