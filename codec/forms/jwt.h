// JSON Web Tokens as people paste them from a request or a browser's storage: the compact forms of
// a signed token (JWS, RFC 7515: header.payload.signature) and an encrypted one (JWE, RFC 7516:
// five parts), white space around the token allowed, and "Bearer " or "Authorization: Bearer "
// in front of it.
//
// A token is taken only when every part is unpadded base64url (RFC 7515 section 2) and its header
// is a JSON object in UTF-8 naming its "alg"; a signed token's payload must be a JSON object as
// well (the claims of RFC 7519), a token whose payload is something else (a nested token, detached
// content) is left to the ordinary decoder. Decoded as Base64, a token gives its header's and
// payload's bytes run together with shifted garbage, so reading it as what it is matters; and
// ordinary Base64 text, which never holds a dot, is never mistaken for one.
//
// The header and payload are shown indented, their strings read as UTF-8 whatever text encoding
// the user chose, since JWT says so. Nothing is verified: the codec holds no keys.
#pragma once

#include <optional>
#include <string_view>

#include "pasted_form.h"

namespace codec::forms {

// Whether `text` may be a token, found cheaply: false means ReadJwt gives nothing. Only the first
// part is read, which in ordinary Base64 text ends at its first "+", "/", "=" or line break.
bool MayHoldJwt(std::u16string_view text);

// The token in `text`, read: a Jwt (its header, payload and a line on the signature, with the
// payload's time claims) or a Jwe (its header alone, the rest being encrypted); nothing when `text`
// is not a whole token.
std::optional<PastedForm> ReadJwt(std::u16string_view text);

}  // namespace codec::forms
