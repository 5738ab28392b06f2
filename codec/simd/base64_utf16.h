// Base64 text between UTF-16 and bytes on a chosen codec path, for the tests and benchmarks that
// compare paths; the entry points without a path (utf8.h) take ActiveCodecPath().
#pragma once

#include <cstdint>
#include <string_view>

#include "codec_path.h"

namespace codec {

// NarrowBase64Text (utf8.h): ASCII as it is, 0x80 for any other unit.
void NarrowBase64Text(std::u16string_view text, std::uint8_t* out, CodecPath path);

}  // namespace codec
