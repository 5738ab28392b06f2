#include "base64.h"

#include "base64_stream.h"
#include "utf8.h"
#include "utf8_base64.h"

namespace codec {

// The output stream is declared after the input stream, so it is released first.

std::u16string EncodeBase64Text(std::u16string_view text, const CodePage& code_page) {
  ByteStream input(code_page.TextToAnsiBytes(text));
  ByteStream output;
  output.Reserve(EncodedLength(input.Size()));
  EncodeBase64Stream(input, output);
  // Base64 text is ASCII, which every supported code page reads one for one.
  return code_page.AnsiBytesToText(output.Content());
}

std::u16string DecodeBase64Text(std::u16string_view text, const CodePage& code_page) {
  ByteStream input(code_page.TextToAnsiBytes(text));
  ByteStream output;
  output.Reserve(DecodedLengthBound(input.Size()));
  DecodeBase64Stream(input, output);
  return code_page.AnsiBytesToText(output.Content());
}

namespace {

bool LooksUrlSafe(std::u16string_view text) {
  bool url_safe_character = false;
  for (const char16_t c : text) {
    if (c == u'+' || c == u'/') return false;
    url_safe_character |= c == u'-' || c == u'_';
  }
  return url_safe_character;
}

}  // namespace

// UTF-8 goes a piece at a time (utf8_base64.h). For the others the input stream goes as soon as
// it has been read, before the text is built: the memory it gives back is then the first the text
// fills, and memory used a moment ago fills much faster than memory the machine has not handed
// out for a while.
std::u16string EncodeBase64Text(std::u16string_view text, const TextEncoding& encoding,
                                const Base64Format& format) {
  if (encoding.GetKind() == TextEncoding::Kind::Utf8) return EncodeUtf8Base64Text(text, format);
  ByteStream output;
  {
    ByteStream input(encoding.TextToBytes(text));
    output.Reserve(EncodedLength(input.Size(), format.lines));
    EncodeBase64Stream(input, output, format);
  }
  return encoding.Base64BytesToText(output.Content());
}

std::u16string DecodeBase64Text(std::u16string_view text, const TextEncoding& encoding,
                                const Base64Format& format, DecodeHints* hints) {
  if (hints != nullptr) {
    hints->looks_url_safe =
        format.alphabet == Base64Format::Alphabet::Standard && LooksUrlSafe(text);
  }
  if (encoding.GetKind() == TextEncoding::Kind::Utf8) {
    if (hints != nullptr) hints->looks_like_utf8 = false;
    return DecodeUtf8Base64Text(text, format.alphabet);
  }
  ByteStream output;
  {
    ByteStream input(encoding.Base64TextToBytes(text));
    output.Reserve(DecodedLengthBound(input.Size()));
    DecodeBase64Stream(input, output, format.alphabet);
  }
  if (hints != nullptr) hints->looks_like_utf8 = IsUtf8BeyondAscii(output.Content());
  return encoding.BytesToText(output.Content());
}

std::u16string EncodeBase64Text(std::u16string_view text) {
  return EncodeBase64Text(text, CodePage::System());
}

std::u16string DecodeBase64Text(std::u16string_view text) {
  return DecodeBase64Text(text, CodePage::System());
}

}  // namespace codec
