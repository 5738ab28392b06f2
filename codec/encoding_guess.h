// Which text encoding decoded bytes are likely in, for the hint that names it when it is not the
// one chosen. A wrong hint is worse than none: one is given only when it is as good as certain.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "byte_sample.h"
#include "text_encoding.h"

namespace codec {

// The encoding that decoded bytes are likely in, when it is not `chosen` and reads them as other
// text:
//  - UTF-8 when every decoded byte is well-formed UTF-8 with a character beyond ASCII
//    (`utf8_beyond_ascii`), unless UTF-8 was chosen; through a code page, only when that is
//    surely no chance of short text;
//  - otherwise, for a chosen code page, what ICU's charset detection names on the first bytes
//    (`decoded.head`), when it is sure of it and the chosen page plainly misreads them or they
//    are many enough for the detection to be sure;
//  - or the Cyrillic page 1251, when the detection ranks a Cyrillic encoding first, if less sure,
//    and 1251 reads the bytes as Cyrillic prose.
std::optional<TextEncoding> LikelyEncoding(const ByteSample& decoded, bool utf8_beyond_ascii,
                                           const TextEncoding& chosen);

}  // namespace codec
