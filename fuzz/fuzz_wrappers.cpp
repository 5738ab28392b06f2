// Arbitrary text into the wrapper recognition: it must never fail, text that holds no backslash,
// no PEM boundary and no "data:" must come back as it is, and a data URI's Base64 text must be a
// part of the text it was found in. Each byte is one character, so that the
// fuzzer reaches "data:", "-----BEGIN " and the escapes quickly.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base64.h"
#include "base64_wrappers.h"
#include "forms/pasted_forms.h"
#include "test_support.h"

namespace {

bool HoldsDataScheme(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower)
    c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  return lower.find(u"data:") != lower.npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text(data, data + size);
  std::u16string storage;
  codec::Base64Wrappers found;
  const std::u16string_view unwrapped = codec::UnwrapBase64(text, storage, &found);
  const bool plain = text.find(u'\\') == text.npos && text.find(u"-----BEGIN ") == text.npos &&
                     !HoldsDataScheme(text);
  if (plain &&
      (found.Any() || unwrapped.data() != text.data() || unwrapped.size() != text.size())) {
    std::abort();
  }
  const bool inside = unwrapped.data() >= text.data() &&
                      unwrapped.data() + unwrapped.size() <= text.data() + text.size();
  if (found.data_uri && !found.escapes && !inside) std::abort();
  // The byte-level entry point decodes exactly what the recognition leaves, unless a pasted form,
  // read first, takes the text.
  if (codec::forms::RecognizePastedForm(text)) return 0;
  std::string ascii;
  for (const char16_t c : unwrapped)
    ascii += c < 0x80 ? static_cast<char>(c) : '\x80';
  if (codec::testing::ToString(
          codec::DecodeBase64Bytes(text, codec::Base64Format::Alphabet::Standard)) !=
      codec::testing::ReferenceDecode(ascii)) {
    std::abort();
  }
  return 0;
}
