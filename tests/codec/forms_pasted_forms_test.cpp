// The pasted forms as the decoder meets them: ordinary Base64 text is never taken for one, the
// forms are asked in their order, and what the decoder says of the bytes (Base64 again, line by
// line) holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base64.h"
#include "base64_lines.h"
#include "forms/pasted_forms.h"
#include "test_support.h"

namespace codec {
namespace {

using testing::Narrow;
using testing::RandomBytes;
using testing::ReferenceDecode;
using testing::ToBytes;
using testing::ToString;
using testing::Widen;
using Alphabet = Base64Format::Alphabet;

// Runs texts through the recognizer, the encoder and the decoder, and checks both the result and
// what the decoder reports in Base64Wrappers or DecodeHints. Base64Of feeds OrdinaryBase64, the
// pool of texts that no form may claim, and also wraps the inner texts of the nested cases.
// ReferenceDecode gives the expected bytes wherever the plain decoding rule must hold. The line
// tests share PerLine. Each checked report starts from a fresh object, so nothing carries over
// from an earlier call.
std::u16string Base64Of(std::string_view bytes, Base64Format format = {}) {
  return EncodeBase64Bytes(ToBytes(bytes), format);
}

// Base64 text of every kind a user decodes, including the Base64 of texts that hold the marks of
// the forms ("data:", "eyJ", dots, "=?", "%", braces).
std::vector<std::u16string> OrdinaryBase64() {
  std::vector<std::u16string> texts;
  Base64Format unwrapped;
  unwrapped.lines = Base64Format::Lines::Unwrapped;
  Base64Format url_safe = unwrapped;
  url_safe.alphabet = Alphabet::UrlSafe;
  // The length is also the seed, so a failing text can be made again. 1, 2 and 3 bytes cover both
  // paddings and none; 57 bytes make exactly 76 characters, one full line.
  for (const std::size_t length : {0, 1, 2, 3, 57, 1000, 70000}) {
    const std::string bytes = RandomBytes(length, static_cast<std::uint32_t>(length));
    texts.push_back(Base64Of(bytes));
    texts.push_back(Base64Of(bytes, unwrapped));
    texts.push_back(Base64Of(bytes, url_safe));
  }
  for (const char* text : {"data:image/png;base64,iVBORw0KGgo=", "{\"alg\":\"HS256\"}", "a.b.c",
                           "=?UTF-8?B?5Lit?=", "50% off", "[1, 2, 3]",
                           "Content-Type: text/plain\r\n\r\nhi", "eyJhbGciOiJIUzI1NiJ9"}) {
    texts.push_back(Base64Of(text));
  }
  // A PEM block is a wrapper but not a pasted form: the labels are reported and form stays unset.
  texts.push_back(u"-----BEGIN CERTIFICATE-----\r\nTWFu\r\n-----END CERTIFICATE-----\r\n");
  return texts;
}

TEST(PastedForms, OrdinaryBase64IsNeverTakenForOne) {
  for (const std::u16string& text : OrdinaryBase64()) {
    SCOPED_TRACE(Narrow(text.substr(0, 60)));
    EXPECT_FALSE(forms::RecognizePastedForm(text));
    DecodeHints hints;
    const std::u16string decoded = DecodeBase64Text(text, TextEncoding::Utf8(), {}, &hints);
    EXPECT_FALSE(hints.wrappers.form);
    // The reference keeps the letters of "BEGIN CERTIFICATE" as Base64, so it cannot judge PEM
    // text.
    if (hints.wrappers.pem_labels.empty()) {
      // Random bytes are seldom UTF-8, so the expected bytes take the same trip through text and
      // get the same replacements. The URL-safe texts are read with the default format, and the
      // reference drops their "-" and "_".
      EXPECT_EQ(ToString(TextEncoding::Utf8().TextToBytes(decoded)),
                ToString(TextEncoding::Utf8().TextToBytes(
                    TextEncoding::Utf8().BytesToText(ToBytes(ReferenceDecode(Narrow(text)))))));
    }
  }
}

TEST(PastedForms, TextWithMarksButNoFormDecodesAsItAlwaysHas) {
  for (const std::u16string_view text :
       {u"TWFu.TWFu", u"TWFu: TWFu", u"{TWFu}", u"[TWFu", u"TWFu?=", u"=?x?TWFu?=", u"TWFu%",
        u"eyJhbGciOiJIUzI1NiJ9.eyJ.", u"Subject: TWFu"}) {
    SCOPED_TRACE(Narrow(text));
    Base64Wrappers found;
    // The marks are dropped and the rest is read as one run: "Subject: TWFu" leaves 11 characters,
    // is padded to 12 and gives 8 bytes.
    EXPECT_EQ(ToString(DecodeBase64Bytes(text, Alphabet::Standard, &found)),
              ReferenceDecode(Narrow(text)));
    EXPECT_FALSE(found.Any());
  }
}

TEST(PastedForms, ADocumentsDataUriOrTokenWins) {
  Base64Wrappers found;
  // The id is also valid Base64 and, with 8 characters, as long as the image data, so length
  // cannot decide between them.
  EXPECT_EQ(ToString(DecodeBase64Bytes(
                u"{\"id\":\"abcdefgh\",\"img\":\"data:image/gif;base64,R0lGODlh\"}",
                Alphabet::Standard, &found)),
            "GIF89a");
  EXPECT_TRUE(found.data_uri);
  EXPECT_FALSE(found.form);
  // A login response: the token, not the longest Base64-looking word ("Bearer").
  DecodeHints hints;
  const std::u16string text = DecodeBase64Text(
      u"{\"access_token\":\"eyVqpOsfThAhe94oPb2.eyJzdWIiOiIxIn0.\",\"token_type\":\"Bearer\"}",
      TextEncoding::Utf8(), {}, &hints);
  EXPECT_EQ(hints.wrappers.form, forms::PastedForm::Kind::Jwt);
  // The payload holds {"sub":"1"} without a space, so finding one after the colon shows that the
  // JSON is laid out anew.
  EXPECT_NE(text.find(u"\"sub\": \"1\""), text.npos);
  EXPECT_EQ(hints.wrappers.form_notes.back(), "已读取 JSON 中“access_token”的令牌");
}

// The bytes are the inner text; the test encodes them once more, so one decoding brings them back.
struct NestedCase {
  const char* name;
  std::string bytes;
  bool nested;
};

TEST(NestedBase64, IsNamedWhenTheBytesAreBase64Text) {
  // Alphabet and length alone do not settle it: the hex digits and the long word are both 20
  // characters, all of them Base64 letters, yet must not be named.
  const NestedCase cases[] = {
      {"PaddedShort", "1tDOxA==", true},
      {"LongUnpadded", "QUFFQ0F3UUZCZ2NJQ1FvTERBME9EeEFSRWhN", true},
      {"Lined",
       "QUFFQ0F3UUZCZ2NJQ1FvTERBME9EeEFSRWhNVUZSWVhHQmthR3h3ZEhoOGdJU0lqSkNVbUp5\r\n"
       "Z3BLaXNzTFM0dg==\r\n",
       true},
      {"TooShort", "TWFu", false},
      {"Prose", "Hello, world", false},
      {"Hex", "deadbeefcafebabe0123", false},
      {"AWord", "Internationalization", false},
      {"PaddingInside", "TQ==TQ==", false},
      {"Binary", RandomBytes(64, 7), false},
  };
  for (const NestedCase& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeHints hints;
    DecodeBase64Text(Base64Of(c.bytes), TextEncoding::Utf8(), {}, &hints);
    EXPECT_EQ(hints.nested_base64, c.nested);
  }
}

// Leaves lines at its default, so the tests show what per_line does by itself.
Base64Format PerLine(Alphabet alphabet = Alphabet::Standard) {
  Base64Format format;
  format.alphabet = alphabet;
  format.per_line = true;
  return format;
}

TEST(LineByLine, DecodesEachLineOnItsOwn) {
  // Unpadded tokens: read as one text, each would shift the next.
  const std::u16string text = u"5byg5LiJ\r\nYWI\nYWJj\r\n\r\n";
  DecodeHints hints;
  // Each line keeps its own end, CR LF or LF, and the empty line stays empty.
  EXPECT_EQ(DecodeBase64Text(text, TextEncoding::Utf8(), PerLine(), &hints),
            u"张三\r\nab\nabc\r\n\r\n");
  EXPECT_TRUE(hints.failed_lines.empty());
  // Read as one text, YWI takes the Y of the next line: YWIY and WJj give "ab", 0x18, "X" and
  // 0x98.
  EXPECT_NE(DecodeBase64Text(text, TextEncoding::Utf8(), {}), u"张三abc");
}

TEST(LineByLine, NamesTheLinesThatAreNotBase64) {
  DecodeHints hints;
  DecodeBase64Text(u"YWI\r\nnot base64!\r\nY\r\nYW=I\r\n  YWJj  ", TextEncoding::Utf8(), PerLine(),
                   &hints);
  EXPECT_EQ(hints.failed_lines, (std::vector<std::size_t>{2, 3, 4}));
}

TEST(LineByLine, EncodesEachLineUnwrapped) {
  // 100 bytes make 136 characters, more than the 76 of a wrapped line. A break put in there would
  // read back as a line of its own.
  const std::u16string line(100, u'x');
  const std::u16string text = line + u"\r\n张三\nab";
  Base64Format format = PerLine(Alphabet::UrlSafe);
  const std::u16string encoded = EncodeBase64Text(text, TextEncoding::Utf8(), format);
  Base64Format single;
  single.lines = Base64Format::Lines::Unwrapped;
  single.alphabet = Alphabet::UrlSafe;
  EXPECT_EQ(encoded, EncodeBase64Text(line, TextEncoding::Utf8(), single) + u"\r\n5byg5LiJ\nYWI=");
  EXPECT_EQ(DecodeBase64Text(encoded, TextEncoding::Utf8(), format), text);
}

}  // namespace
}  // namespace codec
