/*
 * Runs a cheap scan for marks first, then offers the text to one reader after another and returns
 * the first result; the costlier readers sit behind shape tests of their own.
 */
#include "pasted_forms.h"

#include "data_uri.h"
#include "json_document.h"
#include "jwt.h"
#include "mime.h"
#include "percent.h"
#include "unit_marks.h"

namespace codec::forms {
namespace {

// Whether the text holds a character that every form has and Base64 text never has.
bool HoldsFormMarks(std::u16string_view text) {
  static constexpr UnitMarks kMarks(u".:%?{[");
  return kMarks.AnyIn(text);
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
  // Comes after the JSON reader, so a JSON document with an encoded-word in one of its strings is
  // offered there first.
  if (mime) {
    if (std::optional<PastedForm> words = ReadEncodedWords(text)) return words;
  }
  return ReadPercentEncoding(text);
}

}  // namespace codec::forms
