// Decoding with the look for wrappers made a piece at a time: it refuses exactly the texts that
// may hold wrappers, wherever a mark falls against the cuts (a PEM boundary across one among
// them), and gives what the whole route gives for the rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ansi_text.h"
#include "base64.h"
#include "base64_wrappers.h"
#include "code_page_base64.h"
#include "test_support.h"
#include "text_encoding.h"
#include "utf8_base64.h"

namespace codec {
namespace {

using testing::ReferenceEncode;
using testing::Widen;
using Alphabet = Base64Format::Alphabet;

constexpr std::size_t kPieceSizes[] = {1, 2, 5, 11, 16, 64};

// Short lines, so that pieces are cut after line breaks as well as inside lines.
std::u16string Base64Lines() {
  const std::string base64 = ReferenceEncode("中文 text, \xD6\xD0\xCE\xC4 and more text here");
  std::u16string text;
  for (std::size_t i = 0; i < base64.size(); i += 9)
    text += Widen(base64.substr(i, 9)) + u"\r\n";
  return text;
}

// The lines with each mark, a boundary, what is only the start of one, a URL-safe character and
// a bracket put at every place, and led by a JSON document's bracket.
std::vector<std::u16string> Texts() {
  const std::u16string lines = Base64Lines();
  const std::u16string_view inserts[] = {u"\\",          u":",          u".", u"%", u"?",
                                         u"-----BEGIN ", u"-----BEGIN", u"-", u"{", u"\n"};
  std::vector<std::u16string> texts = {lines, u"", u" \r\n{" + lines, u"\r\n\r\n" + lines,
                                       u"[" + lines};
  for (const std::u16string_view insert : inserts) {
    for (std::size_t place = 0; place <= lines.size(); ++place) {
      std::u16string text = lines;
      text.insert(place, insert);
      texts.push_back(text);
    }
  }
  return texts;
}

TEST(UnwrappedPieces, RefuseWhatMayHoldWrappersAndDecodeTheRestAsTheWholeRoute) {
  const CodePage& gbk = CodePage::Get(936);
  for (const std::u16string& text : Texts()) {
    const bool wrapped = MayHoldWrappers(text);
    for (const std::size_t piece : kPieceSizes) {
      SCOPED_TRACE(::testing::Message() << "piece " << piece << ", text " << text.size());
      const auto utf8 = DecodeUnwrappedUtf8Base64Text(text, Alphabet::Standard, piece);
      const auto code_page =
          DecodeUnwrappedCodePageBase64Text(text, gbk, Alphabet::Standard, piece);
      ASSERT_EQ(utf8.has_value(), !wrapped);
      ASSERT_EQ(code_page.has_value(), !wrapped);
      if (wrapped) continue;
      ASSERT_EQ(*utf8, DecodeUtf8Base64Text(text, Alphabet::Standard, piece));
      ASSERT_EQ(*code_page, DecodeCodePageBase64Text(text, gbk, Alphabet::Standard, piece));
    }
  }
}

// At the entry point's own piece size: a wrapper found pieces after the start makes the decoding
// start again the whole way, which the hints always take.
TEST(UnwrappedPieces, WrapperFarIntoTheTextDecodesAsTheWholeRoute) {
  std::u16string base64;
  while (base64.size() < 3 * kUtf8PieceUnits)
    base64 += Base64Lines();
  const std::u16string texts[] = {
      base64, base64 + u"\\n" + Base64Lines(),
      base64 + u"-----BEGIN DATA-----\r\n" + Base64Lines() + u"-----END DATA-----\r\n"};
  for (const TextEncoding& encoding : {TextEncoding::Utf8(), TextEncoding::WindowsCodePage(936)}) {
    for (const std::u16string& text : texts) {
      DecodeHints hints;
      EXPECT_EQ(DecodeBase64Text(text, encoding, {}), DecodeBase64Text(text, encoding, {}, &hints));
    }
  }
}

}  // namespace
}  // namespace codec
