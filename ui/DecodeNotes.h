// What the status strip says after 解密: hints that may explain a result the user did not expect,
// and notes on the wrappers that were read around the Base64 text.
#pragma once

#include <QStringList>
#include <optional>

#include "base64.h"

class TChoices;

struct DecodeStatus {
  // In order of weight: the URL-safe hint (the wrong alphabet gives the wrong bytes), then the
  // lines that were not Base64 text, then that the bytes are not text, then the encoding they are
  // likely in, then that they are Base64 text again, then the notes on the pasted form, on
  // wrappers and on the charset they name. Empty when there is nothing to say.
  QStringList notes;
  // The encoding the first note offers to decode again in, with a click on the strip.
  std::optional<codec::TextEncoding> offered;
  // The first note offers to decode the decoded text again, with a click on the strip.
  bool decode_again = false;
  // The first note says the bytes are of a type other than text: a click shows them in the viewer.
  bool view_offered = false;
};

DecodeStatus DecodeNotes(const codec::DecodeHints& hints, const TChoices& choices);
