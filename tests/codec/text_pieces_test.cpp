// The text entry points a piece at a time, in every kind of encoding: wherever the pieces are cut
// (inside a surrogate pair, a CR LF, a double-byte character or a group of four), the Base64 text,
// the decoded text and the hints are what the whole text gives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base64.h"
#include "base64_text_pieces.h"
#include "test_support.h"

namespace codec {
namespace {

using testing::ReferenceEncode;
using testing::Widen;
using Alphabet = Base64Format::Alphabet;

std::vector<TextEncoding> Encodings() {
  return {TextEncoding::WindowsCodePage(936),
          TextEncoding::WindowsCodePage(932),
          TextEncoding::WindowsCodePage(950),
          TextEncoding::WindowsCodePage(1252),
          TextEncoding::Utf8(),
          TextEncoding::Utf16(std::endian::little),
          TextEncoding::Utf16(std::endian::big)};
}

// Cuts `text` into pieces of random sizes up to `longest`, the first long enough for the decoder to
// tell that no data URI starts the text.
std::vector<std::u16string_view> Pieces(std::u16string_view text, std::mt19937& random,
                                        std::size_t longest) {
  std::vector<std::u16string_view> pieces;
  std::size_t first = 16;
  while (!text.empty()) {
    const std::size_t size = std::min(text.size(), first + random() % longest);
    pieces.push_back(text.substr(0, size));
    text.remove_prefix(size);
    first = 1;
  }
  return pieces;
}

std::u16string RandomText(std::mt19937& random, std::size_t length) {
  // ASCII, Chinese, Japanese kana, Latin-1, a pair, lone surrogates, every line break.
  const std::u16string units = u"aZ 9,中文あカé\xD83D\xDE00\xD800\xDFFF\r\n\r\n";
  std::u16string text(length, u'\0');
  for (char16_t& c : text)
    c = units[random() % units.size()];
  return text;
}

TEST(TextPieces, EncodingGivesTheWholeTextsBase64) {
  std::mt19937 random(31);
  for (const TextEncoding& encoding : Encodings()) {
    for (int round = 0; round < 40; ++round) {
      const std::u16string text = RandomText(random, random() % 500);
      for (const Base64Format format :
           {Base64Format{}, Base64Format{Base64Format::Lines::Unwrapped, Alphabet::UrlSafe}}) {
        SCOPED_TRACE(::testing::Message()
                     << "code page " << encoding.CodePageNumber() << ", round " << round);
        Base64TextPieceEncoder encoder(encoding, format);
        std::u16string joined;
        for (const std::u16string_view piece : Pieces(text, random, 90)) {
          joined += encoder.Add(piece);
        }
        joined += encoder.Finish();
        ASSERT_EQ(joined, EncodeBase64Text(text, encoding, format));
      }
    }
  }
}

TEST(TextPieces, DecodingGivesTheWholeTextsCharactersAndHints) {
  std::mt19937 random(32);
  // Bytes of text in the encodings above, and bytes that are no text in any of them.
  const std::string soup = "a\r\n \x80\xA4\xBF\xC2\xD6\xDF\xE0\xE5\xED\xF0\xF4\x9F\x40\x7E\x00";
  const std::u16string strays = u" \r\n=-_+/中é*";
  int decoded_in_pieces = 0;
  for (const TextEncoding& encoding : Encodings()) {
    for (int round = 0; round < 40; ++round) {
      std::string bytes(random() % 400, '\0');
      for (char& b : bytes)
        b = soup[random() % soup.size()];
      std::u16string base64 = Widen(ReferenceEncode(bytes));
      for (std::size_t k = random() % 12; k > 0; --k) {
        base64.insert(base64.begin() + static_cast<std::ptrdiff_t>(random() % (base64.size() + 1)),
                      strays[random() % strays.size()]);
      }
      SCOPED_TRACE(::testing::Message()
                   << "code page " << encoding.CodePageNumber() << ", round " << round);
      DecodeHints whole_hints;
      const std::u16string whole = DecodeBase64Text(base64, encoding, {}, &whole_hints);
      Base64TextPieceDecoder decoder(encoding, {});
      std::u16string joined;
      bool refused = false;
      for (const std::u16string_view piece : Pieces(base64, random, 90)) {
        refused = !decoder.Add(piece);
        if (refused) break;
        joined += decoder.Text();
      }
      if (refused) continue;  // a first piece of white space only: the caller decodes it whole
      decoder.Finish();
      joined += decoder.Text();
      ASSERT_EQ(joined, whole);
      const DecodeHints hints = decoder.Hints();
      EXPECT_EQ(hints.likely_encoding, whole_hints.likely_encoding);
      EXPECT_EQ(hints.looks_url_safe, whole_hints.looks_url_safe);
      EXPECT_EQ(hints.reads_as_text, whole_hints.reads_as_text);
      EXPECT_EQ(hints.decoded.count, whole_hints.decoded.count);
      EXPECT_EQ(hints.decoded.head, whole_hints.decoded.head);
      ++decoded_in_pieces;
    }
  }
  // Refusals are for white space and wrappers, which the texts above hardly ever start with.
  EXPECT_GT(decoded_in_pieces, 7 * 40 * 9 / 10);
}

TEST(TextPieces, APieceThatMayHoldAWrapperIsRefused) {
  Base64TextPieceDecoder decoder(TextEncoding::Utf8(), {});
  ASSERT_TRUE(decoder.Add(u"5Lit5paH5Lit5paH"));
  EXPECT_FALSE(decoder.Add(u"\n-----BEGIN CERTIFICATE-----\n"));
  Base64TextPieceDecoder uri(TextEncoding::Utf8(), {});
  EXPECT_FALSE(uri.Add(u"data:text/plain;base64,5Lit5paH"));
}

}  // namespace
}  // namespace codec
