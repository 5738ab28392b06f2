#include <algorithm>
#include <array>
#include <cstring>

#include "base64_stream.h"
#include "base64_tables.h"
#include "byte_order.h"
#include "simd/base64_in_place.h"
#include "simd/base64_kernels.h"

namespace codec {
namespace {

inline constexpr std::size_t kGroupsPerLine = kLineLength / 4;
// A full block is 680 characters; at most nine line breaks can fall among them.
inline constexpr std::size_t kEncodeBufferSize = kEncodeBlockSize / 3 * 4 + 9 * 2;

// `pairs` below is the alphabet's table of character pairs (EncoderTables::pairs).

// Eight characters for the two groups in the top six bytes of `bits`.
CODEC_ALWAYS_INLINE std::uint64_t EncodeTwoGroups(const std::uint16_t* pairs, std::uint64_t bits) {
  std::uint16_t four[4] = {pairs[bits >> 52], pairs[bits >> 40 & 0xFFF], pairs[bits >> 28 & 0xFFF],
                           pairs[bits >> 16 & 0xFFF]};
  std::uint64_t characters;
  std::memcpy(&characters, four, sizeof characters);
  return characters;
}

// Four characters for the full group at `in`.
CODEC_ALWAYS_INLINE void EncodeOneGroup(const std::uint16_t* pairs, const std::uint8_t* in,
                                        std::uint8_t* out) {
  const std::uint32_t value = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
  std::memcpy(out, &pairs[value >> 12], 2);
  std::memcpy(out + 2, &pairs[value & 0xFFF], 2);
}

// Full 3-byte groups, two characters per 12-bit lookup: two groups at a time while an eight-byte
// load stays before `in_end`, the rest one at a time.
void EncodeFullGroups(const std::uint16_t* pairs, const std::uint8_t* in, std::size_t groups,
                      std::uint8_t* out, const std::uint8_t* in_end) {
  for (; groups >= 2 && in + 8 <= in_end; groups -= 2, in += 6, out += 8) {
    const std::uint64_t characters = EncodeTwoGroups(pairs, LoadBigEndian64(in));
    std::memcpy(out, &characters, 8);
  }
  for (; groups > 0; --groups, in += 3, out += 4)
    EncodeOneGroup(pairs, in, out);
}

// A whole line's 57 bytes to its 76 characters, in a loop of fixed length.
void EncodeLineCharacters(const std::uint16_t* pairs, const std::uint8_t* in, std::uint8_t* out) {
  static_assert(kGroupsPerLine == 9 * 2 + 1);
  for (int pair = 0; pair < 9; ++pair, in += 6, out += 8) {
    const std::uint64_t characters = EncodeTwoGroups(pairs, LoadBigEndian64(in));
    std::memcpy(out, &characters, 8);
  }
  EncodeOneGroup(pairs, in, out);
}

// One whole line and its CR LF. Returns the end of what it wrote.
std::uint8_t* EncodeLine(const std::uint16_t* pairs, const std::uint8_t* in, std::uint8_t* out) {
  EncodeLineCharacters(pairs, in, out);
  out[kLineLength] = '\r';
  out[kLineLength + 1] = '\n';
  return out + kLineLength + 2;
}

void EncodeGroup(std::string_view alphabet, const std::uint8_t group[3], int count,
                 std::uint8_t* destination) {
  destination[0] = static_cast<std::uint8_t>(alphabet[group[0] >> 2]);
  destination[1] = static_cast<std::uint8_t>(alphabet[(group[0] << 4 | group[1] >> 4) & 63]);
  destination[2] =
      count < 2 ? kPad : static_cast<std::uint8_t>(alphabet[(group[1] << 2 | group[2] >> 6) & 63]);
  destination[3] = count < 3 ? kPad : static_cast<std::uint8_t>(alphabet[group[2] & 63]);
}

// The input's last group, when it is short: xx== or xxx=.
std::uint8_t* EncodeLastGroup(std::string_view alphabet, const std::uint8_t* in, std::size_t count,
                              std::uint8_t* out) {
  std::uint8_t group[3] = {0, 0, 0};
  std::copy(in, in + count, group);
  EncodeGroup(alphabet, group, static_cast<int>(count), out);
  return out + 4;
}

// One line with no breaks: whole lines' worth of groups by the fixed-length loop, then the rest.
void EncodeUnwrapped(const EncoderTables& t, ByteStream& input, ByteStream& output) {
  std::array<std::uint8_t, kEncodeBlockSize> block;
  std::array<std::uint8_t, kEncodeBlockSize / 3 * 4> buffer;
  for (std::size_t n; (n = input.Read(block)) != 0;) {
    // Line-sized runs take the fixed-length loop, as they do with line breaks.
    std::size_t i = 0;
    std::uint8_t* out = buffer.data();
    for (; i + kBytesPerLine <= n; i += kBytesPerLine, out += kLineLength)
      EncodeLineCharacters(t.pairs.data(), block.data() + i, out);
    const std::size_t full = (n - i) / 3;
    EncodeFullGroups(t.pairs.data(), block.data() + i, full, out, block.data() + n);
    i += full * 3;
    out += full * 4;
    if (i < n) out = EncodeLastGroup(t.alphabet, block.data() + i, n - i, out);
    output.Append({buffer.data(), out});
  }
}

// The vector kernels' share, straight from the input's bytes into the output's: whole lines, or
// whole blocks of groups when unwrapped, from the input's position, which is moved past them. What
// they leave (never more than a line) is the plain loops'; as whole lines come first, the plain
// loops start at the beginning of a line, as they would have there.
void EncodeInBulk(const simd::Base64Kernels& kernels, ByteStream& input, ByteStream& output,
                  const Base64Format& format) {
  if (!kernels.vector) return;
  const std::span<const std::uint8_t> bytes = input.Content().subspan(input.Position());
  std::size_t taken = 0;
  if (format.lines == Base64Format::Lines::Every76) {
    const std::size_t lines = bytes.size() / kBytesPerLine;
    if (lines == 0) return;
    simd::AppendInPlace(output, lines * (kLineLength + 2), [&](std::uint8_t* out) {
      const std::size_t done =
          kernels.encode_lines(bytes.data(), lines, bytes.size(), out, format.alphabet);
      taken = done * kBytesPerLine;
      return done * (kLineLength + 2);
    });
  } else {
    const std::size_t groups = bytes.size() / 3;
    if (groups == 0) return;
    simd::AppendInPlace(output, groups * 4, [&](std::uint8_t* out) {
      const std::size_t done =
          kernels.encode_groups(bytes.data(), groups, bytes.size(), out, format.alphabet);
      taken = done * 3;
      return done * 4;
    });
  }
  input.SetPosition(input.Position() + taken);
}

}  // namespace

void EncodeGroup(const std::uint8_t group[3], int count, std::uint8_t* destination) {
  EncodeGroup(Base64Alphabet, group, count, destination);
}

std::size_t EncodedLength(std::size_t byte_count, Base64Format::Lines lines) {
  const std::size_t groups = (byte_count + 2) / 3;
  const std::size_t breaks = lines == Base64Format::Lines::Every76 ? groups / kGroupsPerLine : 0;
  return groups * 4 + breaks * 2;
}

void EncodeBase64Stream(ByteStream& input, ByteStream& output, const Base64Format& format) {
  EncodeBase64Stream(input, output, format, ActiveCodecPath());
}

void EncodeBase64Stream(ByteStream& input, ByteStream& output, const Base64Format& format,
                        CodecPath path) {
  EncodeInBulk(simd::KernelsFor(path), input, output, format);
  const EncoderTables& t =
      format.alphabet == Base64Format::Alphabet::UrlSafe ? kUrlSafeEncoder : kStandardEncoder;
  if (format.lines == Base64Format::Lines::Unwrapped) {
    EncodeUnwrapped(t, input, output);
    return;
  }
  // Characters on the current output line; carried across blocks so that the line breaks fall
  // every 76 characters of the whole output, not of each block.
  std::size_t LineCount = 0;
  std::array<std::uint8_t, kEncodeBlockSize> block;
  std::array<std::uint8_t, kEncodeBufferSize> buffer;
  for (;;) {
    const std::size_t n = input.Read(block);
    if (n == 0) return;
    std::uint8_t* out = buffer.data();
    // Counts characters just written onto the line, and ends the line when it is full.
    const auto add_to_line = [&](std::size_t characters) {
      LineCount += characters;
      if (LineCount == kLineLength) {
        *out++ = '\r';
        *out++ = '\n';
        LineCount = 0;
      }
    };
    const std::size_t full = n / 3 * 3;
    std::size_t i = 0;
    while (i < full) {
      if (LineCount == 0 && full - i >= kBytesPerLine) {
        out = EncodeLine(t.pairs.data(), block.data() + i, out);
        i += kBytesPerLine;
        continue;
      }
      // As many whole groups as fit on the current line.
      const std::size_t groups = std::min((full - i) / 3, (kLineLength - LineCount) / 4);
      EncodeFullGroups(t.pairs.data(), block.data() + i, groups, out, block.data() + n);
      i += groups * 3;
      out += groups * 4;
      add_to_line(groups * 4);
    }
    if (i < n) {
      out = EncodeLastGroup(t.alphabet, block.data() + i, n - i, out);
      add_to_line(4);
    }
    output.Append({buffer.data(), out});
  }
}

}  // namespace codec
