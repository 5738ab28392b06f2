// Every codec path the processor offers against the plain one, on the encoder, the decoder and
// the narrowing of UTF-16 text. Raw fuzz bytes seldom hold the long clean runs the vector kernels
// take, so the decoder also gets the Base64 text of the input with a few bytes of the input's
// choosing put in it: line breaks, "=", stray bytes, wherever the input says.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base64.h"
#include "base64_stream.h"
#include "simd/base64_utf16.h"
#include "simd/codec_path.h"
#include "test_support.h"

namespace {

using codec::Base64Format;
using codec::CodecPath;

std::string Encode(const std::string& bytes, const Base64Format& format, CodecPath path) {
  codec::ByteStream input(codec::testing::ToBytes(bytes));
  codec::ByteStream output;
  codec::EncodeBase64Stream(input, output, format, path);
  return codec::testing::ToString(output.Content());
}

std::string Decode(const std::string& text, Base64Format::Alphabet alphabet, bool partial,
                   CodecPath path) {
  codec::ByteStream input(codec::testing::ToBytes(text));
  codec::ByteStream output;
  codec::Bytes partial_group;
  codec::DecodeBase64Stream(input, output, alphabet, partial ? &partial_group : nullptr, path);
  return codec::testing::ToString(output.Content()) + "|" + codec::testing::ToString(partial_group);
}

std::u16string AppendText(const std::string& bytes, const Base64Format& format, CodecPath path) {
  std::u16string text;
  AppendBase64Bytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, format,
                    text, path);
  return text;
}

std::vector<std::uint8_t> Narrow(const std::string& bytes, CodecPath path) {
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                    static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
  }
  std::vector<std::uint8_t> out(text.size());
  codec::NarrowBase64Text(text, out.data(), path);
  return out;
}

// The input's Base64 text with up to four bytes put in or in place, as the first bytes say.
std::string Marred(const std::string& recipe, const std::string& bytes, Base64Format format) {
  std::string text = Encode(bytes, format, CodecPath::Scalar);
  for (std::size_t k = 0; k + 3 <= recipe.size() && !text.empty(); k += 3) {
    const std::size_t at =
        (static_cast<std::uint8_t>(recipe[k]) << 8 | static_cast<std::uint8_t>(recipe[k + 1])) %
        text.size();
    const char mark = recipe[k + 2];
    if (mark & 1) {
      text[at] = mark;
    } else {
      text.insert(at, 1, mark);
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 13) return 0;
  const std::string all(reinterpret_cast<const char*>(data), size);
  const std::uint8_t options = data[0];
  const Base64Format format{
      options & 1 ? Base64Format::Lines::Unwrapped : Base64Format::Lines::Every76,
      options & 2 ? Base64Format::Alphabet::UrlSafe : Base64Format::Alphabet::Standard};
  const bool partial = (options & 4) != 0;
  const std::string recipe = all.substr(1, 12);
  const std::string bytes = all.substr(13);
  const std::string marred = Marred(recipe, bytes, format);
  for (const CodecPath path : codec::OfferedCodecPaths()) {
    if (path == CodecPath::Scalar) continue;
    if (Encode(bytes, format, path) != Encode(bytes, format, CodecPath::Scalar)) std::abort();
    if (AppendText(bytes, format, path) != AppendText(bytes, format, CodecPath::Scalar)) {
      std::abort();
    }
    for (const std::string* text : {&all, &marred}) {
      if (Decode(*text, format.alphabet, partial, path) !=
          Decode(*text, format.alphabet, partial, CodecPath::Scalar)) {
        std::abort();
      }
    }
    if (Narrow(all, path) != Narrow(all, CodecPath::Scalar)) std::abort();
  }
  return 0;
}
