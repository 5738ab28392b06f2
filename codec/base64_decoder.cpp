#include <algorithm>
#include <array>

#include "base64_stream.h"
#include "base64_tables.h"

namespace codec {
namespace {

inline constexpr std::size_t kDecodeBufferSize = kDecodePassSize / 4 * 3;

// A group of four accepted characters; the common case, with no "=", is four lookups.
std::size_t DecodeFullGroup(const std::uint8_t* characters, std::uint8_t* out) {
  const std::uint32_t value =
      kGroupBits[0][characters[0]] | kGroupBits[1][characters[1]] |
      kGroupBits[2][characters[2]] | kGroupBits[3][characters[3]];
  if (value & kPadFlag) return static_cast<std::size_t>(DecodeGroup(characters, out));
  out[0] = static_cast<std::uint8_t>(value >> 16);
  out[1] = static_cast<std::uint8_t>(value >> 8);
  out[2] = static_cast<std::uint8_t>(value);
  return 3;
}

// The last one to three characters of an input whose accepted characters don't come in fours.
// Two or three are read as if padded with "=" to a full group; a lone one carries too few bits for
// a byte and gives nothing.
std::size_t DecodeTrailingGroup(const std::uint8_t* characters, std::size_t count,
                                std::uint8_t* out) {
  if (count < 2) return 0;
  std::uint8_t padded[4] = {kPad, kPad, kPad, kPad};
  std::copy(characters, characters + count, padded);
  return static_cast<std::size_t>(DecodeGroup(padded, out));
}

}  // namespace

int DecodeGroup(const std::uint8_t characters[4], std::uint8_t bytes[3]) {
  // Masked to 7 bits so that no byte can index past the table; callers pass accepted characters.
  const std::int32_t c0 = Base64DecodeTable[characters[0] & 0x7F];
  const std::int32_t c1 = Base64DecodeTable[characters[1] & 0x7F];
  const std::int32_t c2 = Base64DecodeTable[characters[2] & 0x7F];
  const std::int32_t c3 = Base64DecodeTable[characters[3] & 0x7F];
  // "=" enters the arithmetic as 64 wherever it stands; only in the last two places does it also
  // shorten the group.
  bytes[0] = static_cast<std::uint8_t>(c0 << 2 | c1 >> 4);
  bytes[1] = static_cast<std::uint8_t>(c1 << 4 | c2 >> 2);
  bytes[2] = static_cast<std::uint8_t>(c2 << 6 | c3);
  return 1 + (characters[2] != kPad) + (characters[3] != kPad);
}

std::size_t DecodedLengthBound(std::size_t character_count) {
  return (character_count + 3) / 4 * 3;
}

void SkipToAlphabet(ByteStream& input) {
  std::uint8_t byte = 0;
  while (input.Read({&byte, 1}) == 1) {
    if (kAccepted[byte]) {
      input.SetPosition(input.Position() - 1);
      return;
    }
  }
}

std::size_t FillGroupBuffer(ByteStream& input, std::span<std::uint8_t, kDecodePassSize> buffer) {
  std::size_t count = 0;
  for (;;) {
    const std::size_t want = buffer.size() - count;
    const std::size_t got = input.Read(buffer.subspan(count, want));
    // Keep the accepted bytes in order and close up the places of the others.
    std::size_t kept = count;
    for (std::size_t j = count; j < count + got; ++j) {
      buffer[kept] = buffer[j];
      kept += kAccepted[buffer[j]];
    }
    const bool removed = kept < count + got;
    count = kept;
    // A short read means the input is used up; otherwise refill the places that were freed.
    if (!removed || got < want) return count;
  }
}

void DecodeBase64Stream(ByteStream& input, ByteStream& output) {
  std::array<std::uint8_t, kDecodePassSize> characters;
  std::array<std::uint8_t, kDecodeBufferSize> bytes;
  for (;;) {
    SkipToAlphabet(input);
    const std::size_t n = FillGroupBuffer(input, characters);
    if (n == 0) return;
    // Every pass but the last holds exactly 76 characters, so groups never straddle two passes.
    std::uint8_t* out = bytes.data();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) out += DecodeFullGroup(&characters[i], out);
    out += DecodeTrailingGroup(&characters[i], n - i, out);
    output.Append({bytes.data(), out});
  }
}

}  // namespace codec
