/*
 * Narrows UTF-16 text to one byte a unit, so out needs text.size() bytes. The chosen path's kernel
 * goes first, and NarrowPlain takes over where it stopped.
 */
#include "base64_utf16.h"

#include <algorithm>

#include "ascii_runs.h"
#include "base64_kernels.h"
#include "utf8.h"

namespace codec {
namespace {

void NarrowPlain(std::u16string_view text, std::uint8_t* out) {
  std::size_t i = 0;
  while (i < text.size()) {
    i += NarrowAscii(text.data() + i, text.size() - i, out + i);
    // Where NarrowAscii stops, at most kChunk units go one by one before it is tried again.
    for (const std::size_t end = std::min(text.size(), i + kChunk); i < end; ++i) {
      out[i] = text[i] < 0x80 ? static_cast<std::uint8_t>(text[i]) : 0x80;
    }
  }
}

}  // namespace

void NarrowBase64Text(std::u16string_view text, std::uint8_t* out, CodecPath path) {
  // The kernel takes whole blocks; the plain loop the rest.
  const std::size_t done = simd::KernelsFor(path).narrow(text.data(), text.size(), out);
  NarrowPlain(text.substr(done), out + done);
}

void NarrowBase64Text(std::u16string_view text, std::uint8_t* out) {
  NarrowBase64Text(text, out, ActiveCodecPath());
}

}  // namespace codec
