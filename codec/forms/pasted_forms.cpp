#include "pasted_forms.h"

#include "data_uri.h"
#include "json_document.h"
#include "jwt.h"
#include "mime.h"
#include "percent.h"

namespace codec::forms {
namespace {

// Whether the text holds a character that every form has and Base64 text never has. Tested
// without a branch per unit, in a loop the compiler vectorises, so that Base64 text costs one
// quick read.
bool HoldsFormMarks(std::u16string_view text) {
  constexpr std::size_t kBlock = 64;
  const auto marks = [&](std::size_t from, std::size_t end) {
    unsigned hit = 0;
    for (std::size_t i = from; i < end; ++i) {
      const char16_t c = text[i];
      hit |= static_cast<unsigned>(c == u'.') | (c == u':') | (c == u'%') | (c == u'?') |
             (c == u'{') | (c == u'[');
    }
    return hit != 0;
  };
  std::size_t i = 0;
  for (; i + kBlock <= text.size(); i += kBlock) {
    if (marks(i, i + kBlock)) return true;
  }
  return marks(i, text.size());
}

}  // namespace

std::optional<PastedForm> RecognizePastedForm(std::u16string_view text) {
  if (!HoldsFormMarks(text)) return std::nullopt;
  if (MayHoldJwt(text)) {
    if (std::optional<PastedForm> jwt = ReadJwt(text)) return jwt;
  }
  const bool mime = MayHoldMime(text);
  if (mime) {
    if (std::optional<PastedForm> entity = ReadMimeEntity(text)) return entity;
  }
  if (MayHoldJsonDocument(text) && !FindDataUri(text)) {
    if (std::optional<PastedForm> json = ReadJsonDocument(text)) return json;
  }
  if (mime) {
    if (std::optional<PastedForm> words = ReadEncodedWords(text)) return words;
  }
  return ReadPercentEncoding(text);
}

}  // namespace codec::forms
