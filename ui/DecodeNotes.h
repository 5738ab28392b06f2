// What the status strip says after 解密: hints that may explain a result the user did not expect,
// and notes on the wrappers that were read around the Base64 text.
#pragma once

#include <QStringList>
#include <optional>

#include "base64.h"

class TChoices;

struct DecodeStatus {
  // In order of weight: the URL-safe hint (the wrong alphabet gives the wrong bytes), then that
  // the bytes are not text, then the encoding they are likely in, then the notes on wrappers.
  // Empty when there is nothing to say.
  QStringList notes;
  // The encoding the first note offers to decode again in, with a click on the strip.
  std::optional<codec::TextEncoding> offered;
};

DecodeStatus DecodeNotes(const codec::DecodeHints& hints, const TChoices& choices);
