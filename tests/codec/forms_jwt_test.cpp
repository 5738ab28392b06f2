// JSON Web Tokens read as what they are, against tokens from outside producers: RFC 7519's own
// example and tokens made by Python's hmac, base64 and json modules (scripts/jwt_fixtures.py).
// Ordinary Base64 text, dots and "eyJ" included, is never taken for one.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../fixtures/jwt_cases.h"
#include "base64.h"
#include "forms/jwt.h"
#include "test_support.h"
#include "utf8.h"

namespace codec::forms {
namespace {

using testing::RandomBytes;
using testing::ToString;
using testing::Widen;

// Gives plain digits with no group separators, widened so that they can be joined to the UTF-16
// text of a form.
std::u16string Decimal(std::size_t n) {
  return Widen(std::to_string(n));
}

std::string Utf8(std::u16string_view text) {
  return ToString(TextToUtf8(text));
}

// RFC 7519 section 3.1, with the CR LF inside its header and payload.
constexpr std::u16string_view kRfc7519Example =
    u"eyJ0eXAiOiJKV1QiLA0KICJhbGciOiJIUzI1NiJ9"
    u".eyJpc3MiOiJqb2UiLA0KICJleHAiOjEzMDA4MTkzODAsDQogImh0dHA6Ly9leGFtcGxlLmNvbS9pc19yb290Ijp0cnVl"
    u"fQ"
    u".dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";

// Pins the whole form for one known token: text, time claims, raw bytes and notes. The later token
// tests check the same fields against fixtures.
TEST(Jwt, ReadsTheExampleOfRfc7519) {
  const std::optional<PastedForm> form = ReadJwt(kRfc7519Example);
  // An ASSERT ends the test here; the lines below dereference form, which is undefined for an
  // empty optional.
  ASSERT_TRUE(form);
  EXPECT_EQ(form->kind, PastedForm::Kind::Jwt);
  // The JSON is laid out afresh with two-space indents and CR LF, members in the order they were
  // written. The last part has 43 Base64 characters, or 258 bits, which gives 32 whole bytes with
  // two bits left over.
  const std::u16string expected =
      u"头部：\r\n"
      u"{\r\n"
      u"  \"typ\": \"JWT\",\r\n"
      u"  \"alg\": \"HS256\"\r\n"
      u"}\r\n"
      u"\r\n"
      u"载荷：\r\n"
      u"{\r\n"
      u"  \"iss\": \"joe\",\r\n"
      u"  \"exp\": 1300819380,\r\n"
      u"  \"http://example.com/is_root\": true\r\n"
      u"}\r\n"
      u"\r\n"
      u"签名：32 字节（HS256），未验证";
  // form->text is an optional, and an empty one compares unequal to any string, so this also
  // checks that there is text.
  EXPECT_EQ(form->text, expected);
  // Ten digits and the comma make 11 characters, so this is the offset just past the comma, where
  // the line's CR LF begins.
  const std::size_t exp_line_end = expected.find(u"1300819380,") + 11;
  ASSERT_EQ(form->times.size(), 1u);
  EXPECT_EQ(form->times[0].at, exp_line_end);
  EXPECT_EQ(form->times[0].seconds, 1300819380);
  // The bytes are the payload as it was encoded, its own CR LF and single spaces kept; only the
  // text is laid out again.
  EXPECT_EQ(ToString(form->bytes),
            "{\"iss\":\"joe\",\r\n \"exp\":1300819380,\r\n \"http://example.com/is_root\":true}");
  EXPECT_EQ(form->notes, (std::vector<std::string>{"JWT（HS256）：已解码头部和载荷；签名未验证",
                                                   "签名 32 字节，未验证"}));
  EXPECT_FALSE(form->base64);
}

class SignedTokens : public ::testing::TestWithParam<fixtures::SignedToken> {};

// The fixture's header and payload are put into the expected text as they stand, so they must
// already hold the indented layout with CR LF that a form shows.
TEST_P(SignedTokens, ShowHeaderPayloadAndSignature) {
  const fixtures::SignedToken& token = GetParam();
  const std::optional<PastedForm> form = ReadJwt(token.pasted);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->kind, PastedForm::Kind::Jwt);
  const std::u16string alg(token.alg);
  // A size of zero stands for an absent signature, which is shown without a byte count.
  const std::u16string signature =
      token.signature_size == 0
          ? u"签名：无（" + alg + u"）"
          : u"签名：" + Decimal(token.signature_size) + u" 字节（" + alg + u"），未验证";
  const std::u16string expected = u"头部：\r\n" + std::u16string(token.header) +
                                  u"\r\n\r\n载荷：\r\n" + std::u16string(token.payload) +
                                  u"\r\n\r\n" + signature;
  // This has to stop the test on a difference: the offsets in form->times are looked up in
  // expected below, which only makes sense while both texts are the same.
  ASSERT_EQ(form->text, expected);
  EXPECT_EQ(ToString(form->bytes), token.payload_bytes);

  // Each time claim at the end of its own line in the payload.
  ASSERT_EQ(form->times.size(), token.times.size());
  // The sizes were asserted equal, so one index serves both lists. Claims are compared in order,
  // so the fixture must list them as the form does.
  for (std::size_t i = 0; i < token.times.size(); ++i) {
    const auto& [claim, seconds] = token.times[i];
    SCOPED_TRACE(Utf8(claim));
    EXPECT_EQ(form->times[i].seconds, seconds);
    const std::size_t at = form->times[i].at;
    // substr throws when its start lies past the end. An offset equal to the size passes here and
    // then fails the CR LF check without an exception.
    ASSERT_LE(at, expected.size());
    EXPECT_EQ(expected.substr(at, 2), u"\r\n");
    // The search starts one character before the claim's own line break, so it finds the break of
    // the previous line; adding 2 steps over that CR LF to the first character of the claim's
    // line.
    const std::size_t line_start = expected.rfind(u"\r\n", at - 1) + 2;
    EXPECT_TRUE(expected.substr(line_start, at - line_start)
                    .starts_with(u"  \"" + std::u16string(claim) + u"\": "));
  }

  const bool unsecured = token.alg == u"none";
  ASSERT_FALSE(form->notes.empty());
  EXPECT_EQ(form->notes[0],
            "JWT（" + Utf8(alg) + "）：已解码头部和载荷；" + (unsecured ? "未签名" : "签名未验证"));
  const auto has_note = [&](const std::string& note) {
    return std::find(form->notes.begin(), form->notes.end(), note) != form->notes.end();
  };
  // Comparing two bools checks both directions: the note must be there when alg is none and must
  // be missing for every other token.
  EXPECT_EQ(has_note("JWT 未签名（alg 为 none）"), unsecured);
  if (!unsecured) {
    EXPECT_TRUE(has_note("签名 " + std::to_string(token.signature_size) + " 字节，未验证"));
  }
}

INSTANTIATE_TEST_SUITE_P(Python, SignedTokens, ::testing::ValuesIn(fixtures::kSignedTokens),
                         [](const ::testing::TestParamInfo<fixtures::SignedToken>& info) {
                           return info.param.name;
                         });

// An encrypted token yields its header and the size of its ciphertext. No claims can be read from
// it, so the list of times has to stay empty.
TEST(Jwt, ShowsOnlyTheHeaderOfAnEncryptedToken) {
  for (const fixtures::EncryptedToken& token : fixtures::kEncryptedTokens) {
    SCOPED_TRACE(token.name);
    const std::optional<PastedForm> form = ReadJwt(token.pasted);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->kind, PastedForm::Kind::Jwe);
    EXPECT_EQ(form->text, u"头部：\r\n" + std::u16string(token.header) + u"\r\n\r\n内容：" +
                              Decimal(token.ciphertext_size) + u" 字节，已加密（" +
                              std::u16string(token.enc) + u"），无法解码");
    EXPECT_TRUE(form->times.empty());
    EXPECT_EQ(form->notes,
              std::vector<std::string>{"JWE（" + Utf8(token.alg) + "，" + Utf8(token.enc) +
                                       "）：已解码头部；内容已加密，无法解码"});
  }
}

// The closing dot matters: it makes a third part that is empty. Without that dot the text has two
// parts, which the TwoParts case below expects to be refused. The notes also differ from those for
// alg none, since here an algorithm is named.
TEST(Jwt, NotesAnEmptySignature) {
  // {"alg":"HS256"}.{"sub":"1"}. : signed by name, but the signature was left off.
  const std::optional<PastedForm> form = ReadJwt(u"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.");
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->text->ends_with(u"签名：无（HS256）"));
  EXPECT_EQ(form->notes,
            (std::vector<std::string>{"JWT（HS256）：已解码头部和载荷；未签名", "签名为空"}));
}

// The text is an owned string rather than a view because many cases are joined at run time from
// the parts below.
struct NotATokenCase {
  const char* name;
  std::u16string text;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Failures then show the case name.
void PrintTo(const NotATokenCase& c, std::ostream* out) {
  *out << c.name;
}

class NotAToken : public ::testing::TestWithParam<NotATokenCase> {};

TEST_P(NotAToken, IsLeftToTheDecoder) {
  EXPECT_EQ(ReadJwt(GetParam().text), std::nullopt);
}

// Parts used below: {"alg":"HS256"}, {"sub":"1"} and the bytes "sig", which together are a token.
constexpr std::u16string_view kHeader = u"eyJhbGciOiJIUzI1NiJ9";
// These 15 characters decode to 11 bytes. Padded Base64 would add one "=", which is what the
// PaddedPart case does to get refused.
constexpr std::u16string_view kPayload = u"eyJzdWIiOiIxIn0";
const std::u16string kToken = std::u16string(kHeader) + u"." + std::u16string(kPayload) + u".c2ln";

// The control for the table below: since the unchanged token is read, a case that alters one thing
// in it is refused for that change. The second line also allows white space at both ends, a scheme
// word in capitals and two spaces after it.
TEST(Jwt, TakesTheTokenTheFailingCasesAreMadeFrom) {
  EXPECT_TRUE(ReadJwt(kToken));
  EXPECT_TRUE(ReadJwt(u" \r\nBEARER  " + kToken + u"\r\n"));
}

// Many cases spoil a single thing in kToken. PartOfImpossibleLength, for example, turns "c2ln"
// into "c2lnA": five characters leave one over after a group of four, and its six bits cannot make
// a byte. Others keep the shape and break the JSON, or have a number of parts that no token has.
INSTANTIATE_TEST_SUITE_P(
    Table, NotAToken,
    ::testing::Values(
        NotATokenCase{"RandomBytesBase64", Widen(testing::ReferenceEncode(RandomBytes(300, 1)))},
        NotATokenCase{"DotsBetweenPaddedBase64", u"SGVsbG8=.d29ybGQ="},
        NotATokenCase{"DotsBetweenUnpaddedBase64", u"SGVsbG8.d29ybGQ.IQ"},
        NotATokenCase{"SentenceOfBase64Words", u"This.is.text"},
        NotATokenCase{"HeaderOnly", std::u16string(kHeader)},
        NotATokenCase{"TwoParts", std::u16string(kHeader) + u"." + std::u16string(kPayload)},
        NotATokenCase{"FourParts", kToken + u".c2ln"},
        NotATokenCase{"SixParts", kToken + u".c2ln.c2ln.c2ln"},
        // {"alg":"HS256" : it starts as JSON does, and stops.
        NotATokenCase{"EyjButNotJson",
                      u"eyJhbGciOiJIUzI1NiI." + std::u16string(kPayload) + u".c2ln"},
        // {"alg":"HS256",}
        NotATokenCase{"HeaderWithTrailingComma",
                      u"eyJhbGciOiJIUzI1NiIsfQ." + std::u16string(kPayload) + u".c2ln"},
        // {'alg':'HS256'}
        NotATokenCase{"HeaderInSingleQuotes",
                      u"eydhbGcnOidIUzI1Nid9." + std::u16string(kPayload) + u".c2ln"},
        // {"typ":"JWT"}
        NotATokenCase{"HeaderWithoutAlg",
                      u"eyJ0eXAiOiJKV1QifQ." + std::u16string(kPayload) + u".c2ln"},
        // {"alg":256}
        NotATokenCase{"AlgNotAString", u"eyJhbGciOjI1Nn0." + std::u16string(kPayload) + u".c2ln"},
        // ["alg"]
        NotATokenCase{"HeaderNotAnObject", u"WyJhbGciXQ." + std::u16string(kPayload) + u".c2ln"},
        // {"alg":"<0xFF>"}
        NotATokenCase{"HeaderNotUtf8", u"eyJhbGciOiL_In0." + std::u16string(kPayload) + u".c2ln"},
        // hello
        NotATokenCase{"PayloadNotJson", std::u16string(kHeader) + u".aGVsbG8.c2ln"},
        // [1,2]
        NotATokenCase{"PayloadNotAnObject", std::u16string(kHeader) + u".WzEsMl0.c2ln"},
        NotATokenCase{"PaddedPart",
                      std::u16string(kHeader) + u"." + std::u16string(kPayload) + u"=.c2ln"},
        NotATokenCase{"StandardAlphabet", std::u16string(kHeader) + u".eyJz+WIiOiIxIn0.c2ln"},
        NotATokenCase{"PartOfImpossibleLength", kToken + u"A"},
        NotATokenCase{"LineBreakInside",
                      std::u16string(kHeader) + u".\r\n" + std::u16string(kPayload) + u".c2ln"},
        NotATokenCase{"TextAfterTheToken", kToken + u" is my token"},
        NotATokenCase{"BearerWithoutSpace", u"Bearer" + kToken},
        NotATokenCase{"AuthorizationOfAnotherScheme", u"Authorization: Basic dXNlcjpwYXNz"},
        NotATokenCase{"AuthorizationWithoutScheme", u"Authorization: " + kToken},
        // {"alg":"RSA-OAEP"} over five parts, but no "enc".
        NotATokenCase{"EncryptedWithoutEnc", u"eyJhbGciOiJSU0EtT0FFUCJ9.a2V5.aXY.Y2lwaGVy.dGFn"}),
    [](const ::testing::TestParamInfo<NotATokenCase>& info) { return info.param.name; });

// 7 500 000 bytes become 10 000 000 Base64 characters before any line breaks, with no padding as
// the size divides by three. Both the quick look and the full reader must refuse them in each mix
// of line and alphabet settings.
TEST(Jwt, PlainBase64IsRuledOutCheaply) {
  const std::string bytes = RandomBytes(7'500'000, 2);
  // The span only points into bytes, which therefore has to live as long as the loops use it.
  const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  for (const auto lines : {Base64Format::Lines::Every76, Base64Format::Lines::Unwrapped}) {
    for (const auto alphabet :
         {Base64Format::Alphabet::Standard, Base64Format::Alphabet::UrlSafe}) {
      Base64Format format;
      format.lines = lines;
      format.alphabet = alphabet;
      const std::u16string text = EncodeBase64Bytes(span, format);
      EXPECT_FALSE(MayHoldJwt(text));
      EXPECT_EQ(ReadJwt(text), std::nullopt);
    }
  }
  // The other direction: a quick look that always said no would pass the loops above, so each real
  // token must get a yes.
  for (const fixtures::SignedToken& token : fixtures::kSignedTokens)
    EXPECT_TRUE(MayHoldJwt(token.pasted)) << token.name;
}

}  // namespace
}  // namespace codec::forms
