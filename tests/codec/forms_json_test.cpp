// The JSON reader behind the pasted forms (strict RFC 8259, members in their own order, numbers as
// written, and the indented text the window shows), and the pasted JSON document, whose Base64 is
// found in its string values.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "forms/json.h"
#include "forms/json_document.h"

namespace codec::forms {
namespace {

struct IndentCase {
  const char* name;
  std::u16string json;
  std::u16string indented;
};
// GoogleTest finds this overload by the type's namespace, so it has to stay beside the struct.
// Without it a failure would print the raw bytes of the case.
void PrintTo(const IndentCase& c, std::ostream* out) {
  *out << c.name;
}

class JsonIndent : public ::testing::TestWithParam<IndentCase> {};

// The parser and the writer are tested together: the text is read into a tree and written out
// again. The ASSERT must come first, since the value is dereferenced after it.
TEST_P(JsonIndent, WritesWhatWasReadOneItemALine) {
  const IndentCase& c = GetParam();
  const std::optional<JsonValue> value = ParseJson(c.json);
  ASSERT_TRUE(value);
  EXPECT_EQ(IndentJson(*value), c.indented);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonIndent,
    ::testing::Values(
        IndentCase{"KeysInTheirOwnOrderDuplicatesKept", u"{\"b\":1,\"a\":2,\"b\":3}",
                   u"{\r\n  \"b\": 1,\r\n  \"a\": 2,\r\n  \"b\": 3\r\n}"},
        IndentCase{"NumbersAsWritten", u"[0,-0,1.50,1E+2,-0.5e-007,12345678901234567890123]",
                   u"[\r\n  0,\r\n  -0,\r\n  1.50,\r\n  1E+2,\r\n  -0.5e-007,\r\n"
                   u"  12345678901234567890123\r\n]"},
        IndentCase{
            "EmptyContainersOnOneLine", u"{\"o\":{},\"a\":[],\"n\":[{}, [ ]]}",
            u"{\r\n  \"o\": {},\r\n  \"a\": [],\r\n  \"n\": [\r\n    {},\r\n    []\r\n  ]\r\n}"},
        IndentCase{"NestedLiterals", u"{\"a\":[true,[false,{\"b\":null}]]}",
                   u"{\r\n  \"a\": [\r\n    true,\r\n    [\r\n      false,\r\n      {\r\n"
                   u"        \"b\": null\r\n      }\r\n    ]\r\n  ]\r\n}"},
        IndentCase{"WhiteSpaceAnywhereBetween", u" \r\n\t[ 1 ,\r\n 2 ]\n ",
                   u"[\r\n  1,\r\n  2\r\n]"},
        IndentCase{"ScalarsAtTheTop", u" -1.5e3 ", u"-1.5e3"},
        IndentCase{"OnlyNeededEscapesRewritten",
                   u"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0001\\u001F\\u007f\\u00e9\\u4E2D\"",
                   u"\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\u007f\u00e9中\""},
        IndentCase{"CharactersBeyondAsciiAsThemselves", u"{\"名字\":\"张三 😀\"}",
                   u"{\r\n  \"名字\": \"张三 😀\"\r\n}"},
        IndentCase{"SurrogatePairEscapesJoin", u"\"\\ud83d\\uDE00\"", u"\"😀\""},
        // A surrogate without its pair cannot be written as a character in any encoding.
        IndentCase{"LoneSurrogatesStayEscaped", u"[\"\\ud800x\",\"\\uDC00\",\"\\ude00\\ud83d\"]",
                   u"[\r\n  \"\\ud800x\",\r\n  \"\\udc00\",\r\n  \"\\ude00\\ud83d\"\r\n]"}),
    [](const ::testing::TestParamInfo<IndentCase>& info) { return info.param.name; });

TEST(Json, ReadsIntoATreeInTheTextsOrder) {
  // Both members named "k" are expected, and the empty name is a name like any other. The number
  // is held as the text "1.0", so it would not equal one written "1".
  const JsonValue expected{JsonObject{
      {u"k", JsonValue{JsonArray{JsonValue{JsonNumber{u"1.0"}}, JsonValue{u"a中😀/\n"}}}},
      {u"", JsonValue{nullptr}},
      {u"k", JsonValue{false}},
  }};
  EXPECT_EQ(ParseJson(u"{\"k\":[1.0,\"a\\u4e2D\\uD83D\\uDE00\\/\\n\"],\"\":null,\"k\":false}"),
            expected);
}

TEST(Json, FindsTheLastMemberOfAName) {
  const std::optional<JsonValue> value = ParseJson(u"{\"alg\":\"A\",\"x\":1,\"alg\":\"B\"}");
  ASSERT_TRUE(value);
  const auto& object = std::get<JsonObject>(value->value);
  // The pointers are compared, not the values: the result must point into the object itself, here
  // at its third member. It is therefore valid only as long as the parsed value lives.
  EXPECT_EQ(FindJsonMember(object, u"alg"), &object[2].value);
  // Names are matched with their case, and a name that is absent gives a null pointer.
  EXPECT_EQ(FindJsonMember(object, u"ALG"), nullptr);
}

struct NotJsonCase {
  const char* name;
  std::u16string text;
};
void PrintTo(const NotJsonCase& c, std::ostream* out) {
  *out << c.name;
}

class NotJson : public ::testing::TestWithParam<NotJsonCase> {};

// A refused text gives no value at all, not the part read before the error.
TEST_P(NotJson, IsRefused) {
  EXPECT_EQ(ParseJson(GetParam().text), std::nullopt);
}

// Each row breaks one rule of strict JSON that a lenient reader might let pass. The string with a
// raw zero is given its length of 5, as a constructor without it would stop at the zero. White
// space is just space, tab, CR and LF, so a no-break space or a byte order mark before the
// document is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, NotJson,
    ::testing::Values(
        NotJsonCase{"Empty", u""}, NotJsonCase{"WhiteSpaceOnly", u" \r\n"},
        NotJsonCase{"TrailingCommaInArray", u"[1,]"},
        NotJsonCase{"TrailingCommaInObject", u"{\"a\":1,}"}, NotJsonCase{"EmptyElement", u"[1,,2]"},
        NotJsonCase{"LeadingComma", u"[,1]"}, NotJsonCase{"SingleQuotedKey", u"{'a':1}"},
        NotJsonCase{"SingleQuotedString", u"['a']"}, NotJsonCase{"UnquotedKey", u"{a:1}"},
        NotJsonCase{"NumberKey", u"{1:2}"}, NotJsonCase{"MissingColon", u"{\"a\" 1}"},
        NotJsonCase{"MissingValue", u"{\"a\":}"}, NotJsonCase{"LeadingZero", u"[01]"},
        NotJsonCase{"NegativeLeadingZero", u"-01"}, NotJsonCase{"PointWithoutFraction", u"1."},
        NotJsonCase{"PointWithoutWhole", u".5"}, NotJsonCase{"PlusSign", u"+1"},
        NotJsonCase{"ExponentWithoutDigits", u"1e+"}, NotJsonCase{"Hex", u"0x10"},
        NotJsonCase{"NaN", u"NaN"}, NotJsonCase{"Infinity", u"-Infinity"},
        NotJsonCase{"CapitalisedLiteral", u"True"}, NotJsonCase{"CutLiteral", u"[nul]"},
        NotJsonCase{"RawTabInString", u"\"a\tb\""},
        NotJsonCase{"RawLineBreakInString", u"[\"a\r\nb\"]"},
        NotJsonCase{"RawZeroInString", std::u16string(u"\"a\0b\"", 5)},
        NotJsonCase{"UnknownEscape", u"\"\\x41\""}, NotJsonCase{"SingleQuoteEscape", u"\"\\'\""},
        NotJsonCase{"ShortUnicodeEscape", u"\"\\u12\""},
        NotJsonCase{"UnicodeEscapeNotHex", u"\"\\u12G4\""}, NotJsonCase{"UnclosedString", u"\"abc"},
        NotJsonCase{"BackslashAtTheEnd", u"\"abc\\"}, NotJsonCase{"UnclosedArray", u"[1"},
        NotJsonCase{"UnclosedObject", u"{\"a\":1"}, NotJsonCase{"Comment", u"[1/* one */]"},
        NotJsonCase{"TrailingGarbage", u"{} x"}, NotJsonCase{"TwoValues", u"[] []"},
        NotJsonCase{"ByteOrderMark", u"\uFEFF{}"},
        NotJsonCase{"NoBreakSpaceIsNoWhiteSpace", u"\u00A0[]"}),
    [](const ::testing::TestParamInfo<NotJsonCase>& info) { return info.param.name; });

// Writes the opening text depth times, one 0, and the closing text depth times: a depth of 2 with
// "[" and "]" gives [[0]]. A pair that opens two containers must close them in reverse order, as
// "[{"a":" and "}]" do.
std::u16string Nested(std::size_t depth, std::u16string_view open, std::u16string_view close) {
  std::u16string text;
  for (std::size_t i = 0; i < depth; ++i)
    text += open;
  text += u'0';
  for (std::size_t i = 0; i < depth; ++i)
    text += close;
  return text;
}

TEST(Json, NestingBeyondTheLimitIsNotJson) {
  struct Step {
    std::u16string_view open, close;
    // How many containers one copy of the opening text opens.
    std::size_t levels;
  };
  for (const Step& step :
       {Step{u"[", u"]", 1}, Step{u"{\"a\":", u"}", 1}, Step{u"[{\"a\":", u"}]", 2}}) {
    SCOPED_TRACE(std::string(step.open.begin(), step.open.end()));
    // The limit counts arrays and objects alike, so a pair of two levels reaches it in half the
    // steps. Rounding down does no harm: if the limit were 5, two steps would make 4 levels and be
    // read, and three would make 6 and be refused.
    const std::size_t steps = kJsonDepthLimit / step.levels;
    const std::optional<JsonValue> deepest = ParseJson(Nested(steps, step.open, step.close));
    ASSERT_TRUE(deepest);
    // The writer has to get through the deepest tree the parser lets in, too.
    EXPECT_FALSE(IndentJson(*deepest).empty());
    EXPECT_EQ(ParseJson(Nested(steps + 1, step.open, step.close)), std::nullopt);
  }
  // Refused without running out of stack.
  EXPECT_EQ(ParseJson(std::u16string(1'000'000, u'[')), std::nullopt);
  // These brackets are balanced, so the depth is the only ground for refusing them; the million
  // above are unclosed as well.
  EXPECT_EQ(ParseJson(Nested(100'000, u"[", u"]")), std::nullopt);
}

TEST(Json, TellsWhereEachOuterMemberEnds) {
  const std::optional<JsonValue> value = ParseJson(u"{\"a\":1,\"b\":{\"c\":[2]},\"d\":\"x\"}");
  ASSERT_TRUE(value);
  // Receives one offset into the indented text for each member of the outermost object. The nested
  // "c" adds none, hence three ends for this document.
  std::vector<std::size_t> ends;
  const std::u16string text = IndentJson(*value, &ends);
  ASSERT_EQ(ends.size(), 3u);
  const std::u16string_view lines[] = {u"  \"a\": 1,", u"  },", u"  \"d\": \"x\""};
  for (std::size_t i = 0; i < ends.size(); ++i) {
    SCOPED_TRACE(i);
    // An end lies after the member's comma, if it has one, and before the line break. For "b",
    // which covers several lines, it follows the closing brace and its comma.
    EXPECT_TRUE(std::u16string_view(text).substr(0, ends[i]).ends_with(lines[i]));
    // The last member is followed by a break too, since the closing brace of the document has its
    // own line.
    EXPECT_EQ(text.substr(ends[i], 2), u"\r\n");
  }

  // Emptied first, so that the three ends from above cannot fail the check below. The document is
  // now an array, and the members of an object inside it are not outer ones.
  ends.clear();
  IndentJson(*ParseJson(u"[{\"a\":1}]"), &ends);
  EXPECT_TRUE(ends.empty());
}

struct IntegerCase {
  const char* text;
  std::optional<std::int64_t> value;
};

// A number counts as whole by its value, not its spelling: 1.30081938e9 and 123000e-3 are whole,
// 1.5 and 1e-1 are not. The rows at the ends of the range need exact digits:
// 922337203685477580.7e1 is the largest value, which a double cannot hold. The smallest is one
// further from zero than the largest, so its digits do not fit before the sign is applied. Zero
// stays zero under an exponent that puts 1 out of range.
TEST(Json, ReadsWholeNumbersHoweverWritten) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const IntegerCase cases[] = {
      {"1300819380", 1300819380},
      {"-1", -1},
      {"-0", 0},
      {"0.000e5", 0},
      {"0e999999999999", 0},
      {"1.30081938e9", 1300819380},
      {"1300819380.0", 1300819380},
      {"1E3", 1000},
      {"123000e-3", 123},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"922337203685477580.7e1", kMax},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"1e19", std::nullopt},
      {"1e999999999999", std::nullopt},
      {"1.5", std::nullopt},
      {"1e-1", std::nullopt},
      {"12345678901234567890e-10", std::nullopt},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string_view text = c.text;
    // The number is built directly, without the parser, so the table has to hold well-formed JSON
    // numbers. They are ASCII, which lets each char be widened to one char16_t.
    EXPECT_EQ(JsonInteger(JsonNumber{std::u16string(text.begin(), text.end())}), c.value);
  }
}

struct DocumentCase {
  const char* name;
  std::u16string text;
  std::optional<std::u16string> base64;  // nothing when the document is not taken
  // Where the value was found, as the note shows it; not looked at when the document is not taken.
  std::string path;
};
void PrintTo(const DocumentCase& c, std::ostream* out) {
  *out << c.name;
}

class JsonDocument : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(JsonDocument, GivesItsLongestBase64Value) {
  const DocumentCase& c = GetParam();
  const std::optional<PastedForm> form = ReadJsonDocument(c.text);
  // For a refused document nothing else may be checked, as there is no form to look into.
  if (!c.base64) {
    EXPECT_EQ(form, std::nullopt);
    return;
  }
  ASSERT_TRUE(form);
  EXPECT_EQ(form->kind, PastedForm::Kind::JsonDocument);
  EXPECT_EQ(form->base64, c.base64);
  // The form carries only the Base64 that was found; turning it into text is left to a later step.
  EXPECT_FALSE(form->text);
  // The whole list is compared, so a second note would fail the test as well as a wrong path.
  EXPECT_EQ(form->notes, std::vector<std::string>{"已解码 JSON 中“" + c.path + "”的值"});
}

// The longest string made up of Base64 characters wins, and the first of equally long ones: 28
// characters in "payload" beat the 8 in "id". Four characters are enough, three are not. Strings
// are judged after their escapes are read, and line breaks in the value are handed on as they are.
// In a path, plain names are joined by dots, indexes stand in brackets, and other keys stand there
// quoted. A document must be an object or array and fill the whole text.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonDocument,
    ::testing::Values(
        DocumentCase{"ValueBesideWords", u"{\"name\": \"photo.png\", \"data\": \"iVBORw0KGgo=\"}",
                     u"iVBORw0KGgo=", "data"},
        DocumentCase{
            "LongestOfSeveral",
            u"{\"id\":\"abcd1234\",\"payload\":\"TWFueSBoYW5kcyBtYWtlIGxpZ2h0\",\"t\":\"TWFu\"}",
            u"TWFueSBoYW5kcyBtYWtlIGxpZ2h0", "payload"},
        DocumentCase{"PathIntoArraysAndObjects",
                     u"{\"items\":[{\"name\":\"a b\",\"data\":\"TWFueSBoYW5kcw==\"},{\"data\":"
                     u"\"TWFu\"}]}",
                     u"TWFueSBoYW5kcw==", "items[0].data"},
        DocumentCase{"ArrayAtTheTop", u" [1, {\"k\": [\"QUJDRA==\"]}]\r\n", u"QUJDRA==",
                     "[1].k[0]"},
        DocumentCase{"KeysThatAreNoPlainNames",
                     u"{\"content-type\":{\"a \\\"b\\\"\":\"TWFuTWFu\"}}", u"TWFuTWFu",
                     "[\"content-type\"][\"a \\\"b\\\"\"]"},
        // A note shows no more of a key than fits a status line.
        DocumentCase{"LongKeyShortened", u"{\"" + std::u16string(100, u'k') + u"\":\"TWFu\"}",
                     u"TWFu", std::string(64, 'k') + "…"},
        DocumentCase{"ChineseKey", u"{\"数据\":\"5Lit5paH\"}", u"5Lit5paH", "数据"},
        // A long key is never data, however much it looks like Base64.
        DocumentCase{"KeysAreNeverTaken", u"{\"TWFueSBoYW5kcyBtYWtlIGxpZ2h0IHdvcmsu\":\"TWFu\"}",
                     u"TWFu", "TWFueSBoYW5kcyBtYWtlIGxpZ2h0IHdvcmsu"},
        DocumentCase{"EscapesReadFirst", u"{\"data\":\"ab\\/+cd\\u003d\\u003D\"}", u"ab/+cd==",
                     "data"},
        DocumentCase{"WrappedLines", u"{\"pem\":\"TWFu\\r\\nTWFu\\n\"}", u"TWFu\r\nTWFu\n", "pem"},
        DocumentCase{"UrlSafeAlphabet", u"{\"sig\":\"ab-_cd\"}", u"ab-_cd", "sig"},
        DocumentCase{"FirstOfEqualLengths", u"{\"a\":\"AAAA\",\"b\":\"BBBB\"}", u"AAAA", "a"},
        // A data URI is no Base64 string here: the wrappers read it before a document is looked
        // for (see PastedForms.ADocumentsDataUriOrTokenWins).
        DocumentCase{"DataUriIsNoBase64String",
                     u"{\"id\":\"abcdefgh\",\"img\":\"data:image/png;base64,iVBORw0KGgo=\"}",
                     u"abcdefgh", "id"},
        DocumentCase{"DataUriWithoutBase64", u"{\"u\":\"data:text/plain,TWFuTWFu\"}", std::nullopt,
                     ""},
        DocumentCase{"NoBase64String", u"{\"name\":\"photo.png\",\"size\":12345678}", std::nullopt,
                     ""},
        DocumentCase{"TooShort", u"{\"a\":\"abc\",\"b\":\" ab= \"}", std::nullopt, ""},
        DocumentCase{"OnlyKeys", u"{\"TWFueSBoYW5kcw==\":[1,true,null]}", std::nullopt, ""},
        DocumentCase{"TextBeyondBase64", u"{\"a\":\"中文字符\",\"b\":\"TWFu!\"}", std::nullopt, ""},
        DocumentCase{"Empty", u"{}", std::nullopt, ""},
        DocumentCase{"NotJson", u"{\"data\":\"TWFu\",}", std::nullopt, ""},
        DocumentCase{"TextAfterTheDocument", u"{\"data\":\"TWFu\"} TWFu", std::nullopt, ""},
        DocumentCase{"StringAtTheTop", u"\"TWFuTWFu\"", std::nullopt, ""},
        DocumentCase{"Base64Itself", u"TWFuTWFu", std::nullopt, ""}),
    [](const ::testing::TestParamInfo<DocumentCase>& info) { return info.param.name; });

// Only the first character that is not white space counts, so this is a cheap test before the real
// parse. True promises nothing: [1] passes although it holds no string. Blank text has no such
// character and gives false.
TEST(JsonDocument, IsLookedForOnlyAfterABracket) {
  EXPECT_TRUE(MayHoldJsonDocument(u" \r\n\t{"));
  EXPECT_TRUE(MayHoldJsonDocument(u"[1]"));
  EXPECT_FALSE(MayHoldJsonDocument(u"x{}"));
  EXPECT_FALSE(MayHoldJsonDocument(u"eyJhbGciOiJIUzI1NiJ9"));
  EXPECT_FALSE(MayHoldJsonDocument(u" "));
}

}  // namespace
}  // namespace codec::forms
