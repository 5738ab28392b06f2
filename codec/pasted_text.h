// What a pasted text holds, read before it is decoded: first the pasted forms
// (forms/pasted_forms.h), then the wrappers (base64_wrappers.h). A text form (a JWT, a mail's
// encoded-words, a whole message) gives text of its own; everything else gives the Base64 text to
// decode, the wrappers and a payload form's read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base64_wrappers.h"
#include "forms/pasted_form.h"

namespace codec {

struct PastedText {
  // The text form the text is, if it is one; `base64` is then empty.
  std::optional<forms::PastedForm> text_form;
  // The Base64 text to decode: a view into the text or into the caller's storage.
  std::u16string_view base64;
};

// `found` says what was read: the form, its notes and what it names (media type, charset).
PastedText ReadPastedText(std::u16string_view text, std::u16string& storage, Base64Wrappers& found);

}  // namespace codec
