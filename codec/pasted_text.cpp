#include "pasted_text.h"

#include <functional>

#include "forms/pasted_forms.h"

namespace codec {

PastedText ReadPastedText(std::u16string_view text, std::u16string& storage,
                          Base64Wrappers& found) {
  // Ordinary Base64 text, found so in one quick read.
  if (!MayHoldWrappers(text)) {
    found = {};
    return {std::nullopt, text};
  }
  std::optional<forms::PastedForm> form = forms::RecognizePastedForm(text);
  if (!form) {
    return {std::nullopt, UnwrapBase64(text, storage, &found)};
  }
  PastedText pasted;
  if (form->text) {
    found = {};
  } else {
    // The form's Base64 text may itself be wrapped: escaped, or a PEM block in a mail part.
    std::u16string payload = std::move(*form->base64);
    pasted.base64 = UnwrapBase64(payload, storage, &found);
    // A view into the payload, which is about to go, becomes one into the storage.
    const std::less_equal<const char16_t*> not_after;
    if (not_after(payload.data(), pasted.base64.data()) &&
        not_after(pasted.base64.data(), payload.data() + payload.size())) {
      const std::size_t offset = static_cast<std::size_t>(pasted.base64.data() - payload.data());
      const std::size_t length = pasted.base64.size();
      storage = std::move(payload);
      pasted.base64 = std::u16string_view(storage).substr(offset, length);
    }
  }
  found.form = form->kind;
  found.form_notes = std::move(form->notes);
  if (!form->media_type.empty()) found.media_type = std::move(form->media_type);
  if (!form->charset.empty()) found.charset = std::move(form->charset);
  if (form->text) pasted.text_form = std::move(form);
  return pasted;
}

}  // namespace codec
