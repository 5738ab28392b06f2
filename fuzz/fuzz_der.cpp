// Arbitrary bytes into the DER recognition: it must never fail nor read past the bytes (each
// buffer is exactly their size), kinds told from a cut of the bytes must not contradict
// the kind of the whole, and no more certificates are counted than the bytes could hold.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "base64_wrappers.h"
#include "der_kind.h"
#include "private_key.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const codec::DerKind kind = codec::RecognizeDer(bytes);
  for (const std::size_t cut : {size / 2, size - (size > 0)}) {
    // A buffer of the cut's own size, so that a read past the cut is a read past the buffer.
    const std::vector<std::uint8_t> head(data, data + cut);
    const codec::DerKind cut_kind = codec::RecognizeDer(head);
    if (cut_kind != codec::DerKind::None && kind != codec::DerKind::None && cut_kind != kind)
      std::abort();
  }
  // The smallest certificate a set can hold is an empty SEQUENCE, two bytes.
  if (codec::CountCertificates(bytes) > size / 2) std::abort();
  const bool key =
      kind == codec::DerKind::PrivateKey || kind == codec::DerKind::EncryptedPrivateKey;
  if (key && !codec::IsPrivateKey(bytes, {})) std::abort();
  return 0;
}
