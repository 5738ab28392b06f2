// Every codec path the processor offers against the plain one, in the same process: the vector
// kernels take only clean runs and must leave every rule of the format to the plain loops, so each
// path gives the plain path's text and bytes exactly, on clean text and on every kind of mess.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base64.h"
#include "base64_stream.h"
#include "simd/base64_kernels.h"
#include "simd/base64_utf16.h"
#include "simd/codec_path.h"
#include "test_support.h"

namespace codec {
namespace {

using testing::RandomBytes;
using testing::ToBytes;
using testing::ToString;
using testing::Widen;
using Alphabet = Base64Format::Alphabet;
using Lines = Base64Format::Lines;

constexpr Base64Format kFormats[] = {{Lines::Every76, Alphabet::Standard},
                                     {Lines::Every76, Alphabet::UrlSafe},
                                     {Lines::Unwrapped, Alphabet::Standard},
                                     {Lines::Unwrapped, Alphabet::UrlSafe}};

// The paths to compare with the plain one (which is always offered first).
std::vector<CodecPath> VectorPaths() {
  const std::span<const CodecPath> offered = OfferedCodecPaths();
  return {offered.begin() + 1, offered.end()};
}

std::string Encode(const std::string& bytes, const Base64Format& format, CodecPath path,
                   std::size_t skip = 0) {
  ByteStream input(ToBytes(bytes));
  input.SetPosition(skip);
  ByteStream output;
  EncodeBase64Stream(input, output, format, path);
  return ToString(output.Content());
}

struct Decoded {
  std::string bytes;
  std::string partial_group;
  bool operator==(const Decoded&) const = default;
};
void PrintTo(const Decoded& d, std::ostream* out) {
  *out << "bytes of size " << d.bytes.size() << ", partial group \"" << d.partial_group << "\"";
}

Decoded Decode(const std::string& text, Alphabet alphabet, CodecPath path, bool partial,
               std::size_t skip = 0) {
  ByteStream input(ToBytes(text));
  input.SetPosition(skip);
  ByteStream output;
  Bytes partial_group = ToBytes("left from before");
  DecodeBase64Stream(input, output, alphabet, partial ? &partial_group : nullptr, path);
  return {ToString(output.Content()), partial ? ToString(partial_group) : ""};
}

// Lengths that cross every vector block (16, 32 and 64 characters; 12, 24 and 48 bytes) and the
// lines, and a few long enough for the decoder's first bulk step (4096 characters) and the next.
std::vector<std::size_t> Lengths(std::size_t every_up_to = 400) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= every_up_to; ++n)
    lengths.push_back(n);
  for (std::size_t n = every_up_to + 1; n <= 400; n += 7)
    lengths.push_back(n);
  for (const std::size_t n : {3071u, 3072u, 3073u, 20000u})
    lengths.push_back(n);
  return lengths;
}

TEST(CodecPathsTest, EncodingGivesThePlainTextOnEveryPath) {
  for (const CodecPath path : VectorPaths()) {
    SCOPED_TRACE(CodecPathName(path));
    for (const std::size_t n : Lengths()) {
      SCOPED_TRACE(n);
      const std::string bytes = RandomBytes(n, static_cast<std::uint32_t>(n));
      for (const Base64Format& format : kFormats) {
        ASSERT_EQ(Encode(bytes, format, path), Encode(bytes, format, CodecPath::Scalar));
        // From a position within the input, as a stream is read after earlier calls.
        if (n > 5) {
          ASSERT_EQ(Encode(bytes, format, path, 5), Encode(bytes, format, CodecPath::Scalar, 5));
        }
      }
    }
  }
}

TEST(CodecPathsTest, AppendBase64BytesGivesThePlainTextOnEveryPath) {
  for (const CodecPath path : VectorPaths()) {
    SCOPED_TRACE(CodecPathName(path));
    for (const std::size_t n : Lengths()) {
      SCOPED_TRACE(n);
      const std::string bytes = RandomBytes(n, static_cast<std::uint32_t>(n) + 7);
      const auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), n);
      for (const Base64Format& format : kFormats) {
        // Onto text already there, and in two calls cut after whole lines' bytes.
        std::u16string plain = u"before";
        std::u16string vector = u"before";
        const std::size_t cut = n / 2 / kBytesPerLine * kBytesPerLine;
        for (const auto piece : {span.first(cut), span.subspan(cut)}) {
          AppendBase64Bytes(piece, format, plain, CodecPath::Scalar);
          AppendBase64Bytes(piece, format, vector, path);
        }
        ASSERT_EQ(vector, plain);
      }
    }
  }
}

// Base64 text laid out in the ways people paste it, each to be marred below.
struct Layout {
  const char* name;
  Lines lines;
  std::size_t line_length;  // 0: as the encoder writes it
  const char* line_break;
};
constexpr Layout kLayouts[] = {
    {"lined", Lines::Every76, 0, ""},      {"unwrapped", Lines::Unwrapped, 0, ""},
    {"lf-76", Lines::Unwrapped, 76, "\n"}, {"lf-64", Lines::Unwrapped, 64, "\n"},
    {"cr-64", Lines::Unwrapped, 64, "\r"}, {"crlf-crlf-76", Lines::Unwrapped, 76, "\r\n\r\n"},
    {"lf-70", Lines::Unwrapped, 70, "\n"}, {"space-4", Lines::Unwrapped, 4, " "},
};

std::string LaidOut(const std::string& bytes, const Layout& layout, Alphabet alphabet) {
  const std::string text = Encode(bytes, {layout.lines, alphabet}, CodecPath::Scalar);
  if (layout.line_length == 0) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += layout.line_length)
    out += text.substr(i, layout.line_length) + layout.line_break;
  return out;
}

// Decodes `text` on every path with both alphabets, whole and as a part of a longer text.
void ExpectSameBytes(const std::string& text) {
  for (const CodecPath path : VectorPaths()) {
    SCOPED_TRACE(CodecPathName(path));
    for (const Alphabet alphabet : {Alphabet::Standard, Alphabet::UrlSafe}) {
      for (const bool partial : {false, true}) {
        ASSERT_EQ(Decode(text, alphabet, path, partial),
                  Decode(text, alphabet, CodecPath::Scalar, partial))
            << "alphabet " << static_cast<int>(alphabet) << ", partial " << partial;
      }
    }
  }
}

TEST(CodecPathsTest, CleanTextDecodesAlikeInEveryLayout) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    // Every length up to a few lines (about two lines of characters per 100 bytes), then a sample.
    for (const std::size_t n : Lengths(200)) {
      SCOPED_TRACE(n);
      const std::string bytes = RandomBytes(n, static_cast<std::uint32_t>(n) + 11);
      ExpectSameBytes(LaidOut(bytes, layout, Alphabet::Standard));
      ExpectSameBytes(LaidOut(bytes, layout, Alphabet::UrlSafe));
    }
  }
}

// A byte put in, or put in place of a character, at every place of lined text long enough for
// several blocks of every width: the kernels must stop before it, or step over it only where the
// plain path would drop it with the same outcome.
TEST(CodecPathsTest, StrayBytesAndPaddingAnywhereDecodeAlike) {
  const std::string text = LaidOut(RandomBytes(240, 3), kLayouts[0], Alphabet::Standard);
  const std::string marks = std::string("=*-_ .\r\n\x80\xff", 10) + std::string(1, '\0');
  for (const char mark : marks) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(mark)));
    for (std::size_t at = 0; at <= text.size(); ++at) {
      SCOPED_TRACE(at);
      std::string inserted = text;
      inserted.insert(at, 1, mark);
      ExpectSameBytes(inserted);
      if (at < text.size()) {
        std::string replaced = text;
        replaced[at] = mark;
        ExpectSameBytes(replaced);
      }
    }
  }
}

// `text` with a stray byte after every fifth character.
std::string Strayed(const std::string& text) {
  std::string strayed;
  for (std::size_t i = 0; i < text.size(); ++i)
    strayed += i % 5 == 4 ? text.substr(i, 1) + "*" : text.substr(i, 1);
  return strayed;
}

TEST(CodecPathsTest, MessyTextDecodesAlike) {
  const std::string clean = LaidOut(RandomBytes(20000, 5), kLayouts[0], Alphabet::Standard);
  std::mt19937 random(9);
  std::string sprinkled;
  for (const char c : clean) {
    sprinkled += c;
    if (random() % 97 == 0) sprinkled += "*=\x80 "[random() % 4];
  }
  // After messy text the plain loop goes on alone for a while, up to 64 passes: clean text that
  // follows a mess longer than that, or shorter, and a mess that ends within the wait.
  const std::string after_long_mess = Strayed(clean.substr(0, 8000)) + clean.substr(8000);
  const std::string after_short_mess =
      clean.substr(0, 5000) + Strayed(clean.substr(5000, 300)) + clean.substr(5300);
  const std::string cases[] = {
      sprinkled,
      after_long_mess,
      after_short_mess,
      "  \t" + clean,
      clean + "==" + clean,
      clean.substr(0, 1000) + "\r\n-_" + clean.substr(1000),
      std::string(300, '\n') + clean.substr(0, 500),
      std::string(200, 'A') + "=" + std::string(200, 'B'),
  };
  for (const std::string& text : cases)
    ExpectSameBytes(text);
}

TEST(CodecPathsTest, DecodingFromAPositionWithinTheInput) {
  const std::string text = "!!" + LaidOut(RandomBytes(500, 8), kLayouts[0], Alphabet::Standard);
  for (const CodecPath path : VectorPaths()) {
    SCOPED_TRACE(CodecPathName(path));
    for (const std::size_t skip : {1u, 2u, 3u, 80u}) {
      EXPECT_EQ(Decode(text, Alphabet::Standard, path, false, skip),
                Decode(text, Alphabet::Standard, CodecPath::Scalar, false, skip));
    }
  }
}

TEST(CodecPathsTest, NarrowingGivesThePlainBytes) {
  for (const CodecPath path : VectorPaths()) {
    SCOPED_TRACE(CodecPathName(path));
    for (std::size_t n = 0; n <= 200; ++n) {
      std::u16string text = Widen(LaidOut(RandomBytes(n, 4), kLayouts[0], Alphabet::Standard));
      // A unit beyond ASCII (some of whose low bytes look like Base64) at every fifth place.
      for (std::size_t i = 0; i < text.size(); i += 5)
        text[i] = static_cast<char16_t>(i % 2 == 0 ? 0x0141 : 0xFF2B);
      std::vector<std::uint8_t> plain(text.size());
      std::vector<std::uint8_t> vector(text.size());
      NarrowBase64Text(text, plain.data(), CodecPath::Scalar);
      NarrowBase64Text(text, vector.data(), path);
      ASSERT_EQ(vector, plain) << n;
    }
  }
}

// A path whose kernels took nothing would give the plain text and bytes too, only slowly: each
// vector kernel takes a long clean run but for its last blocks.
TEST(CodecPathsTest, KernelsTakeLongCleanRunsAlmostWhole) {
  constexpr std::size_t kLines = 40;
  const std::string bytes = RandomBytes(kLines * kBytesPerLine, 12);
  const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t groups = bytes.size() / 3;
  const std::string text = Encode(bytes, kFormats[0], CodecPath::Scalar);
  const std::u16string units = Widen(text);
  std::vector<std::uint8_t> out(2 * text.size() + simd::kKernelSlack);
  std::u16string out16(out.size(), u'\0');
  for (const CodecPath path : VectorPaths()) {
    SCOPED_TRACE(CodecPathName(path));
    const simd::Base64Kernels& kernels = simd::KernelsFor(path);
    for (const Alphabet alphabet : {Alphabet::Standard, Alphabet::UrlSafe}) {
      EXPECT_GE(kernels.encode_lines(in, kLines, bytes.size(), out.data(), alphabet), kLines - 1);
      EXPECT_GE(kernels.encode_lines16(in, kLines, bytes.size(), out16.data(), alphabet),
                kLines - 1);
      EXPECT_GE(kernels.encode_groups(in, groups, bytes.size(), out.data(), alphabet), groups - 32);
      EXPECT_GE(kernels.encode_groups16(in, groups, bytes.size(), out16.data(), alphabet),
                groups - 32);
    }
    std::size_t written = 0;
    EXPECT_GE(kernels.decode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                             out.data(), &written, Alphabet::Standard),
              text.size() - 2 * (kLineLength + 2));
    EXPECT_GE(kernels.narrow(units.data(), units.size(), out.data()), units.size() - 64);
  }
}

// The piece decoder, which narrows and decodes on its path, against the plain path, with pieces
// cut anywhere.
TEST(CodecPathsTest, PieceDecoderGivesThePlainBytes) {
  const std::u16string text =
      Widen(LaidOut(RandomBytes(50000, 6), kLayouts[0], Alphabet::Standard));
  for (const CodecPath path : VectorPaths()) {
    SCOPED_TRACE(CodecPathName(path));
    for (const std::size_t piece : {1000u, 4097u, 65536u}) {
      SCOPED_TRACE(piece);
      std::string results[2];
      const CodecPath paths[2] = {CodecPath::Scalar, path};
      for (int k = 0; k < 2; ++k) {
        Base64PieceDecoder decoder(Alphabet::Standard, TextEncoding::Utf8(), paths[k]);
        for (std::size_t i = 0; i < text.size(); i += piece) {
          ASSERT_TRUE(decoder.Add(std::u16string_view(text).substr(i, piece)));
          results[k] += ToString(decoder.Decoded());
        }
        decoder.Finish();
        results[k] += ToString(decoder.Decoded());
      }
      EXPECT_EQ(results[1].size(), results[0].size());
      EXPECT_TRUE(results[1] == results[0]);
    }
  }
}

}  // namespace
}  // namespace codec
