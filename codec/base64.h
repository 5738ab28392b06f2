// The Base64 text codec: the two text entry points the window calls.
//
// Encoding turns text into bytes in the ANSI code page, encodes them as Base64 (RFC 4648 alphabet
// and "=" padding) with CR LF after every 76 characters, including after the last line when it is
// full, and returns the result as text. Decoding is lenient: every byte outside the Base64
// characters and "=" is ignored wherever it stands, and the accepted characters are decoded four
// at a time; the bytes are read back as text in the same code page. Neither direction reports
// malformed input; only exhausted memory can fail a call (std::bad_alloc).
//
// The pieces: ansi_text.h (code pages), text_encoding.h and utf8.h (the other text encodings),
// byte_stream.h (the streams), base64_stream.h (the stream encoder and decoder and their groups),
// utf8_base64.h (UTF-8 text a piece at a time), and this header, which joins them.
#pragma once

#include <string>
#include <string_view>

#include "ansi_text.h"
#include "base64_format.h"
#include "text_encoding.h"

namespace codec {

// On the system's ANSI code page.
std::u16string EncodeBase64Text(std::u16string_view text);
std::u16string DecodeBase64Text(std::u16string_view text);

// On a given code page.
std::u16string EncodeBase64Text(std::u16string_view text, const CodePage& code_page);
std::u16string DecodeBase64Text(std::u16string_view text, const CodePage& code_page);

// What a decoding noticed that may explain a result the user did not expect. Neither changes it.
struct DecodeHints {
  // The decoded bytes are well-formed UTF-8 with a character beyond ASCII, while another
  // encoding was chosen.
  bool looks_like_utf8 = false;
  // The Base64 text holds "-" or "_" but neither "+" nor "/", while the standard alphabet, which
  // ignores "-" and "_", was chosen.
  bool looks_url_safe = false;
};

// In a chosen text encoding and format. With TextEncoding::System() and the default format they
// give exactly what the two entry points above give.
std::u16string EncodeBase64Text(std::u16string_view text, const TextEncoding& encoding,
                                const Base64Format& format);
std::u16string DecodeBase64Text(std::u16string_view text, const TextEncoding& encoding,
                                const Base64Format& format, DecodeHints* hints = nullptr);

}  // namespace codec
