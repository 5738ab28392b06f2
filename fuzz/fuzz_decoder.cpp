// Arbitrary bytes into the decoder: it must never fail, it must yield what the plainly written rule
// yields, and what it yields, encoded again, must decode to the same bytes.
#include <cstdint>
#include <cstdlib>

#include "base64_stream.h"
#include "test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  codec::ByteStream input(codec::Bytes(data, data + size));
  codec::ByteStream decoded;
  codec::DecodeBase64Stream(input, decoded);
  const std::string expected =
      codec::testing::ReferenceDecode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (codec::testing::ToString(decoded.Content()) != expected) std::abort();

  codec::ByteStream again(codec::Bytes(decoded.Content().begin(), decoded.Content().end()));
  codec::ByteStream encoded;
  codec::EncodeBase64Stream(again, encoded);
  codec::ByteStream round_trip;
  codec::DecodeBase64Stream(encoded, round_trip);
  const auto a = decoded.Content();
  const auto b = round_trip.Content();
  if (!std::equal(a.begin(), a.end(), b.begin(), b.end())) std::abort();
  return 0;
}
