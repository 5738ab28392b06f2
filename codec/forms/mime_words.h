// RFC 2047 encoded-words inside the other parts of a mail: the header fields a message shows and
// the file names its parts give. ReadEncodedWords (mime.h) reads them in a pasted text of its own.
#pragma once

#include <string>
#include <string_view>

namespace codec::forms::mime {

// A header's text with its encoded-words decoded, if it has any.
std::u16string WithWordsDecoded(std::u16string_view text);

}  // namespace codec::forms::mime
