#include "base64.h"

#include "base64_stream.h"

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

// Here the input stream goes as soon as it has been read, before the text is built: the memory
// it gives back is then the first the text fills, and memory used a moment ago fills much faster
// than memory the machine has not handed out for a while.
std::u16string EncodeBase64Text(std::u16string_view text, const TextEncoding& encoding,
                                const Base64Format& format) {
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
  ByteStream output;
  {
    ByteStream input(encoding.Base64TextToBytes(text));
    output.Reserve(DecodedLengthBound(input.Size()));
    DecodeBase64Stream(input, output, format.alphabet);
  }
  if (hints != nullptr) {
    hints->looks_like_utf8 =
        encoding.GetKind() != TextEncoding::Kind::Utf8 && IsUtf8BeyondAscii(output.Content());
    hints->looks_url_safe =
        format.alphabet == Base64Format::Alphabet::Standard && LooksUrlSafe(text);
  }
  return encoding.BytesToText(output.Content());
}

std::u16string EncodeBase64Text(std::u16string_view text) {
  return EncodeBase64Text(text, CodePage::System());
}

std::u16string DecodeBase64Text(std::u16string_view text) {
  return DecodeBase64Text(text, CodePage::System());
}

}  // namespace codec
