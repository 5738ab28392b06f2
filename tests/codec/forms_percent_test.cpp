// Base64 text out of a URL, percent-encoded, against what Python's urllib.parse.unquote and
// base64.b64decode make of it (fixtures/percent_cases.h).
#include <gtest/gtest.h>

#include <string>

#include "../fixtures/percent_cases.h"
#include "base64.h"
#include "forms/percent.h"
#include "test_support.h"

namespace codec {
namespace {

using testing::ReferenceDecode;
using testing::ToString;
using Alphabet = Base64Format::Alphabet;

TEST(PercentEncoding, DecodesAsUrllibDoes) {
  for (const PercentCase& c : kPercentCases) {
    SCOPED_TRACE(c.name);
    Base64Wrappers found;
    const Alphabet alphabet =
        std::string_view(c.name) == "url_safe" ? Alphabet::UrlSafe : Alphabet::Standard;
    EXPECT_EQ(ToString(DecodeBase64Bytes(c.text, alphabet, &found)), c.bytes);
    EXPECT_EQ(found.form, forms::PastedForm::Kind::Percent);
  }
}

TEST(PercentEncoding, GivesTheTextInTheChosenEncoding) {
  DecodeHints hints;
  EXPECT_EQ(DecodeBase64Text(u"1tDOxA%3D%3D", TextEncoding::WindowsCodePage(936), {}, &hints),
            u"中文");
  EXPECT_FALSE(hints.wrappers.form_notes.empty());
}

TEST(PercentEncoding, IsTakenOnlyWhenEveryOtherCharacterIsBase64) {
  for (const std::u16string_view text :
       {u"TWFu%2", u"TWFu%ZZ", u"TWFu %3D", u"TWFu\t%3D", u"5Lit%E4%B8%AD", u"50% off"}) {
    SCOPED_TRACE(testing::Narrow(text));
    EXPECT_FALSE(forms::PercentDecodedBase64(text));
  }
  // Not taken, the text decodes as it always has.
  EXPECT_EQ(ToString(DecodeBase64Bytes(u"TWFu%2", Alphabet::Standard)), ReferenceDecode("TWFu%2"));
}

}  // namespace
}  // namespace codec
