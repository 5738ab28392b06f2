// Arbitrary bytes through the encoder: the output has the promised length and shape, and decodes
// back to the input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base64_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  codec::ByteStream input(codec::Bytes(data, data + size));
  codec::ByteStream encoded;
  codec::EncodeBase64Stream(input, encoded);
  if (encoded.Size() != codec::EncodedLength(size)) std::abort();

  codec::ByteStream decoded;
  codec::DecodeBase64Stream(encoded, decoded);
  const auto out = decoded.Content();
  if (!std::equal(out.begin(), out.end(), data, data + size)) std::abort();
  return 0;
}
