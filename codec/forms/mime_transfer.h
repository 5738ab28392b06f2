// The encodings that carry a mail's bytes as text, read strictly: Base64, in encoded-words and in
// bodies, and quoted-printable (RFC 2045 6). A reader that guessed would take prose for mail.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "byte_stream.h"

namespace codec::forms::mime {

enum class Base64Layout {
  // An encoded-word's text: whole groups, padded, nothing else.
  Word,
  // A body: lines of Base64 with white space anywhere, the padding optional.
  Body,
};

// The count of bytes of standard Base64 text with "=" only at its end, appending them to `out`
// when given; nothing when the text holds any other character or breaks the padding rule.
std::optional<std::size_t> ReadStrictBase64(std::u16string_view text, Base64Layout layout,
                                            Bytes* out);

enum class TransferEncoding { Identity, Base64, QuotedPrintable };

// The bytes of a body; nothing when it breaks its encoding's rules. A body sent as it is (7bit,
// 8bit) arrives here as the characters it was pasted as, and its bytes are their UTF-8.
std::optional<Bytes> DecodeBody(std::u16string_view body, TransferEncoding encoding);

}  // namespace codec::forms::mime
