// Base64 between files a piece at a time: wherever the pieces are cut, they give what the
// whole-text entry points give, and a piece that may hold a wrapper sends the caller to the whole
// road.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base64.h"
#include "base64_files.h"
#include "test_support.h"
#include "utf8.h"

namespace codec {
namespace {

using testing::Narrow;
using testing::RandomBytes;
using testing::ReferenceEncode;
using testing::ToBytes;
using testing::ToString;
using Alphabet = Base64Format::Alphabet;
using Lines = Base64Format::Lines;

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// How a file is read: pieces of the sizes given, in turn, or of random sizes up to `random_most`.
struct Split {
  const char* name;
  std::vector<std::size_t> sizes;
  std::size_t random_most = 0;
};
void PrintTo(const Split& split, std::ostream* out) {
  *out << split.name;
}

constexpr std::size_t kAll = std::string_view::npos;

const Split kSplits[] = {
    {"Whole", {kAll}},
    {"ByteByByte", {1}},
    {"EmptyPiecesAndLines", {0, 57}},
    {"ShortOfALine", {56}},
    {"Line", {57}},
    {"PastALine", {58}},
    {"TwoLines", {114}},
    {"Mixed", {1, 56, 58, 114, 3}},
    {"Random", {}, 200},
    // Beyond the chunks the codec works in inside a piece.
    {"RandomLarge", {}, 150000},
};

// The pieces of `text`; a first piece of `first` bytes when given.
std::vector<std::string_view> Cut(std::string_view text, const Split& split,
                                  std::size_t first = 0) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> random_size(0, split.random_most);
  std::vector<std::string_view> pieces;
  for (std::size_t i = 0, k = 0; i < text.size() || pieces.empty(); ++k) {
    std::size_t size =
        split.sizes.empty() ? random_size(random) : split.sizes[k % split.sizes.size()];
    if (first != 0 && pieces.empty()) size = first;
    pieces.push_back(text.substr(i, std::min(size, text.size() - i)));
    i += pieces.back().size();
  }
  return pieces;
}

std::string EncodeInPieces(std::string_view bytes, const Split& split, const Base64Format& format) {
  Base64FileEncoder encoder(format);
  std::string text;
  for (const std::string_view piece : Cut(bytes, split))
    text += ToString(encoder.Add(AsBytes(piece)));
  return text + ToString(encoder.Finish());
}

struct Decoded {
  bool all_added = true;
  std::string bytes;
};

// A first piece must be long enough to tell whether a data URI starts the file.
constexpr std::size_t kFirstPiece = 16;

Decoded DecodeInPieces(std::string_view text, const Split& split, Alphabet alphabet,
                       std::size_t first = kFirstPiece) {
  Base64FileDecoder decoder(alphabet);
  Decoded out;
  for (const std::string_view piece : Cut(text, split, first)) {
    out.all_added = decoder.Add(AsBytes(piece));
    if (!out.all_added) {
      EXPECT_TRUE(decoder.Decoded().empty()) << "a refused piece decoded something";
      return out;
    }
    out.bytes += ToString(decoder.Decoded());
  }
  decoder.Finish();
  out.bytes += ToString(decoder.Decoded());
  return out;
}

// What the whole-text entry point gives for the file's text read as UTF-8.
std::string DecodeAsText(std::string_view text, Alphabet alphabet,
                         Base64Wrappers* wrappers = nullptr) {
  return ToString(DecodeBase64Bytes(Utf8ToText(AsBytes(text)), alphabet, wrappers));
}

const Base64Format kFormats[] = {
    {Lines::Every76, Alphabet::Standard},
    {Lines::Every76, Alphabet::UrlSafe},
    {Lines::Unwrapped, Alphabet::Standard},
    {Lines::Unwrapped, Alphabet::UrlSafe},
};

class FileSplits : public ::testing::TestWithParam<Split> {};

TEST_P(FileSplits, EncodeAsOneCallOnAllTheBytes) {
  for (const std::size_t length : {0u, 1u, 2u, 56u, 57u, 58u, 114u, 115u, 40000u}) {
    const std::string bytes = RandomBytes(length, static_cast<std::uint32_t>(length));
    for (const Base64Format& format : kFormats) {
      SCOPED_TRACE(::testing::Message() << length << " bytes, lines " << int(format.lines)
                                        << ", alphabet " << int(format.alphabet));
      EXPECT_EQ(EncodeInPieces(bytes, GetParam(), format),
                Narrow(EncodeBase64Bytes(ToBytes(bytes), format)));
    }
  }
}

TEST_P(FileSplits, DecodeWhatTheyEncoded) {
  const std::string bytes = RandomBytes(20000, 2);
  for (const Base64Format& format : kFormats) {
    SCOPED_TRACE(::testing::Message()
                 << "lines " << int(format.lines) << ", alphabet " << int(format.alphabet));
    const std::string text = EncodeInPieces(bytes, GetParam(), format);
    const Decoded decoded = DecodeInPieces(text, GetParam(), format.alphabet);
    EXPECT_TRUE(decoded.all_added);
    EXPECT_EQ(decoded.bytes, bytes);
  }
}

// Base64 text files as they come, without wrappers.
struct TextCase {
  const char* name;
  std::string text;
  Alphabet alphabet = Alphabet::Standard;
};
void PrintTo(const TextCase& c, std::ostream* out) {
  *out << c.name;
}

// Every `every` bytes of `text`, `insert` put in.
std::string Sprinkled(std::string text, std::size_t every, std::string_view insert) {
  for (std::size_t i = every; i < text.size(); i += every + insert.size())
    text.insert(i, insert);
  return text;
}

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t i = 0; (i = text.find(from, i)) != text.npos; i += to.size())
    text.replace(i, from.size(), to);
  return text;
}

std::vector<TextCase> TextCases() {
  const std::string bytes = RandomBytes(60000, 9);
  const std::string lined = ReferenceEncode(bytes);
  const std::string clean = Replaced(lined, "\r\n", "");
  const std::string url_safe = Replaced(Replaced(clean, "+", "-"), "/", "_");
  std::string odd_lines = clean;
  for (std::size_t i = 75; i < odd_lines.size(); i += 76)
    odd_lines.insert(i, "\n");
  return {
      {"Clean", clean},
      {"UrlSafe", url_safe, Alphabet::UrlSafe},
      // "-" and "_" are no data in the standard alphabet.
      {"UrlSafeReadAsStandard", url_safe},
      {"Unpadded", Replaced(url_safe, "=", ""), Alphabet::UrlSafe},
      {"LinedCrLf", lined},
      {"LinedLf", Replaced(lined, "\r\n", "\n")},
      {"LinesOfNoWholeGroups", odd_lines},
      {"StrayCharacters", Sprinkled(Sprinkled(lined, 37, " ="), 101, "\t*,")},
      {"Utf8BeyondAscii",
       "\xEF\xBB\xBF" + Sprinkled(lined, 999, "\xE4\xB8\xAD\xE6\x96\x87\xC3\xA9")},
      // Ill-formed sequences, an overlong "/" among them, read as U+FFFD and so never as data.
      {"InvalidUtf8", Sprinkled(lined, 501, "\x80\xFF\xE4\xB8\xC0\xAF\xED\xA0\x80")},
      {"ZeroBytes", Sprinkled(lined, 333, std::string(2, '\0'))},
      {"HyphensAndWordsThatAreNoWrapper",
       Sprinkled(url_safe, 3000, "\r\n-----END X-----\r\n----- BEGIN -----BEGIN, data:,")},
  };
}

class FileTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(FileTexts, DecodeAsTheirTextDecodesInEverySplit) {
  const TextCase& c = GetParam();
  const std::string expected = DecodeAsText(c.text, c.alphabet);
  for (const Split& split : kSplits) {
    SCOPED_TRACE(split.name);
    const Decoded decoded = DecodeInPieces(c.text, split, c.alphabet);
    EXPECT_TRUE(decoded.all_added);
    EXPECT_EQ(decoded.bytes, expected);
  }
  Base64Wrappers wrappers;
  wrappers.escapes = true;
  EXPECT_EQ(ToString(DecodeBase64FileBytes(AsBytes(c.text), c.alphabet, &wrappers)), expected);
  EXPECT_FALSE(wrappers.Any());
}

// Base64 text in a wrapper, and how the pieces cut it.
struct WrapperCase {
  const char* name;
  std::string text;
  std::size_t first;  // the first piece's size
  Split then;
  std::optional<std::string> bytes =
      std::nullopt;  // what the wrapped data is, when the case knows it
};
void PrintTo(const WrapperCase& c, std::ostream* out) {
  *out << c.name;
}

class FileWrappers : public ::testing::TestWithParam<WrapperCase> {};

TEST_P(FileWrappers, AreRefusedAndReadWhole) {
  const WrapperCase& c = GetParam();
  EXPECT_FALSE(DecodeInPieces(c.text, c.then, Alphabet::Standard, c.first).all_added);
  Base64Wrappers expected_wrappers;
  const std::string expected = DecodeAsText(c.text, Alphabet::Standard, &expected_wrappers);
  Base64Wrappers wrappers;
  EXPECT_EQ(ToString(DecodeBase64FileBytes(AsBytes(c.text), Alphabet::Standard, &wrappers)),
            expected);
  EXPECT_EQ(wrappers, expected_wrappers);
  if (c.bytes) {
    EXPECT_EQ(expected, *c.bytes);
  }
}

const std::string kDer = "\x30\x82\x01\x0a" + RandomBytes(3000, 4);
const std::string kPem =
    "-----BEGIN CERTIFICATE-----\r\n" + ReferenceEncode(kDer) + "\r\n-----END CERTIFICATE-----\r\n";
const std::string kLines = ReferenceEncode(RandomBytes(3000, 5));

INSTANTIATE_TEST_SUITE_P(
    Table, FileWrappers,
    ::testing::Values(
        WrapperCase{"PemAtTheStart", kPem, 1000, {"", {1000}}, kDer},
        WrapperCase{"PemAfterSomeLines", kLines + "\r\n" + kPem, 1000, {"", {1000}}, kDer},
        // "-----BEGIN " from byte 995: five hyphens in one piece, the rest in the next.
        WrapperCase{"PemBoundaryCutInTwo", kLines.substr(0, 995) + kPem, 1000, {"", {1000}}},
        // From byte 996, in pieces of four after the first: over three pieces.
        WrapperCase{"PemBoundaryCutInThree", kLines.substr(0, 996) + kPem, 1000, {"", {4}}},
        WrapperCase{"DataUriAtTheStart",
                    "data:application/octet-stream;base64," + kLines,
                    1000,
                    {"", {1000}}},
        WrapperCase{"QuotedDataUriAfterWhiteSpace",
                    "\r\n  \"data:image/png;base64," + kLines + "\" alt=\"x\"",
                    1000,
                    {"", {1000}}},
        // A first piece that ends before it can tell.
        WrapperCase{"DataUriCutAtTheStart",
                    "  \"da" + std::string("ta:;base64,") + kLines,
                    5,
                    {"", {1000}}},
        WrapperCase{"WhiteSpaceOnlyFirstPiece", "\r\n\r\n    " + kLines, 8, {"", {1000}}},
        // A string copied out of JSON: "\/" for each "/" from the third piece on.
        WrapperCase{"EscapeInALaterPiece",
                    kLines.substr(0, 2500) + Replaced(kLines.substr(2500), "/", "\\/"),
                    1000,
                    {"", {1000}}},
        WrapperCase{"BackslashEndsAPiece",
                    kLines.substr(0, 999) + "\\u003d" + kLines.substr(999),
                    1000,
                    {"", {1000}}}),
    [](const ::testing::TestParamInfo<WrapperCase>& info) { return info.param.name; });

// Memory stays a few pieces: each piece's text or bytes come out with it, and only the end of a
// line or two waits for the next.
TEST(Base64Files, PiecesComeOutAsTheyGoIn) {
  const std::string bytes = RandomBytes(100000, 6);
  Base64FileEncoder encoder({});
  std::size_t in = 0;
  std::size_t out = 0;
  for (const std::string_view piece : Cut(bytes, {"", {1000}})) {
    out += encoder.Add(AsBytes(piece)).size();
    in += piece.size();
    EXPECT_EQ(out, EncodedLength(in / kBytesPerLine * kBytesPerLine));
  }
  const std::string text = ReferenceEncode(bytes);
  Base64FileDecoder decoder(Alphabet::Standard);
  in = 0;
  out = 0;
  for (const std::string_view piece : Cut(text, {"", {1000}})) {
    ASSERT_TRUE(decoder.Add(AsBytes(piece)));
    out += decoder.Decoded().size();
    in += piece.size();
    const std::size_t whole_lines =
        (in - std::min(in, Base64BytesDecoder::kMostHeld)) / (kLineLength + 2);
    EXPECT_GE(out, whole_lines * kBytesPerLine);
  }
}

// The calls that append to a caller's stream, a writer's buffer, keep what it held and add what
// the calls into the coder's own buffer give, in pieces around the size a file is read in
// (16 384 lines: 933 888 bytes, or 1 277 952 characters of their text).
TEST(Base64Files, AppendToTheCallersStreamAfterWhatItHolds) {
  const std::string bytes = RandomBytes(2 * 933'888 + 1, 8);
  const std::string text = ReferenceEncode(bytes);
  for (const std::size_t size : {933'887, 933'888, 933'889}) {
    SCOPED_TRACE(size);
    Base64FileEncoder encoder({});
    ByteStream encoded;
    encoded.Append(AsBytes("held"));
    for (const std::string_view piece : Cut(bytes, {"", {size}}))
      encoder.Add(AsBytes(piece), encoded);
    encoder.Finish(encoded);
    EXPECT_EQ(ToString(encoded.Content()), "held" + text);

    Base64FileDecoder decoder(Alphabet::Standard);
    ByteStream decoded;
    decoded.Append(AsBytes("held"));
    for (const std::string_view piece : Cut(text, {"", {size + 1'277'952 - 933'888}}))
      ASSERT_TRUE(decoder.Add(AsBytes(piece), decoded));
    decoder.Finish(decoded);
    EXPECT_EQ(ToString(decoded.Content()), "held" + bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FileSplits, ::testing::ValuesIn(kSplits),
                         [](const ::testing::TestParamInfo<Split>& info) {
                           return info.param.name;
                         });
INSTANTIATE_TEST_SUITE_P(Table, FileTexts, ::testing::ValuesIn(TextCases()),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace codec
