// The wrappers Base64 text is pasted in (string escapes, data URIs, PEM blocks): each is read as
// what it is, and text without them is left exactly to the lenient decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base64.h"
#include "base64_wrappers.h"
#include "test_support.h"

namespace codec {
namespace {

using testing::ReferenceDecode;
using testing::ToString;
using testing::Widen;
using Alphabet = Base64Format::Alphabet;

struct WrapperCase {
  const char* name;
  std::u16string text;
  std::string bytes;  // what the text must decode to
  Base64Wrappers found;
};
void PrintTo(const WrapperCase& c, std::ostream* out) {
  *out << c.name;
}

Base64Wrappers Escapes() {
  Base64Wrappers found;
  found.escapes = true;
  return found;
}
Base64Wrappers DataUri(const char* type, bool escapes = false, std::size_t count = 1,
                       const char* charset = "") {
  Base64Wrappers found;
  found.escapes = escapes;
  found.data_uri = true;
  found.data_uris = count;
  found.media_type = type;
  found.charset = charset;
  return found;
}
Base64Wrappers PercentDataUri(const char* type) {
  Base64Wrappers found = DataUri(type);
  found.percent = true;
  return found;
}
Base64Wrappers Pem(std::vector<std::string> labels, bool escapes = false) {
  Base64Wrappers found;
  found.escapes = escapes;
  found.pem_labels = std::move(labels);
  return found;
}

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";
const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文

class Wrappers : public ::testing::TestWithParam<WrapperCase> {};

TEST_P(Wrappers, AreReadAsWhatTheyAre) {
  const WrapperCase& c = GetParam();
  Base64Wrappers found;
  EXPECT_EQ(ToString(DecodeBase64Bytes(c.text, Alphabet::Standard, &found)), c.bytes);
  EXPECT_EQ(found, c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Wrappers,
    ::testing::Values(
        WrapperCase{"DataUri", u"data:image/png;base64,iVBORw0KGgo=", kPngSignature,
                    DataUri("image/png")},
        WrapperCase{"DataUriWithParameters", u"data:text/plain;charset=utf-8;base64,5Lit5paH",
                    kChineseUtf8, DataUri("text/plain", false, 1, "utf-8")},
        WrapperCase{"DataUriWithSpacesAroundItsParameters",
                    u"data:text/plain ; charset = \"GB2312\" ;base64,1tDOxA==", "\xD6\xD0\xCE\xC4",
                    DataUri("text/plain", false, 1, "GB2312")},
        WrapperCase{"DataUriInAnyCase", u"DATA:Image/PNG;BASE64,TWFu", "Man", DataUri("image/png")},
        WrapperCase{"DataUriWithoutType", u"data:;base64,TWFu", "Man", DataUri("text/plain")},
        WrapperCase{"DataUriQuotedUpToItsQuote",
                    u"  \"data:image/gif;base64,R0lGODlh\" alt=\"photo\"", "GIF89a",
                    DataUri("image/gif")},
        WrapperCase{"DataUriInJson", u"\"data:image/png;base64,iVBORw0KGgo\\u003d\"", kPngSignature,
                    DataUri("image/png", true)},
        // Without ";base64" a data URI carries its text as it is: nothing to skip.
        WrapperCase{"DataUriWithoutBase64",
                    u"data:text/plain,TWFu",
                    ReferenceDecode("data:text/plain,TWFu"),
                    {}},
        WrapperCase{"ProseThatStartsWithData",
                    u"data: see, TWFu;base64,TWFu",
                    ReferenceDecode("data: see, TWFu;base64,TWFu"),
                    {}},
        WrapperCase{"DataUriAfterOtherText", u"TWFu data:image/png;base64,TWFu", "Man",
                    DataUri("image/png")},
        WrapperCase{"DataUriInAnHtmlAttribute",
                    u"<p>QUJD</p><img alt=\"x\" src=\"data:image/png;base64,iVBORw0KGgo=\" "
                    u"width=\"10\">",
                    kPngSignature, DataUri("image/png")},
        WrapperCase{"DataUriInCss", u".logo { background: url(data:image/gif;base64,R0lGODlh) }",
                    "GIF89a", DataUri("image/gif")},
        WrapperCase{"DataUriInMarkdown", u"See ![logo](data:image/gif;base64,R0lGODlh \"t\").",
                    "GIF89a", DataUri("image/gif")},
        WrapperCase{"SeveralDataUrisGiveTheFirst",
                    u"<img src='data:image/gif;base64,R0lGODlh'><img "
                    u"src='data:image/png;base64,iVBORw0KGgo='>",
                    "GIF89a", DataUri("image/gif", false, 2)},
        WrapperCase{"PercentEncodedDataUri", u"\"data:text/plain;base64,TWE%3D\"", "Ma",
                    PercentDataUri("text/plain")},
        WrapperCase{"DataInsideAWordIsNoUri",
                    u"metadata:image/png;base64,TWFu",
                    ReferenceDecode("metadata:image/png;base64,TWFu"),
                    {}},
        WrapperCase{"PemBlock",
                    u"-----BEGIN CERTIFICATE-----\r\nTWFu\r\n-----END CERTIFICATE-----\r\n", "Man",
                    Pem({"CERTIFICATE"})},
        WrapperCase{"PemChainWithTextAround",
                    u"subject=CN = Example\n-----BEGIN CERTIFICATE-----\nQQ==\n-----END "
                    u"CERTIFICATE-----\nissuer=CN = Root\n-----BEGIN CERTIFICATE-----\nQg==\n"
                    u"-----END CERTIFICATE-----\n",
                    "AB", Pem({"CERTIFICATE"})},
        WrapperCase{"PemBlocksOfSeveralLabels",
                    u"-----BEGIN CERTIFICATE-----\nQQ==\n-----END CERTIFICATE-----\n"
                    u"-----BEGIN PRIVATE KEY-----\nQg==\n-----END PRIVATE KEY-----\n",
                    "AB", Pem({"CERTIFICATE", "PRIVATE KEY"})},
        WrapperCase{"PemOldStyleHeaders",
                    u"-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: "
                    u"AES-128-CBC,\n 0123ABCD\n\nTWFu\n-----END RSA PRIVATE KEY-----\n",
                    "Man", Pem({"RSA PRIVATE KEY"})},
        WrapperCase{"PemWithoutEndRunsToTheEnd", u"-----BEGIN CERTIFICATE-----\nTWFu\nTWFu",
                    "ManMan", Pem({"CERTIFICATE"})},
        WrapperCase{
            "DashesThatAreNoBoundary", u"-----BEGIN TWFu", ReferenceDecode("-----BEGIN TWFu"), {}},
        WrapperCase{"PemInJson",
                    u"-----BEGIN CERTIFICATE-----\\nTWFu\\n-----END CERTIFICATE-----\\n", "Man",
                    Pem({"CERTIFICATE"}, true)},
        // Each escape: without reading it, its letter would be decoded as data.
        WrapperCase{"LineBreakEscapes", u"5Lit5paH5Lit5paH5Lit5paH\\n5Lit5paH",
                    kChineseUtf8 + kChineseUtf8 + kChineseUtf8 + kChineseUtf8, Escapes()},
        WrapperCase{"EveryControlEscape", u"TW\\r\\nFu\\tTW\\bFu\\fTW\\vFu", "ManManMan",
                    Escapes()},
        WrapperCase{"UnicodeEscapes", u"TQ\\u003d\\u003D", "M", Escapes()},
        WrapperCase{"SlashAndQuoteEscapes", u"\\\"Pz8\\/\\'", "???", Escapes()},
        // An escaped backslash is a backslash, and what follows it is read afresh.
        WrapperCase{"EscapedBackslash", u"TW\\\\nFu", ReferenceDecode("TW\\nFu"), Escapes()},
        // A backslash before anything else is dropped by the decoder, as it always was.
        WrapperCase{
            "BackslashBeforeOtherCharacters", u"TW\\xFu\\u00", ReferenceDecode("TWxFuu00"), {}},
        WrapperCase{"NoWrapper", u"TWFu\r\nTQ==", "ManM", {}}),
    [](const ::testing::TestParamInfo<WrapperCase>& info) { return info.param.name; });

TEST(Wrappers, TextWithoutThemIsTheTextItself) {
  // URL-safe Base64 is full of hyphens, and none of them starts a boundary.
  const std::u16string text = Widen(std::string(200, 'A') + "--__-A-----BEGIN" + "\r\nTQ==");
  std::u16string storage;
  Base64Wrappers found;
  const std::u16string_view unwrapped = UnwrapBase64(text, storage, &found);
  EXPECT_EQ(unwrapped.data(), text.data());
  EXPECT_EQ(unwrapped.size(), text.size());
  EXPECT_FALSE(found.Any());
}

TEST(Wrappers, NameTheTypeOfTheirContent) {
  EXPECT_EQ(DataUri("image/png").ContentType(), "image/png");
  EXPECT_EQ(Pem({"CERTIFICATE"}).ContentType(), "application/pkix-cert");
  EXPECT_EQ(Pem({"PRIVATE KEY"}).ContentType(), "application/pkcs8");
  EXPECT_EQ(Pem({"OPENSSH PRIVATE KEY"}).ContentType(), "");
  EXPECT_EQ(Pem({"CERTIFICATE", "PRIVATE KEY"}).ContentType(), "");
  EXPECT_EQ(Escapes().ContentType(), "");
}

TEST(Wrappers, AreReadBeforeTheTextIsDecoded) {
  DecodeHints hints;
  const std::u16string text = u"data:text/plain;charset=utf-8;base64,5Lit5paH";
  // The URI's charset, not the chosen code page, reads the bytes.
  EXPECT_EQ(DecodeBase64Text(text, TextEncoding::WindowsCodePage(936), {}, &hints), u"中文");
  EXPECT_EQ(hints.wrappers, DataUri("text/plain", false, 1, "utf-8"));
  EXPECT_TRUE(hints.charset_read);
  // A charset the menu does not offer is read through ICU; one nobody knows leaves the choice.
  EXPECT_EQ(DecodeBase64Text(u"data:text/plain;charset=koi8-r;base64,0NLJ18XU",
                             TextEncoding::WindowsCodePage(936), {}, &hints),
            u"привет");
  EXPECT_TRUE(hints.charset_read);
  EXPECT_EQ(DecodeBase64Text(u"data:text/plain;charset=x-unknown;base64,1tDOxA==",
                             TextEncoding::WindowsCodePage(936), {}, &hints),
            u"中文");
  EXPECT_FALSE(hints.charset_read);
  EXPECT_EQ(
      DecodeBase64Text(u"\"1tDOxA\\u003d\\u003d\"", TextEncoding::WindowsCodePage(936), {}, &hints),
      u"中文");
  EXPECT_EQ(hints.wrappers, Escapes());
}

}  // namespace
}  // namespace codec
