// What the status strip says after 解密: hints that may explain a result the user did not expect,
// and notes on the wrappers that were read around the Base64 text.
#pragma once

#include <QStringList>

#include "base64.h"

// In order of weight: the URL-safe hint (the wrong alphabet gives the wrong bytes), then that the
// bytes are not text, then that they look like UTF-8, then the notes on wrappers. Empty when there
// is nothing to say.
QStringList DecodeNotes(const codec::DecodeHints& hints);
