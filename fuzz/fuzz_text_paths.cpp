// Arbitrary UTF-16 and arbitrary bytes through the text conversions on every codec path the
// processor offers: each must give exactly what the plain path gives, and the code pages' pieces
// what the whole route gives, with the look for wrappers made a piece at a time or not.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ansi_text.h"
#include "base64_wrappers.h"
#include "code_page_base64.h"
#include "simd/codec_path.h"
#include "utf8.h"
#include "utf8_base64.h"

namespace {
constexpr int kCodePages[] = {936, 932, 949, 950, 1252, 874};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const codec::CodePage& code_page = codec::CodePage::Get(kCodePages[data[0] % 6]);
  const std::size_t piece_units = data[1] % 64 + 1;
  data += 2;
  size -= 2;
  std::u16string text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  const std::span<const std::uint8_t> bytes(data, size);

  using codec::CodecPath;
  const codec::Bytes ansi = code_page.TextToAnsiBytes(text, CodecPath::Scalar);
  const std::u16string from_ansi = code_page.AnsiBytesToText(bytes, CodecPath::Scalar);
  const codec::Bytes utf8 = codec::TextToUtf8(text, CodecPath::Scalar);
  const std::u16string from_utf8 = codec::Utf8ToText(bytes, CodecPath::Scalar);
  for (const CodecPath path : codec::OfferedCodecPaths()) {
    if (code_page.TextToAnsiBytes(text, path) != ansi) std::abort();
    if (code_page.AnsiBytesToText(bytes, path) != from_ansi) std::abort();
    if (codec::TextToUtf8(text, path) != utf8) std::abort();
    if (codec::Utf8ToText(bytes, path) != from_utf8) std::abort();
  }

  // Text read as Base64 a piece at a time, as the whole of it reads.
  const std::u16string whole = codec::DecodeCodePageBase64Text(
      text, code_page, codec::Base64Format::Alphabet::Standard, std::u16string::npos);
  if (codec::DecodeCodePageBase64Text(text, code_page, codec::Base64Format::Alphabet::Standard,
                                      piece_units) != whole) {
    std::abort();
  }
  // And with the look for wrappers a piece at a time, which refuses exactly what the whole look
  // would.
  const bool wrapped = codec::MayHoldWrappers(text);
  const auto unwrapped = codec::DecodeUnwrappedCodePageBase64Text(
      text, code_page, codec::Base64Format::Alphabet::Standard, piece_units);
  if (unwrapped.has_value() == wrapped || (unwrapped && *unwrapped != whole)) std::abort();
  const auto unwrapped_utf8 = codec::DecodeUnwrappedUtf8Base64Text(
      text, codec::Base64Format::Alphabet::Standard, piece_units);
  if (unwrapped_utf8.has_value() == wrapped ||
      (unwrapped_utf8 &&
       *unwrapped_utf8 != codec::DecodeUtf8Base64Text(text, codec::Base64Format::Alphabet::Standard,
                                                      piece_units))) {
    std::abort();
  }
  return 0;
}
