// Arbitrary text into the recognition of pasted forms and through 解密's whole road: it must never
// fail, text without any form's mark is never taken, and text that no form and no wrapper takes
// decodes exactly as the lenient decoder decodes it. Each byte is one character, so that the
// fuzzer reaches the forms' punctuation quickly; the first byte chooses line by line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base64.h"
#include "forms/pasted_forms.h"
#include "test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::u16string text(data + 1, data + size);
  const std::optional<codec::forms::PastedForm> form = codec::forms::RecognizePastedForm(text);
  if (form && text.find_first_of(u".:%?{[") == text.npos) std::abort();
  if (form && form->text.has_value() == form->base64.has_value()) std::abort();
  codec::Base64Format format;
  format.per_line = (data[0] & 1) != 0;
  codec::DecodeHints hints;
  codec::DecodeBase64Text(text, codec::TextEncoding::Utf8(), format, &hints);
  codec::Base64Wrappers found;
  const codec::Bytes bytes =
      codec::DecodeBase64Bytes(text, codec::Base64Format::Alphabet::Standard, &found);
  if (!found.Any()) {
    std::string ascii;
    for (const char16_t c : text)
      ascii += c < 0x80 ? static_cast<char>(c) : '\x80';
    if (codec::testing::ToString(bytes) != codec::testing::ReferenceDecode(ascii)) std::abort();
  }
  return 0;
}
