// Compressed bytes told by their content and inflated into memory within limits, so that a small
// paste that inflates to gigabytes (a "bomb") stops early and holds little memory on the way.
// zlib does the inflating; what is here is the telling, the limits and the growth of the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>

#include "byte_stream.h"

namespace codec {

enum class Compression { None, Gzip, Zlib, RawDeflate };

// How `bytes` are compressed, by their content:
//  - gzip (RFC 1952): its magic 1F 8B and deflate as the method (08);
//  - zlib (RFC 1950): a header of deflate with a window of at most 32 KiB, no preset dictionary
//    and its check bits right, which 1 in 2000 or so of any two bytes also have, so the start of
//    the stream has to inflate too;
//  - raw deflate (RFC 1951) has no header at all and only `try_raw_deflate` asks for it (SAML's
//    HTTP-Redirect binding sends its messages so): its start inflates and it makes some bytes.
// A trial inflates at most the first few KiB of the bytes.
Compression DetectCompression(std::span<const std::uint8_t> bytes, bool try_raw_deflate = false);

struct InflateLimits {
  std::size_t max_output = std::size_t{1} << 30;
  // Output beyond max_ratio bytes for each input byte read so far, and 64 KiB, is a bomb: no
  // data of use compresses that well (zeros, the best case of deflate, reach 1032).
  std::size_t max_ratio = 1000;
};

struct Inflated {
  Bytes bytes;
  // A limit was reached, or the caller said to stop: `bytes` are those inflated until then.
  bool stopped = false;
  // The stream (every member of a gzip) ended as it should; false when the bytes ended first.
  bool complete = true;
};

// Corrupt compressed data; what() says where, in Chinese, for the user.
class InflateError : public std::runtime_error {
 public:
  explicit InflateError(std::size_t offset);
  // The offset of the input byte at which the data went wrong.
  std::size_t Offset() const { return offset_; }

 private:
  std::size_t offset_;
};

// Inflates `bytes` (every member of a multi-member gzip), stopping at the limits: more output than
// max_output, or than max_ratio times the input read so far and 64 KiB. `keep_going(input read,
// output made)` is asked about once a MiB and stops the work when it says false. The output
// buffer grows by doubling and never beyond what the limits allow. Compression::None gives the
// bytes as they are. Throws InflateError on corrupt data; bytes that end early are no error
// (complete is false).
Inflated Inflate(std::span<const std::uint8_t> bytes, Compression kind,
                 const InflateLimits& limits = {},
                 const std::function<bool(std::size_t, std::size_t)>& keep_going = {});

// The first `count` bytes that `bytes` inflate to, or as many as come before the data ends or
// goes wrong (telling what is inside needs no more, so corrupt data is no error here). Holds no
// more than `count` bytes and zlib's 40 KiB or so.
Bytes InflateHead(std::span<const std::uint8_t> bytes, Compression kind, std::size_t count);

// Whether `head` starts with a tar header: the "ustar" magic of POSIX and GNU tar at offset 257,
// or, in the old format that has none, a header checksum that adds up.
bool IsTar(std::span<const std::uint8_t> head);

}  // namespace codec
