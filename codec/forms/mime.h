// Mail as people paste it into a Base64 decoder: a subject line with RFC 2047 encoded-words
// ("=?gb2312?B?1tDOxA==?="), one MIME part with its headers, or a whole message (.eml) with its
// parts (RFC 2045, 2046). Each reader says "not mine" unless the whole of what it reads is
// well-formed, so that ordinary Base64 text and prose are left to the decoder.
//
// Text comes out decoded in the charset each word or part names (charset.h); the bytes for
// saving are the raw decoded bytes: the words' bytes, a text part's, or a message's first
// attachment.
#pragma once

#include <optional>
#include <string_view>

#include "forms/pasted_form.h"

namespace codec::forms {

// RFC 2047 encoded-words anywhere in the text, each in a charset ICU knows; the text around them
// stays as it is. Adjacent words, separated only by linear white space, are joined without it.
std::optional<PastedForm> ReadEncodedWords(std::u16string_view text);

// A MIME entity: one part with its headers (MIME-Version, Content-Type or
// Content-Transfer-Encoding among them), or a whole message (.eml) with multipart content.
//  - a single Base64 part is a payload form (its body, charset and media type);
//  - a single part in any other transfer encoding is a text form, decoded in its charset;
//  - a multipart message is a text form: its Subject, From, To and Date, then each text part,
//    with every attachment named in the notes and the first one's bytes for saving.
std::optional<PastedForm> ReadMimeEntity(std::u16string_view text);

// Cheap: false means neither reader above can find anything. One pass over the text and no
// allocation, for a quick look at megabytes of plain Base64 text.
bool MayHoldMime(std::u16string_view text);

}  // namespace codec::forms
