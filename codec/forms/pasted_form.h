// What a recogniser of a pasted form gives back: the forms people paste around Base64 text (a JWT,
// a mail's encoded-words or parts, a JSON document, percent-encoding) are each read by a module of
// their own, which says "not mine" (std::nullopt) or gives one of these. A form is taken only when
// the whole of it is well-formed, so that ordinary Base64 text is never mistaken for one.
//
// Two kinds of result:
//  - a text form (JWT, encoded-words, a whole message) decodes to text of its own, which 解密
//    shows as it stands: `text` is set;
//  - a payload form (a single mail part, a JSON document, percent-encoded Base64) names the Base64
//    text inside it, which 解密 then decodes as usual: `base64` is set, and `charset` when the form
//    names the text encoding of the bytes.
// Both give the bytes that "save decoded bytes" writes: a text form in `bytes`, a payload form by
// decoding `base64`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "byte_stream.h"

namespace codec::forms {

// A time claim of a JWT ("exp", "iat", "nbf"), which the window shows beside its line as a local
// date and time: the codec has no business with time zones.
struct TimeClaim {
  // Where the local time goes in `PastedForm::text`: the end of the claim's line, before its
  // line break.
  std::size_t at = 0;
  // Seconds since 1970-01-01 UTC, as the claim gives them.
  std::int64_t seconds = 0;
};

struct PastedForm {
  enum class Kind { Jwt, Jwe, EncodedWords, MimePart, MimeMessage, JsonDocument, Percent };
  Kind kind = Kind::Jwt;

  // A text form's text, line breaks as CR LF.
  std::optional<std::u16string> text;
  std::vector<TimeClaim> times;
  // A text form's bytes, for saving.
  Bytes bytes;

  // A payload form's Base64 text.
  std::optional<std::u16string> base64;
  // The text encoding the form names for the decoded bytes, as the form writes it ("gb2312",
  // "UTF-8"); empty when it names none.
  std::string charset;
  // The media type of the decoded bytes when the form names one ("image/png"), in lower case.
  std::string media_type;

  // What the status strip says of the form, weightiest first, in Chinese (UTF-8), each a sentence
  // without a full stop, such as "JWT（HS256）：已解码头部和载荷；签名未验证".
  std::vector<std::string> notes;
};

}  // namespace codec::forms
