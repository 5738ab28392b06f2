// The one place the decoder asks which pasted form a text is in, if any. The forms are asked in a
// fixed order, from the most particular to the most general, and the first that takes the text
// reads it:
//  1. a JWT or JWE in compact form (jwt.h);
//  2. a mail part or a whole message with its headers (mime.h);
//  3. a JSON document, unless it holds a data URI, which the wrappers read (json_document.h);
//  4. encoded-words of a mail header anywhere in the text (mime.h);
//  5. percent-encoded Base64 text (percent.h).
// Each form is taken only when all of it is well-formed, and a quick look at the text's shape
// turns ordinary Base64 text away before any of them reads it.
#pragma once

#include <optional>
#include <string_view>

#include "pasted_form.h"

namespace codec::forms {

std::optional<PastedForm> RecognizePastedForm(std::u16string_view text);

}  // namespace codec::forms
