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

std::u16string EncodeBase64Text(std::u16string_view text) {
  return EncodeBase64Text(text, CodePage::System());
}

std::u16string DecodeBase64Text(std::u16string_view text) {
  return DecodeBase64Text(text, CodePage::System());
}

}  // namespace codec
