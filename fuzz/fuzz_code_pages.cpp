// Arbitrary UTF-16 through every code page and both text entry points: nothing may fail, the
// Base64 text must decode back to what the text became in the code page, and arbitrary bytes read
// as text must convert without reading past their end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base64.h"

namespace {
constexpr int kCodePages[] = {874,  932,  936,  949,  950,  1250, 1251,
                              1252, 1253, 1254, 1255, 1256, 1257, 1258};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const codec::CodePage& code_page = codec::CodePage::Get(kCodePages[data[0] % 14]);
  ++data;
  --size;
  std::u16string text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);

  const std::u16string as_stored = code_page.AnsiBytesToText(code_page.TextToAnsiBytes(text));
  const std::u16string encoded = codec::EncodeBase64Text(text, code_page);
  if (codec::DecodeBase64Text(encoded, code_page) != as_stored) std::abort();

  (void)codec::DecodeBase64Text(text, code_page);
  (void)code_page.AnsiBytesToText({data, size});
  return 0;
}
