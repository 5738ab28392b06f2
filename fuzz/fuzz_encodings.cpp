// Arbitrary bytes through the Unicode encodings and the URL-safe decoder: UTF-8 must read as ICU
// reads it (one U+FFFD per maximal ill-formed subsequence) and write as ICU writes it; the
// URL-safe decoder must give what the standard one gives once "-" and "_" are spelled "+" and
// "/"; UTF-8 a piece at a time must give what the whole text gives, wherever pieces are cut; and
// every encoding's text must come back through Base64 in every format.
#include <unicode/ustring.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base64.h"
#include "base64_stream.h"
#include "test_support.h"
#include "utf8.h"
#include "utf8_base64.h"

namespace {

using codec::Base64Format;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::u16string IcuFromUtf8(const std::uint8_t* data, std::size_t size) {
  std::u16string text(size + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length,
                       reinterpret_cast<const char*>(data), static_cast<int32_t>(size), 0xFFFD,
                       nullptr, &status);
  Check(U_SUCCESS(status));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::string IcuToUtf8(std::u16string_view text) {
  std::string bytes(text.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(bytes.data(), static_cast<int32_t>(bytes.size()), &length, text.data(),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  Check(U_SUCCESS(status));
  bytes.resize(static_cast<std::size_t>(length));
  return bytes;
}

std::string Decoded(const std::string& text, Base64Format::Alphabet alphabet) {
  codec::ByteStream input(codec::testing::ToBytes(text));
  codec::ByteStream output;
  codec::DecodeBase64Stream(input, output, alphabet);
  return codec::testing::ToString(output.Content());
}

// The whole route: all the bytes, then all their Base64, then the text.
std::u16string WholeEncoding(std::u16string_view text, const Base64Format& format) {
  codec::ByteStream input(codec::TextToUtf8(text));
  codec::ByteStream output;
  codec::EncodeBase64Stream(input, output, format);
  return std::u16string(output.Content().begin(), output.Content().end());
}

std::u16string WholeDecoding(std::u16string_view text, Base64Format::Alphabet alphabet) {
  codec::Bytes narrow(text.size());
  codec::NarrowBase64Text(text, narrow.data());
  codec::ByteStream input(std::move(narrow));
  codec::ByteStream output;
  codec::DecodeBase64Stream(input, output, alphabet);
  return codec::Utf8ToText(output.Content());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::u16string from_utf8 = codec::Utf8ToText(bytes);
  Check(from_utf8 == IcuFromUtf8(data, size));

  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  Check(codec::testing::ToString(codec::TextToUtf8(units)) == IcuToUtf8(units));

  std::string text(reinterpret_cast<const char*>(data), size);
  std::string spelled = text;
  std::replace(spelled.begin(), spelled.end(), '-', '+');
  std::replace(spelled.begin(), spelled.end(), '_', '/');
  Check(Decoded(text, Base64Format::Alphabet::UrlSafe) ==
        Decoded(spelled, Base64Format::Alphabet::Standard));

  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 64;
  const std::u16string widened(data, data + size);
  for (const Base64Format format :
       {Base64Format{},
        Base64Format{Base64Format::Lines::Unwrapped, Base64Format::Alphabet::UrlSafe}}) {
    Check(codec::EncodeUtf8Base64Text(units, format, piece) == WholeEncoding(units, format));
    Check(codec::DecodeUtf8Base64Text(widened, format.alphabet, piece) ==
          WholeDecoding(widened, format.alphabet));
  }

  for (const auto& encoding :
       {codec::TextEncoding::Utf8(), codec::TextEncoding::Utf16(std::endian::little),
        codec::TextEncoding::Utf16(std::endian::big)}) {
    // A text each encoding holds exactly: UTF-8's own reading of the bytes, or the raw units.
    const std::u16string& original =
        encoding.GetKind() == codec::TextEncoding::Kind::Utf8 ? from_utf8 : units;
    for (const Base64Format format :
         {Base64Format{},
          Base64Format{Base64Format::Lines::Unwrapped, Base64Format::Alphabet::UrlSafe}}) {
      const std::u16string base64 = codec::EncodeBase64Text(original, encoding, format);
      Check(codec::DecodeBase64Text(base64, encoding, format) == original);
    }
  }
  return 0;
}
