// Which text encoding decoded bytes are likely in, for the hint that names it when it is not the
// one chosen. A wrong hint is worse than none: one is given only when it is as good as certain.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "byte_sample.h"
#include "text_encoding.h"

namespace codec {

// What ICU's charset detection makes of some bytes: the encodings it finds them possible in, most
// likely first, each with how sure it is of it (0 to 100). An encoding the program does not offer
// is there without a name.
struct DetectedEncoding {
  std::optional<TextEncoding> encoding;
  int confidence = 0;
};
std::vector<DetectedEncoding> DetectEncodings(std::span<const std::uint8_t> bytes);

// The encoding that decoded bytes are likely in, when it is not `chosen` and reading them in it
// gives other text:
//  - UTF-8 when every decoded byte is well-formed UTF-8 with a character beyond ASCII
//    (`utf8_beyond_ascii`), which is certain, unless UTF-8 was chosen;
//  - otherwise, for a chosen code page, what the detection ranks first, when it is sure of it, the
//    sample is long enough for it to be, and the sample reads as text in it.
std::optional<TextEncoding> LikelyEncoding(const ByteSample& decoded, bool utf8_beyond_ascii,
                                           const TextEncoding& chosen);

}  // namespace codec
