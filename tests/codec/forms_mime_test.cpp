// Mail as people paste it: charsets, RFC 2047 encoded-words, single MIME parts and a whole
// message, each checked against what Python's email package reads in the same text
// (scripts/mime_fixtures.py); and the ordinary Base64 text and prose that no reader may take.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "../fixtures/mime_cases.h"
#include "forms/charset.h"
#include "forms/mime.h"
#include "test_support.h"
#include "utf8.h"

// Failures name the case rather than print its bytes.
namespace fixtures {
// These overloads stand in the namespace of the fixture types because GoogleTest finds them by
// argument-dependent lookup; elsewhere they would not be picked up.
void PrintTo(const CharsetCase& c, std::ostream* out) {
  *out << c.name;
}
void PrintTo(const EncodedWordsCase& c, std::ostream* out) {
  *out << c.name;
}
void PrintTo(const MimePartCase& c, std::ostream* out) {
  *out << c.name;
}
void PrintTo(const MimeMessageCase& c, std::ostream* out) {
  *out << c.name;
}
}  // namespace fixtures

namespace codec::forms {
namespace {

using testing::ReferenceDecode;
using testing::ReferenceEncode;
using testing::ToString;
using testing::Widen;

// Text compared as UTF-8, so that a failure shows it readably.
std::string Utf8(std::u16string_view text) {
  return ToString(TextToUtf8(text));
}

// The span does not own anything, so the string behind it must outlive its use. A literal passed
// here ends at its first zero byte.
std::span<const std::uint8_t> AsBytes(std::string_view bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Changes ASCII letters only and does not depend on the locale; bytes outside A to Z pass through.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

// Looks for a part of a note, not a whole one. An empty part is found in every note, so callers
// with an optional name must test for that first.
bool HasNote(const PastedForm& form, std::string_view part) {
  return std::any_of(form.notes.begin(), form.notes.end(),
                     [&](const std::string& note) { return note.find(part) != note.npos; });
}

// Drops a CR only when an LF follows directly. A lone CR stays, also at the very end: "a\r\r\nb"
// becomes "a\r\nb".
std::u16string LfOnly(std::u16string_view text) {
  std::u16string lf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) lf += text[i];
  }
  return lf;
}

// GoogleTest builds test names from this, so the names in a table must be unique and hold only
// letters, digits and underscores.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// ---- Charsets

class Charsets : public ::testing::TestWithParam<fixtures::CharsetCase> {};

// The name must be known and the conversion must succeed; the two functions are checked together
// so that they cannot disagree about a charset.
TEST_P(Charsets, ReadAsPythonReadsThem) {
  const fixtures::CharsetCase& c = GetParam();
  EXPECT_TRUE(IsKnownCharset(c.charset));
  const std::optional<std::u16string> text = CharsetToText(AsBytes(c.bytes), c.charset);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(Utf8(*text), Utf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(Python, Charsets, ::testing::ValuesIn(fixtures::kCharsetCases),
                         CaseName<fixtures::CharsetCase>);

// A name such as "utf-8,swaplfnl" has to be refused as a whole, although the piece before the
// comma is a charset ICU knows.
TEST(Charsets, NamesIcuDoesNotKnowAreNone) {
  // ICU reads options after a comma and opens its default converter for an empty name: neither
  // may be reached by a name a pasted form gives.
  for (const std::string_view name :
       {"x-unknown", "", "utf-8,swaplfnl", "ISO_2022,locale=ja", "utf 8",
        "\xE4\xB8\xAD\xE6\x96\x87", "a-very-long-name-that-no-converter-has-and-icu-cannot-take"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsKnownCharset(name));
    EXPECT_EQ(CharsetToText(AsBytes("abc"), name), std::nullopt);
  }
}

// Nothing to convert is a success with empty text, distinct from the empty optional that an
// unknown charset gives.
TEST(Charsets, EmptyBytesAreEmptyText) {
  EXPECT_EQ(CharsetToText({}, "gb2312"), u"");
}

// The 800 000 characters take 2 400 000 bytes. A cut after 65 536 bytes, for instance, would fall
// one byte into a character, as 21 845 times 3 is 65 535. A converter that lost its state between
// slices would garble the text there.
TEST(Charsets, LongTextCutNowhere) {
  // Long enough to be converted in slices, a three-byte character straddling each cut.
  std::string bytes;
  std::u16string text;
  for (int i = 0; i < 800'000; ++i) {
    bytes += "\xE4\xB8\xAD";
    text += u'中';
  }
  EXPECT_EQ(CharsetToText(AsBytes(bytes), "utf-8"), text);
}

// ---- Encoded-words

class EncodedWords : public ::testing::TestWithParam<fixtures::EncodedWordsCase> {};

TEST_P(EncodedWords, ReadAsPythonReadsThem) {
  const fixtures::EncodedWordsCase& c = GetParam();
  // Asked of every case, also those the reader then turns down: the quick look may say yes too
  // often, but must not miss text that holds words.
  EXPECT_TRUE(MayHoldMime(c.pasted));
  const std::optional<PastedForm> form = ReadEncodedWords(c.pasted);
  // A case that Python leaves undecoded expects no form at all, so its other fields are not looked
  // at.
  if (!c.decoded) {
    EXPECT_EQ(form, std::nullopt);
    return;
  }
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(form->kind, PastedForm::Kind::EncodedWords);
  ASSERT_TRUE(form->text.has_value());
  EXPECT_EQ(Utf8(*form->text), Utf8(c.text));
  EXPECT_EQ(ToString(form->bytes), c.bytes);
  // Only the form's name is lowered, so the fixture has to hold its charset in lower case.
  EXPECT_EQ(Lower(form->charset), c.charset);
}

INSTANTIATE_TEST_SUITE_P(Python, EncodedWords, ::testing::ValuesIn(fixtures::kEncodedWordsCases),
                         CaseName<fixtures::EncodedWordsCase>);

struct WordsCase {
  const char* name;
  std::u16string_view pasted;
  std::u16string_view text;
};
void PrintTo(const WordsCase& c, std::ostream* out) {
  *out << c.name;
}

class MoreEncodedWords : public ::testing::TestWithParam<WordsCase> {};

// value() throws when a form has no text, and GoogleTest reports that as a failure of this case.
TEST_P(MoreEncodedWords, AreRead) {
  const std::optional<PastedForm> form = ReadEncodedWords(GetParam().pasted);
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(Utf8(form->text.value()), Utf8(GetParam().text));
}

// In CharsetNameInAnyCase the first word gives D6 D0 CE and the second C4. Joined before
// conversion they are D6 D0 and CE C4, two whole characters; converted word by word, the second
// character would be lost. The space between the two words goes, as white space between adjacent
// words does. In CutCharacterBeforeAnotherCharset the lone D6 has nothing to join and becomes
// U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Table, MoreEncodedWords,
    ::testing::Values(
        WordsCase{"LanguageAfterCharset", u"=?utf-8*zh-cn?B?5Lit?=", u"中"},
        // A line break that does not fold is text between the words, and stays.
        WordsCase{"LineBreakWithoutFolding", u"=?utf-8?B?5Lit?=\r\n=?utf-8?B?5paH?=", u"中\r\n文"},
        WordsCase{"TextBetweenWordsStays", u"=?utf-8?B?5Lit?= - =?utf-8?B?5paH?=", u"中 - 文"},
        WordsCase{"TextAroundStaysExactly", u"  a\tb =?utf-8?B?5Lit?=\n c  ", u"  a\tb 中\n c  "},
        // Bytes join across words in one charset, whatever case its name is written in...
        WordsCase{"CharsetNameInAnyCase", u"=?GB2312?B?1tDO?= =?gb2312?B?xA==?=", u"中文"},
        // ...but not across charsets: half a character is no character.
        WordsCase{"CutCharacterBeforeAnotherCharset", u"=?gb2312?B?1g==?= =?utf-8?B?5Lit?=",
                  u"\uFFFD中"},
        WordsCase{"QWithLowerCaseHex", u"=?utf-8?Q?=e4=b8=ad_x?=", u"中 x"}),
    CaseName<WordsCase>);

// A bad word must neither be altered nor keep a good word after it from being decoded.
TEST(EncodedWords, MalformedOrUnknownWordsStayAsWritten) {
  for (const std::u16string_view bad : {
           u"=?utf-8?B?5Li?=",       // not whole groups
           u"=?utf-8?B?5L=t?=",      // padding before the end
           u"=?utf-8?B?5L!t?=",      // outside the alphabet
           u"=?utf-8?B?5L-_?=",      // the URL-safe alphabet is not Base64 here
           u"=?utf-8?Q?a=4?=",       // "=" without two hex digits
           u"=?utf-8?Q?a b?=",       // white space inside
           u"=?\?B?5Lit?=",          // no charset
           u"=?utf-8?B?\?=",         // no encoded text
           u"=?utf-8?Z?5Lit?=",      // neither B nor Q
           u"=?x-unknown?B?5Lit?=",  // a charset ICU does not know
           u"=?utf-8,swaplfnl?B?5Lit?=",
           u"=?utf-8?B?5Lit",  // no end
       }) {
    SCOPED_TRACE(Utf8(bad));
    // The good word makes sure there is a form to inspect, and the bar between the two keeps them
    // from being neighbours whose white space would be dropped.
    const std::u16string pasted = std::u16string(bad) + u" | =?utf-8?B?5Lit?=";
    const std::optional<PastedForm> form = ReadEncodedWords(pasted);
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(Utf8(form->text.value()), Utf8(std::u16string(bad) + u" | 中"));
    // The bytes come from decoded words alone: 5Lit gives E4 B8 AD, while the bad word and the bar
    // add nothing.
    EXPECT_EQ(ToString(form->bytes), "\xE4\xB8\xAD");
    // With no word left that can be decoded there is no form, so such text stays open to other
    // readings.
    EXPECT_EQ(ReadEncodedWords(bad), std::nullopt);
  }
}

// Three words, two charsets: "utf-8" and "Utf-8" count as one. The note lists each charset once,
// in capitals, in the order they first appear.
TEST(EncodedWords, NoteCountsTheWordsAndNamesTheirCharsets) {
  const std::optional<PastedForm> mixed =
      ReadEncodedWords(u"=?utf-8?B?5Lit?= =?GB2312?B?1tA=?= x =?Utf-8?Q?a?=");
  ASSERT_TRUE(mixed.has_value());
  EXPECT_EQ(mixed->notes, std::vector<std::string>{"已解码 3 个 MIME 编码字（UTF-8、GB2312）"});
  // The joined bytes are in two charsets, so no single name would be true for them and the field
  // stays empty.
  EXPECT_EQ(mixed->charset, "");

  const std::optional<PastedForm> one = ReadEncodedWords(u"=?gb2312?B?1tA=?=");
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->notes, std::vector<std::string>{"已解码 1 个 MIME 编码字（GB2312）"});
  // The field keeps the name as it was written, unlike the note, which puts it in capitals.
  EXPECT_EQ(one->charset, "gb2312");
}

TEST(EncodedWords, ManyWordsInALongText) {
  std::u16string pasted;
  std::u16string expected;
  for (int i = 0; i < 100'000; ++i) {
    // An even word is parted from the next one by a space alone, which is dropped. The " x " after
    // an odd word is real text and stays with both its spaces.
    pasted += i % 2 == 0 ? u"=?gb2312?B?1tA=?= " : u"=?utf-8?Q?=E6=96=87?= x ";
    expected += i % 2 == 0 ? u"中" : u"文 x ";
  }
  const std::optional<PastedForm> form = ReadEncodedWords(pasted);
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(*form->text, expected);
  // Half of the words give two bytes in GB2312 and half give three in UTF-8: 50 000 times 5 is 250
  // 000. The text between the words is not counted.
  EXPECT_EQ(form->bytes.size(), 100'000u / 2 * 5);
}

// ---- Single parts

class MimeParts : public ::testing::TestWithParam<fixtures::MimePartCase> {};

// A part comes back in one of two shapes. A payload case gets its Base64 for the decoder and no
// text; any other case gets finished text and bytes and no Base64.
TEST_P(MimeParts, ReadAsPythonReadsThem) {
  const fixtures::MimePartCase& c = GetParam();
  EXPECT_TRUE(MayHoldMime(c.pasted));
  const std::optional<PastedForm> form = ReadMimeEntity(c.pasted);
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(form->kind, PastedForm::Kind::MimePart);
  EXPECT_EQ(form->media_type, c.media_type);
  EXPECT_EQ(form->charset, c.charset);
  // An empty name would be found in any note and prove nothing, so the check is made only for
  // cases that have one.
  if (!c.file_name.empty()) {
    EXPECT_TRUE(HasNote(*form, Utf8(c.file_name)));
  }
  if (c.payload) {
    ASSERT_TRUE(form->base64.has_value());
    EXPECT_FALSE(form->text.has_value());
    // The Base64 is decoded by the test's reference decoder, so this check does not lean on the
    // codec under test.
    const std::string bytes = ReferenceDecode(testing::Narrow(*form->base64));
    EXPECT_EQ(bytes, c.bytes);
    if (!c.text.empty()) {
      // The form leaves this text unread, so the test converts the bytes itself, with the charset
      // the form reports. That shows the two fields are enough to finish the reading.
      EXPECT_EQ(Utf8(CharsetToText(AsBytes(bytes), form->charset).value()), Utf8(c.text));
    }
    return;
  }
  EXPECT_FALSE(form->base64.has_value());
  ASSERT_TRUE(form->text.has_value());
  EXPECT_EQ(Utf8(*form->text), Utf8(c.text));
  EXPECT_EQ(ToString(form->bytes), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Python, MimeParts, ::testing::ValuesIn(fixtures::kMimePartCases),
                         CaseName<fixtures::MimePartCase>);

// The wording tells the two shapes apart: for Base64 only the headers are said to have been read,
// for quoted-printable the part is said to be decoded. The encoding's name is shown in lower case
// however it was written.
TEST(MimeParts, NotesNameTheTypeAndCharset) {
  const std::optional<PastedForm> payload = ReadMimeEntity(
      u"Content-Type: text/plain; charset=gb2312\nContent-Transfer-Encoding: base64\n\n1tDO "
      u"xA==\n");
  ASSERT_TRUE(payload.has_value());
  EXPECT_EQ(payload->notes,
            std::vector<std::string>{"已读取 MIME 部分头部（text/plain; charset=gb2312）"});

  const std::optional<PastedForm> text = ReadMimeEntity(
      u"Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: Quoted-Printable\n\n"
      u"=E4=B8=AD\n");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->notes, std::vector<std::string>{
                             "已解码 MIME 部分（text/plain; charset=utf-8，quoted-printable）"});
}

TEST(MimeParts, BodySentAsItIsKeepsItsCharacters) {
  // The characters were pasted as they are: the charset named the bytes they once were, and
  // encoded-word look-alikes in a body are text.
  const std::optional<PastedForm> form = ReadMimeEntity(
      u"Content-Type: text/plain; charset=gb2312\nContent-Transfer-Encoding: 8bit\n\n"
      u"中文 =?utf-8?B?5Lit?=\n");
  ASSERT_TRUE(form.has_value());
  // The text gets CR LF at its line end, while the bytes below keep the pasted LF. They are the
  // UTF-8 of the pasted characters, so the charset is UTF-8 and not the gb2312 of the header.
  EXPECT_EQ(Utf8(*form->text), "中文 =?utf-8?B?5Lit?=\r\n");
  EXPECT_EQ(ToString(form->bytes), "中文 =?utf-8?B?5Lit?=\n");
  EXPECT_EQ(form->charset, "UTF-8");
}

// The two shapes treat the name differently: the payload form passes it on untouched, while
// quoted-printable has to become text at once, so it is read as UTF-8 and a note names the charset
// that was not known.
TEST(MimeParts, UnknownCharsetIsReadAsUtf8AndSaidSo) {
  const std::optional<PastedForm> form = ReadMimeEntity(
      u"Content-Type: text/plain; charset=x-unknown\nContent-Transfer-Encoding: base64\n\n5Lit\n");
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(form->charset, "x-unknown");  // the payload form leaves the reading to the decoder

  const std::optional<PastedForm> text = ReadMimeEntity(
      u"Content-Type: text/plain; charset=x-unknown\n"
      u"Content-Transfer-Encoding: quoted-printable\n\n=E4=B8=AD\n");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(Utf8(*text->text), "中\r\n");
  EXPECT_TRUE(HasNote(*text, "x-unknown"));
}

// ---- Whole messages

class MimeMessages : public ::testing::TestWithParam<fixtures::MimeMessageCase> {};

// Each message is read twice, with the fixture's CR LF and with bare LF, and both readings must
// give the same text, bytes and notes.
TEST_P(MimeMessages, ReadAsPythonReadsThem) {
  const fixtures::MimeMessageCase& c = GetParam();
  // The text of a produced message is in CR LF whichever line breaks the paste had.
  for (const std::u16string& pasted : {std::u16string(c.pasted), LfOnly(c.pasted)}) {
    // LfOnly takes out one character for each CR LF, so an unchanged size marks the first of the
    // two pastes.
    SCOPED_TRACE(pasted.size() == c.pasted.size() ? "CR LF" : "LF");
    EXPECT_TRUE(MayHoldMime(pasted));
    const std::optional<PastedForm> form = ReadMimeEntity(pasted);
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(form->kind, PastedForm::Kind::MimeMessage);
    ASSERT_TRUE(form->text.has_value());
    EXPECT_EQ(Utf8(*form->text), Utf8(c.text));
    EXPECT_EQ(ToString(form->bytes), c.bytes);
    EXPECT_EQ(form->media_type, c.media_type);
    ASSERT_FALSE(form->notes.empty());
    // This summary has to be the first note; those for attachments are looked for anywhere in the
    // list.
    EXPECT_EQ(form->notes.front(), "已解码邮件：" + std::to_string(c.text_parts) + " 个文本部分，" +
                                       std::to_string(c.attachment_notes.size()) + " 个附件");
    for (const std::string_view note : c.attachment_notes) {
      EXPECT_TRUE(HasNote(*form, note)) << note;
    }
    EXPECT_TRUE(HasNote(*form, "text/html"));  // the alternative not shown is named
  }
}

INSTANTIATE_TEST_SUITE_P(Python, MimeMessages, ::testing::ValuesIn(fixtures::kMimeMessageCases),
                         CaseName<fixtures::MimeMessageCase>);

// Wraps parts in the headers of a message whose boundary is always "b". The caller writes the
// delimiter lines, "--b" before each part and "--b--" at the end, and may leave the last one out
// to mimic a cut paste.
std::u16string Multipart(std::u16string_view type, std::u16string_view parts) {
  return u"MIME-Version: 1.0\nContent-Type: multipart/" + std::u16string(type) +
         u"; boundary=b\n\n" + std::u16string(parts);
}

// Alternatives are ordered from plainest to richest, so without text/plain the last one is shown.
// Its markup is left as it is, and the line break before the next delimiter belongs to the
// delimiter, so the text has none at its end.
TEST(MimeMessages, AlternativeWithoutPlainTextShowsTheLast) {
  const std::optional<PastedForm> form =
      ReadMimeEntity(Multipart(u"alternative",
                               u"--b\nContent-Type: text/enriched\n\n<bold>hi</bold>\n"
                               u"--b\nContent-Type: text/html\n\n<b>hi</b>\n--b--\n"));
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(Utf8(*form->text), "<b>hi</b>");
  EXPECT_TRUE(HasNote(*form, "text/enriched"));
  EXPECT_EQ(form->media_type, "text/html");
}

// The first part has no headers and counts as plain text. The second is text/plain too, but its
// disposition makes it an attachment, so it is kept out of the text and listed in a note.
TEST(MimeMessages, TextAttachmentsAreAttachments) {
  const std::optional<PastedForm> form = ReadMimeEntity(
      Multipart(u"mixed",
                u"--b\n\nbody\n--b\nContent-Type: text/plain\n"
                u"Content-Disposition: attachment; filename=\"notes.txt\"\n\nnotes\n--b--"));
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(Utf8(*form->text), "body");
  EXPECT_EQ(form->notes, (std::vector<std::string>{"已解码邮件：1 个文本部分，1 个附件",
                                                   "附件：notes.txt（text/plain，5 字节）"}));
  // The bytes are those of the one attachment, not of the body shown as text.
  EXPECT_EQ(ToString(form->bytes), "notes");
}

// In a digest, a part without headers of its own defaults to message/rfc822 instead of text/plain.
// It is listed as an unnamed attachment; the search string stops before the size, which is left
// open.
TEST(MimeMessages, PartsOfADigestAreMessages) {
  const std::optional<PastedForm> form =
      ReadMimeEntity(Multipart(u"digest", u"--b\n\nSubject: one\n\nfirst\n--b--\n"));
  ASSERT_TRUE(form.has_value());
  EXPECT_TRUE(HasNote(*form, "附件：未命名（message/rfc822，"));
}

// The end of the paste closes the last part when "--b--" is missing. A separator line with number
// and type comes before the second text part, while the first has none.
TEST(MimeMessages, PasteCutBeforeTheCloseDelimiter) {
  const std::optional<PastedForm> form =
      ReadMimeEntity(Multipart(u"mixed", u"--b\n\none\n--b\n\ntwo\nthree"));
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(Utf8(*form->text), "one\r\n——— 第 2 部分（text/plain）———\r\ntwo\r\nthree");
}

// Nested(1) gives the version line, a multipart header with boundary b0, "--b0", a blank line,
// "innermost" and "--b0--". Every further level puts its Content-Type in the part opened just
// before it. From depth 11 on, "--b1" is also the start of "--b10", so delimiters have to be
// compared as whole lines.
std::u16string Nested(int depth) {
  std::u16string text = u"MIME-Version: 1.0\n";
  for (int i = 0; i < depth; ++i) {
    const std::u16string boundary = u"b" + Widen(std::to_string(i));
    text += u"Content-Type: multipart/mixed; boundary=" + boundary + u"\n\n--" + boundary + u"\n";
  }
  text += u"\ninnermost";
  // The levels are closed from the inside out. The index is signed so that the countdown can pass
  // zero and end.
  for (int i = depth - 1; i >= 0; --i)
    text += u"\n--b" + Widen(std::to_string(i)) + u"--";
  return text;
}

// One level too many refuses the whole paste rather than giving part of it. The depth of 20 000 is
// there because a reader that recursed without a limit could run out of stack.
TEST(MimeMessages, NestingIsFollowedSixteenDeepAndNoFurther) {
  const std::optional<PastedForm> deep = ReadMimeEntity(Nested(16));
  ASSERT_TRUE(deep.has_value());
  EXPECT_EQ(Utf8(*deep->text), "innermost");
  EXPECT_EQ(ReadMimeEntity(Nested(17)), std::nullopt);
  EXPECT_EQ(ReadMimeEntity(Nested(20'000)), std::nullopt);
}

TEST(MimeMessages, LargeAttachment) {
  const std::string bytes = testing::RandomBytes(3'000'000, 5);
  const std::optional<PastedForm> form =
      ReadMimeEntity(Multipart(u"mixed",
                               u"--b\n\nsee attached\n--b\nContent-Type: application/octet-stream\n"
                               u"Content-Transfer-Encoding: base64\n\n" +
                                   Widen(ReferenceEncode(bytes)) + u"\n--b--\n"));
  ASSERT_TRUE(form.has_value());
  // A plain comparison inside EXPECT_TRUE keeps a failure from printing three million bytes, as
  // EXPECT_EQ might.
  EXPECT_TRUE(ToString(form->bytes) == bytes);
  // Sizes in notes are grouped in threes with spaces, which the test of the small text attachment
  // cannot show.
  EXPECT_TRUE(HasNote(*form, "附件：未命名（application/octet-stream，3 000 000 字节）"));
}

// ---- Text that is not mail

struct NotMimeCase {
  const char* name;
  // An owned string, since many cases are joined at run time from the constants below.
  std::u16string pasted;
  // Whether the quick look may say yes; it must say no to plain Base64.
  bool may_hold;
};
void PrintTo(const NotMimeCase& c, std::ostream* out) {
  *out << c.name;
}

class NotMime : public ::testing::TestWithParam<NotMimeCase> {};

TEST_P(NotMime, NeitherReaderTakesIt) {
  const NotMimeCase& c = GetParam();
  EXPECT_EQ(ReadEncodedWords(c.pasted), std::nullopt);
  EXPECT_EQ(ReadMimeEntity(c.pasted), std::nullopt);
  // The quick look is pinned both ways, so a change that makes it stricter fails the cases marked
  // true. Their flags must then be changed along with it, even though neither reader takes the
  // text.
  EXPECT_EQ(MayHoldMime(c.pasted), c.may_hold);
}

// 3000 divides by three, so the encoded text ends without padding.
const std::u16string kBase64 = Widen(ReferenceEncode(testing::RandomBytes(3000, 1)));
// The header and its blank line with no body: cases add a faulty one, and MultipartWithABrokenPart
// uses it as the head of an inner part.
const std::u16string kBase64Body = u"Content-Transfer-Encoding: base64\n\n";

// Some cases come close on purpose. "--abcd" and "--abc-x--" start like the delimiter for boundary
// abc but are not it. "SGVsb" has one character more than a group of four, which cannot make a
// byte. A multipart with one faulty part is refused whole, not shown without that part.
INSTANTIATE_TEST_SUITE_P(
    Table, NotMime,
    ::testing::Values(
        NotMimeCase{"Empty", u"", false}, NotMimeCase{"RandomBytesBase64", kBase64, false},
        NotMimeCase{"UrlSafeBase64", u"SGVsbG8-_w\r\nPz8_Pw", false},
        NotMimeCase{"Pem",
                    u"-----BEGIN CERTIFICATE-----\r\n" + kBase64.substr(0, 156) +
                        u"-----END CERTIFICATE-----\r\n",
                    false},
        NotMimeCase{"QuestionMarksAfterPadding", u"QQ==?=\r\nSGVsbG8=?=QUJD=?B?QQ==?=", true},
        NotMimeCase{"EncodedWordLookAlike", u"QUJD=?B?Q?QQ==?= =?utf-8?B?", true},
        // Header lines, but not a MIME entity's.
        NotMimeCase{"ProseWithAColon", u"Note: this is prose\n\nnot mail", true},
        NotMimeCase{"OldPemHeaders",
                    u"Proc-Type: 4,ENCRYPTED\nDEK-Info: DES-EDE3-CBC,0123456789ABCDEF\n\n" +
                        kBase64.substr(0, 76),
                    true},
        NotMimeCase{"NoBlankLineAfterHeaders",
                    u"Content-Type: text/plain\nContent-Transfer-Encoding: base64", true},
        NotMimeCase{"LineThatIsNoHeader", u"Content-Type: text/plain\nnot a header\n\nbody", true},
        NotMimeCase{"UnknownTransferEncoding",
                    u"Content-Type: text/plain\nContent-Transfer-Encoding: x-uuencode\n\nbegin 644",
                    true},
        NotMimeCase{"Base64BodyWithOtherCharacters", kBase64Body + u"SGVsbG8h!\n", true},
        NotMimeCase{"Base64BodyWithUrlSafeLetters", kBase64Body + u"SGVsbG8-_w==\n", true},
        NotMimeCase{"Base64BodyPaddedInTheMiddle", kBase64Body + u"SGVs=bG8=\n", true},
        NotMimeCase{"Base64BodyWithALoneCharacter", kBase64Body + u"SGVsb\n", true},
        NotMimeCase{"QuotedPrintableBeyondAscii",
                    u"Content-Transfer-Encoding: quoted-printable\n\n中文", true},
        NotMimeCase{"MultipartWithoutBoundary",
                    u"Content-Type: multipart/mixed\n\n--b\n\nhi\n--b--", true},
        NotMimeCase{"MultipartBoundaryNeverFound",
                    u"Content-Type: multipart/mixed; boundary=abc\n\n--abcd\n\nhi\n--abc-x--",
                    true},
        NotMimeCase{"MultipartWithABrokenPart",
                    u"Content-Type: multipart/mixed; boundary=b\n\n--b\n" + kBase64Body +
                        u"SGVsbG8h!\n--b--",
                    true},
        NotMimeCase{"MultipartPartWithoutHeaders",
                    u"Content-Type: multipart/mixed; boundary=b\n\n--b\nnot a header\n\nx\n--b--",
                    true}),
    CaseName<NotMimeCase>);

}  // namespace
}  // namespace codec::forms
