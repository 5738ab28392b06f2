// Compressed bytes told and inflated, checked against what Python's gzip, zlib and tarfile modules
// write (tests/fixtures/inflate_cases.h): each form told by its content and inflated whole, cut
// short, corrupt, within the limits, and a bomb made here that must stop early and small.
#include "inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "../fixtures/inflate_cases.h"
#include "test_support.h"

namespace codec {
namespace {

using testing::RandomBytes;
using testing::ToBytes;
using testing::ToString;

std::string_view Text(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct CompressedCase {
  const char* name;
  const std::vector<std::uint8_t>& bytes;
  Compression kind;
  std::string_view plain;
};
void PrintTo(const CompressedCase& c, std::ostream* out) {
  *out << c.name;
}

const std::vector<CompressedCase>& Fixtures() {
  static const std::vector<CompressedCase> cases = {
      {"gzip", fixtures::kGzip, Compression::Gzip, fixtures::kText},
      {"gzip of two members", fixtures::kGzipTwoMembers, Compression::Gzip, fixtures::kText},
      {"zlib, level 6", fixtures::kZlib, Compression::Zlib, fixtures::kText},
      {"zlib, level 9", fixtures::kZlibBest, Compression::Zlib, fixtures::kText},
      {"zlib, level 1", fixtures::kZlibFast, Compression::Zlib, fixtures::kText},
      {"zlib, 512-byte window", fixtures::kZlibSmallWindow, Compression::Zlib, fixtures::kText},
      {"raw deflate", fixtures::kRawDeflate, Compression::RawDeflate, fixtures::kText},
      {"SAML redirect", fixtures::kSamlRedirect, Compression::RawDeflate, fixtures::kSamlRequest},
  };
  return cases;
}

class CompressedFixtures : public ::testing::TestWithParam<CompressedCase> {};

// Raw deflate has no header: it is tried only when asked for.
TEST_P(CompressedFixtures, AreToldByTheirContent) {
  const CompressedCase& c = GetParam();
  EXPECT_EQ(DetectCompression(c.bytes, true), c.kind);
  EXPECT_EQ(DetectCompression(c.bytes),
            c.kind == Compression::RawDeflate ? Compression::None : c.kind);
}

TEST_P(CompressedFixtures, InflateToWhatPythonCompressed) {
  const Inflated inflated = Inflate(GetParam().bytes, GetParam().kind);
  EXPECT_EQ(Text(inflated.bytes), GetParam().plain);
  EXPECT_TRUE(inflated.complete);
  EXPECT_FALSE(inflated.stopped);
}

// Every cut, each in a buffer of its own size so that the address sanitizer sees a read past it:
// what there is inflates to a start of the text, and only the whole stream is complete.
TEST_P(CompressedFixtures, CutShortInflateToAStartOfTheText) {
  const CompressedCase& c = GetParam();
  for (std::size_t length = 0; length < c.bytes.size(); ++length) {
    SCOPED_TRACE(length);
    const std::vector<std::uint8_t> cut(c.bytes.begin(), c.bytes.begin() + length);
    const Inflated inflated = Inflate(cut, c.kind);
    // Only a cut right before a gzip member leaves whole members.
    if (inflated.complete) {
      EXPECT_EQ(c.bytes[length], 0x1F);
    }
    EXPECT_TRUE(c.plain.starts_with(Text(inflated.bytes)));
    EXPECT_TRUE(c.plain.starts_with(Text(InflateHead(cut, c.kind, 100))));
  }
}

INSTANTIATE_TEST_SUITE_P(Python, CompressedFixtures, ::testing::ValuesIn(Fixtures()));

TEST(DetectCompression, BytesOfOtherKindsAreNone) {
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"text", ToBytes("plain words, not compressed at all\n")},
      {"PNG", ToBytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR")},
      {"gzip magic with another method", ToBytes(std::string("\x1f\x8b\x07\x00\0\0\0\0", 8))},
      {"gzip with reserved flags", ToBytes(std::string("\x1f\x8b\x08\xe0\0\0\0\0", 8))},
      {"zlib header, then no deflate", ToBytes("x\x9c\xff\xff\xff\xff\xff\xff\xff\xff")},
      {"zlib header with a dictionary", ToBytes("x\xbb\x01\x02\x03\x04")},
      {"text that starts like zlib", ToBytes("H\x89 is not a header\n")},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DetectCompression(c.bytes, true), Compression::None) << c.name;
  }
}

// A raw deflate stream has no header and no check: any bytes are one until they break a rule.
// Random bytes and text must break one within the trial.
TEST(DetectCompression, RandomBytesAndTextAreNoRawDeflate) {
  for (std::uint32_t seed = 0; seed < 500; ++seed) {
    for (const std::size_t size : {16u, 300u, 5000u}) {
      EXPECT_EQ(DetectCompression(ToBytes(RandomBytes(size, seed)), true), Compression::None)
          << seed << " " << size;
    }
  }
  EXPECT_EQ(DetectCompression(ToBytes(fixtures::kText), true), Compression::None);
  EXPECT_EQ(DetectCompression(ToBytes(fixtures::kSamlRequest), true), Compression::None);
}

// Where the second member of kGzipTwoMembers starts: its magic and method, and no flags.
std::size_t SecondMember() {
  static constexpr std::uint8_t kHeader[] = {0x1F, 0x8B, 0x08, 0x00};
  const auto& bytes = fixtures::kGzipTwoMembers;
  return static_cast<std::size_t>(
      std::search(bytes.begin() + 1, bytes.end(), std::begin(kHeader), std::end(kHeader)) -
      bytes.begin());
}

TEST(Inflate, CorruptDataThrows) {
  const auto corrupt = [](std::vector<std::uint8_t> bytes, std::size_t at) {
    bytes[at] ^= 0x55;
    return bytes;
  };
  const std::size_t gzip_end = fixtures::kGzip.size();
  const std::size_t zlib_end = fixtures::kZlib.size();
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    Compression kind;
  } cases[] = {
      {"gzip, a byte of its data", corrupt(fixtures::kGzip, gzip_end / 2), Compression::Gzip},
      {"gzip, its CRC", corrupt(fixtures::kGzip, gzip_end - 6), Compression::Gzip},
      {"gzip, its length", corrupt(fixtures::kGzip, gzip_end - 2), Compression::Gzip},
      {"gzip, its second member's method", corrupt(fixtures::kGzipTwoMembers, SecondMember() + 2),
       Compression::Gzip},
      {"zlib, a byte of its data", corrupt(fixtures::kZlib, zlib_end / 2), Compression::Zlib},
      {"zlib, its Adler-32", corrupt(fixtures::kZlib, zlib_end - 1), Compression::Zlib},
      {"zlib read as gzip", fixtures::kZlib, Compression::Gzip},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Inflate(c.bytes, c.kind);
      ADD_FAILURE() << "no InflateError";
    } catch (const InflateError& error) {
      EXPECT_LE(error.Offset(), c.bytes.size());
      EXPECT_NE(std::string(error.what()).find("压缩数据已损坏"), std::string::npos);
    }
    // The head of them is what came before the fault, with no error.
    EXPECT_NO_THROW(InflateHead(c.bytes, c.kind, 1 << 20));
  }
}

TEST(Inflate, StopsAtMaxOutputWithWhatCameBefore) {
  const Inflated inflated = Inflate(fixtures::kGzip, Compression::Gzip, {.max_output = 100});
  EXPECT_TRUE(inflated.stopped);
  EXPECT_FALSE(inflated.complete);
  EXPECT_EQ(Text(inflated.bytes), fixtures::kText.substr(0, 100));
  EXPECT_EQ(Inflate(ToBytes(fixtures::kText), Compression::None, {.max_output = 100}).bytes.size(),
            100u);
}

// 1 GiB of zeros deflated as a stream, as a bomb is made: about 1 MiB.
const std::vector<std::uint8_t>& Bomb() {
  static const std::vector<std::uint8_t> bomb = [] {
    z_stream stream{};
    // Run-length matching finds the same matches on zeros as the default, in half the time.
    deflateInit2(&stream, 9, Z_DEFLATED, 15, 9, Z_RLE);
    const std::vector<std::uint8_t> zeros(1 << 20);
    std::vector<std::uint8_t> out(2 << 20);
    for (int i = 0; i <= 1024; ++i) {
      stream.next_in = const_cast<Bytef*>(zeros.data());
      stream.avail_in = i < 1024 ? static_cast<uInt>(zeros.size()) : 0;
      do {
        stream.next_out = out.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        deflate(&stream, i < 1024 ? Z_NO_FLUSH : Z_FINISH);
      } while (stream.avail_in != 0);
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
  }();
  return bomb;
}

TEST(Inflate, ABombStopsAtTheRatioSmall) {
  ASSERT_LT(Bomb().size(), 2u << 20);
  const Inflated inflated = Inflate(Bomb(), Compression::Zlib);
  EXPECT_TRUE(inflated.stopped);
  EXPECT_FALSE(inflated.complete);
  // The ratio is passed within the first few MiB, and the buffer never grew far past them.
  EXPECT_LT(inflated.bytes.size(), 8u << 20);
  EXPECT_LT(inflated.bytes.capacity(), 16u << 20);
  EXPECT_TRUE(std::all_of(inflated.bytes.begin(), inflated.bytes.end(),
                          [](std::uint8_t byte) { return byte == 0; }));
}

TEST(Inflate, ABombWithoutARatioStopsAtMaxOutputAndHoldsNoMore) {
  constexpr std::size_t kMax = 100'000'000;
  const Inflated inflated =
      Inflate(Bomb(), Compression::Zlib, {.max_output = kMax, .max_ratio = 1'000'000});
  EXPECT_TRUE(inflated.stopped);
  EXPECT_EQ(inflated.bytes.size(), kMax);
  EXPECT_LE(inflated.bytes.capacity(), kMax + 1);
}

TEST(Inflate, TheCallerStopsItAboutOnceAMebibyte) {
  std::vector<std::size_t> outputs{0};
  const Inflated inflated = Inflate(Bomb(), Compression::Zlib, {.max_ratio = 1'000'000},
                                    [&](std::size_t, std::size_t output) {
                                      outputs.push_back(output);
                                      return outputs.size() <= 5;
                                    });
  EXPECT_TRUE(inflated.stopped);
  ASSERT_EQ(outputs.size(), 6u);
  EXPECT_EQ(inflated.bytes.size(), outputs.back());
  for (std::size_t i = 1; i < outputs.size(); ++i) {
    EXPECT_GT(outputs[i], outputs[i - 1]);
    EXPECT_LE(outputs[i] - outputs[i - 1], 1u << 20);
  }
}

TEST(InflateHead, TakesNoMoreThanItIsAsked) {
  EXPECT_EQ(InflateHead(Bomb(), Compression::Zlib, 1 << 20).size(), 1u << 20);
  EXPECT_EQ(Text(InflateHead(fixtures::kGzipTwoMembers, Compression::Gzip, 1 << 20)),
            fixtures::kText);
  EXPECT_EQ(Text(InflateHead(fixtures::kZlib, Compression::Zlib, 10)),
            fixtures::kText.substr(0, 10));
}

// A tar header with its magic taken away, as the old format writes it, and its checksum set
// anew, in octal of six digits, a NUL and a space.
Bytes OldStyleHeader(Bytes header) {
  std::fill(header.begin() + 257, header.begin() + 265, 0);
  std::fill(header.begin() + 148, header.begin() + 156, ' ');
  unsigned sum = 0;
  for (std::size_t i = 0; i < 512; ++i)
    sum += header[i];
  const std::string octal = [&] {
    char field[8];
    std::snprintf(field, sizeof field, "%06o", sum);
    return std::string(field, 6) + '\0' + ' ';
  }();
  std::copy(octal.begin(), octal.end(), header.begin() + 148);
  return header;
}

TEST(IsTar, TellsATarInsideAGzip) {
  ASSERT_EQ(DetectCompression(fixtures::kTarGz), Compression::Gzip);
  const Bytes head = InflateHead(fixtures::kTarGz, Compression::Gzip, 512);
  ASSERT_EQ(head.size(), 512u);
  EXPECT_TRUE(IsTar(head));
  EXPECT_FALSE(IsTar(InflateHead(fixtures::kGzip, Compression::Gzip, 512)));
  const Bytes old = OldStyleHeader(head);
  EXPECT_TRUE(IsTar(old));
  Bytes changed = old;
  changed[0] ^= 1;  // a letter of the name
  EXPECT_FALSE(IsTar(changed));
  EXPECT_FALSE(IsTar(Bytes(512, 0)));  // the end of an archive
  EXPECT_FALSE(IsTar(Bytes(head.begin(), head.begin() + 511)));
}

}  // namespace
}  // namespace codec
