// A JSON document pasted whole, as an API answers or a configuration file holds it, with Base64
// data in one of its strings: {"name": "photo.png", "data": "iVBORw0KGgo…"}. Decoded as Base64
// text, its keys and words would be decoded as data too; read as JSON, the data is found by itself.
//
// The document must be one JSON object or array (json.h reads it strictly). A string value that
// is a JWT (jwt.h), as in a login response's "access_token", is read as the token, the first one
// if there are several. Otherwise the payload is the longest string value made only of Base64
// characters of either alphabet, "=" and the white space of wrapped lines, with at least four
// Base64 characters, as it reads after its escapes ("\u003d" is "="). Keys are never data, nor
// numbers, nor anything else. A document that holds a data URI is left to the wrappers, which
// find data URIs wherever they stand (pasted_forms.h).
#pragma once

#include <optional>
#include <string_view>

#include "pasted_form.h"

namespace codec::forms {

// Whether `text` may be a JSON document, found cheaply: it starts with "{" or "[" after white
// space. False means ReadJsonDocument gives nothing.
bool MayHoldJsonDocument(std::u16string_view text);

// The document's Base64 payload, with a note naming where in the document it stands (such as
// "items[0].data"); nothing when `text` is not one JSON object or array, or holds no such string.
std::optional<PastedForm> ReadJsonDocument(std::u16string_view text);

}  // namespace codec::forms
