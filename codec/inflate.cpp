#include "inflate.h"

// zlib's input pointer is then const, as it is used.
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace codec {
namespace {

// The most output between two looks at the limits and at the caller's wish to stop.
constexpr std::size_t kPiece = std::size_t{1} << 20;
// Allowed beyond the ratio, for the start of a stream, where a few input bytes make a lot.
constexpr std::size_t kRatioSlack = 64 * 1024;
// zlib counts in unsigned int.
constexpr std::size_t kMostPerCall = std::numeric_limits<unsigned int>::max();

constexpr std::array<std::uint8_t, 2> kGzipMagic = {0x1F, 0x8B};

bool IsGzipMember(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == kGzipMagic[0] && bytes[1] == kGzipMagic[1];
}

// A member, or one cut after its first byte.
bool MayStartMember(std::span<const std::uint8_t> bytes) {
  return IsGzipMember(bytes) || (bytes.size() == 1 && bytes[0] == kGzipMagic[0]);
}

constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();

std::size_t SaturatedProduct(std::size_t a, std::size_t b) {
  return b != 0 && a > kMost / b ? kMost : a * b;
}

std::size_t SaturatedSum(std::size_t a, std::size_t b) {
  return a > kMost - b ? kMost : a + b;
}

// The most output the limits allow once `consumed` input bytes are read.
std::size_t RatioLimit(const InflateLimits& limits, std::size_t consumed) {
  return SaturatedSum(SaturatedProduct(limits.max_ratio, consumed), kRatioSlack);
}

// One zlib stream over the input, member after member of a gzip.
class Inflater {
 public:
  enum class State { kGoing, kEnded, kTruncated, kCorrupt };

  Inflater(std::span<const std::uint8_t> input, Compression kind) : input_(input), kind_(kind) {
    // 16 + 15: a gzip wrapper and the largest window; -15: no wrapper at all.
    const int window_bits = kind == Compression::Gzip   ? 16 + MAX_WBITS
                            : kind == Compression::Zlib ? MAX_WBITS
                                                        : -MAX_WBITS;
    if (inflateInit2(&stream_, window_bits) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  State GetState() const { return state_; }
  std::size_t Consumed() const { return consumed_; }

  // Inflates into `out` until it is full or the stream ends, is cut or goes wrong; returns how
  // many bytes it made.
  std::size_t Run(std::span<std::uint8_t> out) {
    std::size_t made = 0;
    while (state_ == State::kGoing && made < out.size()) {
      const std::span<std::uint8_t> room = out.subspan(made);
      const std::span<const std::uint8_t> rest = input_.subspan(consumed_);
      stream_.next_in = rest.data();
      stream_.avail_in = static_cast<uInt>(std::min(rest.size(), kMostPerCall));
      stream_.next_out = room.data();
      stream_.avail_out = static_cast<uInt>(std::min(room.size(), kMostPerCall));
      const int result = inflate(&stream_, Z_NO_FLUSH);
      consumed_ += static_cast<std::size_t>(stream_.next_in - rest.data());
      made += static_cast<std::size_t>(stream_.next_out - room.data());
      Follow(result);
    }
    return made;
  }

 private:
  void Follow(int result) {
    switch (result) {
      case Z_OK:
        return;
      case Z_STREAM_END:
        // gzip(1) inflates every member of a file and ignores what follows the last one.
        if (kind_ == Compression::Gzip && MayStartMember(input_.subspan(consumed_))) {
          inflateReset(&stream_);
        } else {
          state_ = State::kEnded;
        }
        return;
      case Z_BUF_ERROR:
        // No progress: with room to write, only because the input ran out.
        if (consumed_ == input_.size()) state_ = State::kTruncated;
        return;
      case Z_MEM_ERROR:
        throw std::bad_alloc();
      default:  // Z_DATA_ERROR, or Z_NEED_DICT: a dictionary no one gave
        state_ = State::kCorrupt;
    }
  }

  std::span<const std::uint8_t> input_;
  Compression kind_;
  z_stream stream_{};
  std::size_t consumed_ = 0;
  State state_ = State::kGoing;
};

bool IsZlibHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return false;
  const unsigned method = bytes[0] & 0x0F;
  const unsigned window = bytes[0] >> 4;
  const bool dictionary = (bytes[1] & 0x20) != 0;
  return method == Z_DEFLATED && window <= 7 && !dictionary &&
         (bytes[0] * 256u + bytes[1]) % 31 == 0;
}

// Whether the first few KiB of `bytes` inflate as `kind` and make some bytes, to the stream's end
// when they hold all of it.
bool StartInflates(std::span<const std::uint8_t> bytes, Compression kind) {
  constexpr std::size_t kTrialInput = 4096;
  constexpr std::size_t kTrialOutput = 256 * 1024;
  const std::span<const std::uint8_t> trial = bytes.first(std::min(bytes.size(), kTrialInput));
  Inflater inflater(trial, kind);
  std::array<std::uint8_t, 16 * 1024> sink;
  std::size_t made = 0;
  while (inflater.GetState() == Inflater::State::kGoing && made < kTrialOutput)
    made += inflater.Run(sink);
  switch (inflater.GetState()) {
    case Inflater::State::kCorrupt:
      return false;
    // Raw deflate's few checks pass by chance for short runs of any bytes, a stream that ends
    // long before the bytes do among them.
    case Inflater::State::kEnded:
      return made > 0 && (kind != Compression::RawDeflate || inflater.Consumed() == bytes.size());
    // Cut by the trial, or bytes that end early; the latter is no raw deflate for the same reason.
    case Inflater::State::kTruncated:
      return made > 0 && (trial.size() < bytes.size() || kind != Compression::RawDeflate);
    case Inflater::State::kGoing:
      return true;
  }
  return false;
}

// The most the output buffer may take: one piece past a limit shows that it is passed.
std::size_t Ceiling(std::size_t input_size, const InflateLimits& limits) {
  return std::min(SaturatedSum(limits.max_output, 1),
                  SaturatedSum(RatioLimit(limits, input_size), kPiece));
}

// The size the output buffer starts with: what a gzip's trailer says its (last) member holds,
// when plain data compresses to that much, or twice the input. Each growth copies the buffer into
// fresh memory, which on some systems costs more than the inflating.
std::size_t FirstSize(std::span<const std::uint8_t> bytes, Compression kind) {
  constexpr std::size_t kLeast = 64 * 1024;
  constexpr std::size_t kPlainRatio = 16;
  constexpr std::size_t kGzipFraming = 18;  // header and trailer
  if (kind == Compression::Gzip && bytes.size() >= kGzipFraming) {
    const std::span<const std::uint8_t> size = bytes.last(4);  // little-endian, modulo 4 GiB
    const std::size_t stated = size[0] | size[1] << 8 | size[2] << 16 | std::size_t{size[3]} << 24;
    // One more byte leaves room to see the end without growing.
    if (stated / kPlainRatio < bytes.size()) return std::max(kLeast, stated + 1);
  }
  return std::max(kLeast, SaturatedProduct(bytes.size(), 2));
}

Inflated Stored(std::span<const std::uint8_t> bytes, const InflateLimits& limits) {
  Inflated result;
  const std::size_t size = std::min(bytes.size(), limits.max_output);
  result.bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
  result.stopped = size < bytes.size();
  result.complete = !result.stopped;
  return result;
}

}  // namespace

InflateError::InflateError(std::size_t offset)
    : std::runtime_error("压缩数据已损坏（第 " + std::to_string(offset) + " 字节处）"),
      offset_(offset) {}

Compression DetectCompression(std::span<const std::uint8_t> bytes, bool try_raw_deflate) {
  if (IsGzipMember(bytes) && bytes.size() >= 4 && bytes[2] == Z_DEFLATED &&
      (bytes[3] & 0xE0) == 0) {  // flags RFC 1952 reserves
    return Compression::Gzip;
  }
  if (IsZlibHeader(bytes) && StartInflates(bytes, Compression::Zlib)) return Compression::Zlib;
  if (try_raw_deflate && StartInflates(bytes, Compression::RawDeflate))
    return Compression::RawDeflate;
  return Compression::None;
}

Inflated Inflate(std::span<const std::uint8_t> bytes, Compression kind, const InflateLimits& limits,
                 const std::function<bool(std::size_t, std::size_t)>& keep_going) {
  if (kind == Compression::None) return Stored(bytes, limits);
  Inflated result;
  Bytes& out = result.bytes;
  std::size_t size = 0;
  Inflater inflater(bytes, kind);
  while (inflater.GetState() == Inflater::State::kGoing) {
    if (size == out.size()) {
      const std::size_t grown =
          std::min(Ceiling(bytes.size(), limits),
                   out.empty() ? FirstSize(bytes, kind) : SaturatedProduct(size, 2));
      out.reserve(grown);  // exactly this much: resize alone may take twice what it needs
      out.resize(grown);
    }
    size += inflater.Run(std::span(out).subspan(size, std::min(kPiece, out.size() - size)));
    if (size > limits.max_output || size > RatioLimit(limits, inflater.Consumed())) {
      size = std::min(size, limits.max_output);
      result.stopped = true;
      break;
    }
    if (keep_going && !keep_going(inflater.Consumed(), size)) {
      result.stopped = true;
      break;
    }
  }
  if (inflater.GetState() == Inflater::State::kCorrupt) throw InflateError(inflater.Consumed());
  out.resize(size);
  result.complete = inflater.GetState() == Inflater::State::kEnded;
  return result;
}

Bytes InflateHead(std::span<const std::uint8_t> bytes, Compression kind, std::size_t count) {
  if (kind == Compression::None) {
    const auto take = static_cast<std::ptrdiff_t>(std::min(bytes.size(), count));
    return Bytes(bytes.begin(), bytes.begin() + take);
  }
  Bytes head(count);
  Inflater inflater(bytes, kind);
  head.resize(inflater.Run(head));
  return head;
}

bool IsTar(std::span<const std::uint8_t> head) {
  constexpr std::size_t kHeader = 512;
  constexpr std::size_t kMagicAt = 257;
  constexpr std::size_t kChecksumAt = 148;
  constexpr std::size_t kChecksumSize = 8;
  if (head.size() < kHeader) return false;
  static constexpr std::array<std::uint8_t, 5> kUstar = {'u', 's', 't', 'a', 'r'};
  if (std::equal(kUstar.begin(), kUstar.end(), head.begin() + kMagicAt)) return true;
  if (head[0] == 0) return false;  // the zero block that ends an archive, or no name
  // The stored sum: octal digits, maybe after spaces, ended by a NUL or a space.
  std::size_t at = kChecksumAt;
  const std::size_t end = kChecksumAt + kChecksumSize;
  while (at < end && head[at] == ' ')
    ++at;
  const std::size_t digits_at = at;
  std::uint32_t stored = 0;
  for (; at < end && head[at] >= '0' && head[at] <= '7'; ++at)
    stored = stored * 8 + (head[at] - '0');
  if (at == digits_at || (at < end && head[at] != 0 && head[at] != ' ')) return false;
  // The sum of the header's bytes with the checksum's own as spaces; old tars summed them signed.
  std::uint32_t sum = 0;
  std::int32_t signed_sum = 0;
  for (std::size_t i = 0; i < kHeader; ++i) {
    const bool in_checksum = i >= kChecksumAt && i < end;
    const std::uint8_t byte = in_checksum ? ' ' : head[i];
    sum += byte;
    signed_sum += static_cast<std::int8_t>(byte);
  }
  return stored == sum || static_cast<std::int32_t>(stored) == signed_sum;
}

}  // namespace codec
