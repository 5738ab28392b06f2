// Base64 inside Base64: decoded bytes that are Base64 text themselves, as when a text was encoded
// twice. The decoder only says so; decoding again is the user's choice.
#pragma once

#include "byte_sample.h"

namespace codec {

// Whether the decoded bytes are Base64 text: nothing but characters of either alphabet, padding
// only at the end, white space only as line breaks, and long enough to tell. Eight characters do
// when they end in padding ("1tDOxA=="); otherwise sixteen, with a digit, an upper-case and a
// lower-case letter among them, which words and numbers seldom have together. Judged on the
// sample's head: the bytes past it are taken to be like it.
bool LooksLikeBase64Text(const ByteSample& decoded);

}  // namespace codec
