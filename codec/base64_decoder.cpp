#include <algorithm>
#include <array>
#include <cstring>

#include "base64_stream.h"
#include "base64_tables.h"
#include "byte_order.h"
#include "simd/base64_in_place.h"
#include "simd/base64_kernel_steps.h"
#include "simd/base64_kernels.h"

namespace codec {
namespace {

// 57 bytes, and room for the two spare bytes of a whole-word store at the end.
inline constexpr std::size_t kDecodeBufferSize = kDecodePassSize / 4 * 3 + 2;

const DecoderTables& TablesFor(Base64Format::Alphabet alphabet) {
  return alphabet == Base64Format::Alphabet::UrlSafe ? kUrlSafeDecoder : kStandardDecoder;
}

// The 24 bits of a group of four characters, four lookups ORed together; bit 31 is set when any of
// them is "=" or not a Base64 character at all.
CODEC_ALWAYS_INLINE std::uint32_t GroupBits(const DecoderTables& t,
                                            const std::uint8_t* characters) {
  return t.group_bits[0][characters[0]] | t.group_bits[1][characters[1]] |
         t.group_bits[2][characters[2]] | t.group_bits[3][characters[3]];
}

int DecodeGroup(const DecoderTables& t, const std::uint8_t characters[4], std::uint8_t bytes[3]) {
  // Masked to 7 bits so that no byte can index past the table; callers pass accepted characters.
  const std::int32_t c0 = t.decode[characters[0] & 0x7F];
  const std::int32_t c1 = t.decode[characters[1] & 0x7F];
  const std::int32_t c2 = t.decode[characters[2] & 0x7F];
  const std::int32_t c3 = t.decode[characters[3] & 0x7F];
  // "=" enters the arithmetic as 64 wherever it stands; only in the last two places does it also
  // shorten the group.
  bytes[0] = static_cast<std::uint8_t>(c0 << 2 | c1 >> 4);
  bytes[1] = static_cast<std::uint8_t>(c1 << 4 | c2 >> 2);
  bytes[2] = static_cast<std::uint8_t>(c2 << 6 | c3);
  return 1 + (characters[2] != kPad) + (characters[3] != kPad);
}

void StoreGroup(std::uint32_t value, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(value >> 16);
  out[1] = static_cast<std::uint8_t>(value >> 8);
  out[2] = static_cast<std::uint8_t>(value);
}

// A group of four accepted characters; the common case, with no "=", needs no DecodeGroup.
std::size_t DecodeFullGroup(const DecoderTables& t, const std::uint8_t* characters,
                            std::uint8_t* out) {
  const std::uint32_t value = GroupBits(t, characters);
  if (value & kSlowPathFlag) return static_cast<std::size_t>(DecodeGroup(t, characters, out));
  StoreGroup(value, out);
  return 3;
}

// A whole pass of 76 characters with neither "=" nor a stray byte among them, which is every line
// of well-formed Base64 text but the last. Decodes it into 57 bytes and returns true, or returns
// false as soon as a character needs the general path (the bytes written so far are then unused).
bool DecodeCleanPass(const DecoderTables& t, const std::uint8_t* characters, std::uint8_t* out) {
  static_assert(kDecodePassSize == 9 * 8 + 4);
  for (int step = 0; step < 9; ++step, characters += 8, out += 6) {
    const std::uint32_t first = GroupBits(t, characters);
    const std::uint32_t second = GroupBits(t, characters + 4);
    if ((first | second) & kSlowPathFlag) return false;
    // Six bytes, and two more that the next store overwrites (the buffer has room for them).
    StoreBigEndian64(out, (std::uint64_t{first} << 24 | second) << 16);
  }
  const std::uint32_t last = GroupBits(t, characters);
  if (last & kSlowPathFlag) return false;
  StoreGroup(last, out);
  return true;
}

// The last one to three characters of an input whose accepted characters don't come in fours.
// Two or three are read as if padded with "=" to a full group; a lone one carries too few bits for
// a byte and gives nothing.
std::size_t DecodeTrailingGroup(const DecoderTables& t, const std::uint8_t* characters,
                                std::size_t count, std::uint8_t* out) {
  if (count < 2) return 0;
  std::uint8_t padded[4] = {kPad, kPad, kPad, kPad};
  std::copy(characters, characters + count, padded);
  return static_cast<std::size_t>(DecodeGroup(t, padded, out));
}

}  // namespace

int DecodeGroup(const std::uint8_t characters[4], std::uint8_t bytes[3],
                Base64Format::Alphabet alphabet) {
  return DecodeGroup(TablesFor(alphabet), characters, bytes);
}

std::size_t DecodedLengthBound(std::size_t character_count) {
  return (character_count + 3) / 4 * 3;
}

void SkipToAlphabet(ByteStream& input, Base64Format::Alphabet alphabet) {
  const DecoderTables& t = TablesFor(alphabet);
  std::uint8_t byte = 0;
  while (input.Read({&byte, 1}) == 1) {
    if (t.accepted[byte]) {
      input.SetPosition(input.Position() - 1);
      return;
    }
  }
}

namespace {

// The index of the first byte that the decoder does not take, or end. Base64 text nearly always
// holds accepted bytes only, so first check the whole range a word at a time, without a branch per
// byte.
std::size_t FirstRejected(const DecoderTables& t, std::span<const std::uint8_t> bytes,
                          std::size_t begin, std::size_t end) {
  std::uint32_t rejected = 0;
  std::size_t j = begin;
  for (; j + 8 <= end; j += 8) {
    std::uint64_t word;
    std::memcpy(&word, &bytes[j], sizeof word);
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    for (int k = 0; k < 4; ++k) {
      low |= t.rejected[(word >> (8 * k)) & 0xFF];
      high |= t.rejected[(word >> (32 + 8 * k)) & 0xFF];
    }
    rejected |= low | high;
  }
  for (; j < end; ++j)
    rejected |= t.rejected[bytes[j]];
  if (rejected == 0) return end;
  j = begin;
  while (t.accepted[bytes[j]])
    ++j;
  return j;
}

}  // namespace

std::size_t FillGroupBuffer(ByteStream& input, std::span<std::uint8_t, kDecodePassSize> buffer,
                            Base64Format::Alphabet alphabet) {
  const DecoderTables& t = TablesFor(alphabet);
  std::size_t count = 0;
  for (;;) {
    const std::size_t want = buffer.size() - count;
    const std::size_t got = input.Read(buffer.subspan(count, want));
    const std::size_t end = count + got;
    // Keep the accepted bytes in order and close up the places of the others.
    std::size_t kept = FirstRejected(t, buffer, count, end);
    for (std::size_t j = kept; j < end; ++j) {
      buffer[kept] = buffer[j];
      kept += t.accepted[buffer[j]];
    }
    const bool removed = kept < end;
    count = kept;
    // A short read means the input is used up; otherwise refill the places that were freed.
    if (!removed || got < want) return count;
  }
}

namespace {

// Characters per call of the vector kernel: from the first, short, so that on messy text, where
// the kernel stops almost at once, a call costs little, up to the most, each call making room in
// the output for all it may write.
inline constexpr std::size_t kFirstBulkCharacters = 4096;
inline constexpr std::size_t kMostBulkCharacters = 1 << 20;

// The vector kernel's share from the input's position, a group boundary, straight from the
// input's bytes into the output's: clean groups, and the line breaks between them. The position is
// moved past them; the plain loop takes over where the kernel stops. Returns how many characters
// it took.
std::size_t DecodeInBulk(const simd::Base64Kernels& kernels, ByteStream& input, ByteStream& output,
                         Base64Format::Alphabet alphabet) {
  const std::span<const std::uint8_t> characters = input.Content().subspan(input.Position());
  std::size_t i = 0;
  std::size_t bulk = kFirstBulkCharacters;
  for (bool more = true; more && i < characters.size();
       bulk = std::min(4 * bulk, kMostBulkCharacters)) {
    const std::size_t offered = std::min(bulk, characters.size() - i);
    std::size_t taken = 0;
    simd::AppendInPlace(output, offered / 4 * 3 + simd::kKernelSlack, [&](std::uint8_t* out) {
      std::size_t written = 0;
      taken = kernels.decode(characters.data() + i, offered, out, &written, alphabet);
      return written;
    });
    i += taken;
    // A kernel that stopped well before the end of what it was offered met what it cannot take.
    more = taken != 0 && offered - taken < 2 * simd::kLineStride;
  }
  input.SetPosition(input.Position() + i);
  return i;
}

// Whether to try the vector kernel before a plain pass. A try that takes less than a pass means
// messy text, where a try before every pass costs more than the kernel saves: the plain loop then
// goes on alone for a number of passes that doubles with each such try, up to kMostPlainPasses,
// and a try that takes a pass or more brings the kernel back before every pass.
class KernelBackOff {
 public:
  explicit KernelBackOff(bool vector) : vector_(vector) {}
  bool Due() {
    if (!vector_) return false;
    if (wait_ == 0) return true;
    --wait_;
    return false;
  }
  void Took(std::size_t characters) {
    if (characters >= kDecodePassSize) {
      next_ = 1;
      return;
    }
    wait_ = next_;
    next_ = std::min(2 * next_, kMostPlainPasses);
  }

 private:
  // About 5000 characters: the most that clean text after messy text can lose to the plain loop.
  static constexpr std::size_t kMostPlainPasses = 64;
  bool vector_;
  std::size_t wait_ = 0;
  std::size_t next_ = 1;
};

}  // namespace

void DecodeBase64Stream(ByteStream& input, ByteStream& output, Base64Format::Alphabet alphabet,
                        Bytes* partial_group) {
  DecodeBase64Stream(input, output, alphabet, partial_group, ActiveCodecPath());
}

void DecodeBase64Stream(ByteStream& input, ByteStream& output, Base64Format::Alphabet alphabet,
                        Bytes* partial_group, CodecPath path) {
  const simd::Base64Kernels& kernels = simd::KernelsFor(path);
  const DecoderTables& t = TablesFor(alphabet);
  std::array<std::uint8_t, kDecodePassSize> characters;
  std::array<std::uint8_t, kDecodeBufferSize> bytes;
  KernelBackOff back_off(kernels.vector);
  if (partial_group != nullptr) partial_group->clear();
  for (;;) {
    SkipToAlphabet(input, alphabet);
    if (back_off.Due()) {
      const std::size_t taken = DecodeInBulk(kernels, input, output, alphabet);
      back_off.Took(taken);
      if (taken != 0) continue;
    }
    // A clean line goes through in bulk. Anything else (a stray byte, "=", the end of the input)
    // is read again from the same place by FillGroupBuffer, with the same outcome as if the bulk
    // path had never looked.
    const std::size_t start = input.Position();
    if (input.Read(characters) == kDecodePassSize &&
        DecodeCleanPass(t, characters.data(), bytes.data())) {
      output.Append({bytes.data(), kDecodePassSize / 4 * 3});
      continue;
    }
    input.SetPosition(start);
    const std::size_t n = FillGroupBuffer(input, characters, alphabet);
    if (n == 0) return;
    // Every pass but the last holds exactly 76 characters, so groups never straddle two passes.
    std::uint8_t* out = bytes.data();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
      out += DecodeFullGroup(t, &characters[i], out);
    if (partial_group != nullptr) {
      partial_group->assign(&characters[i], &characters[n]);
    } else {
      out += DecodeTrailingGroup(t, &characters[i], n - i, out);
    }
    output.Append({bytes.data(), out});
  }
}

}  // namespace codec
