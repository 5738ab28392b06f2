// Codec speed against memcpy measured in the same run. Run it as the README says: warmed up, with
// the repetitions of each case back to back. On a virtual machine, memory the process has not
// used for a few seconds fills several times slower than memory it has just given back.
// It restarts itself with GLIBC_TUNABLES=glibc.malloc.hugetlb=1 unless that is already set: on
// these machines the first touch of each fresh 4 KiB page costs about 13 us and would drown every
// figure, and the tunable makes large allocations fault in huge pages instead.
//
// The yardsticks: "MemcpyWarm" copies between two buffers that stay allocated; "MemcpyFresh" copies
// into a buffer allocated for each copy. After the usual table the run prints each case's speed as
// a ratio to both, which is the figure to quote: absolute times drift on a shared machine.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <unicode/ustring.h>

#include "../tests/fixtures/encoding_paragraphs.h"
#include "base64.h"
#include "base64_files.h"
#include "base64_stream.h"
#include "base64_wrappers.h"
#include "encoding_guess.h"
#include "pasted_text.h"
#include "simd/codec_path.h"
#include "utf8.h"

namespace {

constexpr std::size_t kSize = 64 << 20;

const codec::Bytes& RandomBytes() {
  static const codec::Bytes bytes = [] {
    codec::Bytes b(kSize);
    std::mt19937_64 random(1);
    for (std::size_t i = 0; i + 8 <= b.size(); i += 8) {
      const std::uint64_t word = random();
      std::memcpy(&b[i], &word, 8);
    }
    return b;
  }();
  return bytes;
}

codec::Bytes EncodedBytes(bool with_stray_bytes) {
  codec::ByteStream input(RandomBytes());
  codec::ByteStream output;
  codec::EncodeBase64Stream(input, output);
  codec::Bytes encoded = std::move(output).TakeContent();
  if (!with_stray_bytes) return encoded;
  codec::Bytes stray;
  stray.reserve(encoded.size() * 6 / 5 + 1);
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    stray.push_back(encoded[i]);
    if (i % 5 == 4) stray.push_back('*');
  }
  return stray;
}

void MemcpyWarm(benchmark::State& state) {
  const codec::Bytes& source = RandomBytes();
  codec::Bytes target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

void MemcpyFresh(benchmark::State& state) {
  const codec::Bytes& source = RandomBytes();
  for (auto _ : state) {
    std::unique_ptr<std::uint8_t[]> target(new std::uint8_t[source.size()]);
    std::memcpy(target.get(), source.data(), source.size());
    benchmark::DoNotOptimize(target.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

void EncodeStream(benchmark::State& state, codec::Base64Format format) {
  codec::ByteStream input(RandomBytes());
  codec::ByteStream output;
  output.Reserve(codec::EncodedLength(input.Size(), format.lines));
  for (auto _ : state) {
    input.SetPosition(0);
    output.Clear();
    codec::EncodeBase64Stream(input, output, format);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.Size()));
}

void DecodeStream(benchmark::State& state, bool with_stray_bytes,
                  codec::Base64Format::Alphabet alphabet) {
  codec::ByteStream input(EncodedBytes(with_stray_bytes));
  codec::ByteStream output;
  output.Reserve(kSize + 3);
  for (auto _ : state) {
    input.SetPosition(0);
    output.Clear();
    codec::DecodeBase64Stream(input, output, alphabet);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.Size()));
}

// The Base64 road at memory speed: each of these counts the Base64 text's own size (a byte a
// character on the byte road, two for UTF-16), so that its ratio to MemcpyWarm is the one to
// quote for it. They run on the path QUORVANE_CODEC_PATH names (the context line shows which).
void EncodeStreamByText(benchmark::State& state) {
  codec::ByteStream input(RandomBytes());
  codec::ByteStream output;
  output.Reserve(codec::EncodedLength(input.Size()));
  for (auto _ : state) {
    input.SetPosition(0);
    output.Clear();
    codec::EncodeBase64Stream(input, output);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(output.Size()));
}

// Bytes to lined UTF-16 text, into a string that keeps its memory from one round to the next.
void AppendBytesAsText(benchmark::State& state) {
  const codec::Bytes& bytes = RandomBytes();
  std::u16string text;
  text.reserve(codec::EncodedLength(bytes.size()));
  for (auto _ : state) {
    text.clear();
    codec::AppendBase64Bytes(bytes, {}, text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}

// Lined UTF-16 text to bytes in pieces of 64 K characters, as the window hands them over.
void DecodeTextPieces(benchmark::State& state) {
  constexpr std::size_t kPiece = 64 * 1024;
  const codec::Bytes encoded = EncodedBytes(false);
  const std::u16string text(encoded.begin(), encoded.end());
  for (auto _ : state) {
    codec::Base64PieceDecoder decoder(codec::Base64Format::Alphabet::Standard);
    for (std::size_t i = 0; i < text.size(); i += kPiece) {
      if (!decoder.Add(std::u16string_view(text).substr(i, kPiece))) {
        state.SkipWithError("a piece was refused");
        return;
      }
      benchmark::DoNotOptimize(decoder.Decoded().data());
    }
    decoder.Finish();
    benchmark::DoNotOptimize(decoder.Decoded().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}

// A file to its Base64 text and a Base64 text file back, in the pieces the window's file commands
// read (16 384 lines: 933 888 bytes, or 1 277 952 characters of text), into a buffer that goes
// round as a writer's does, all but the disk. Each counts the bytes it reads: the file's for
// encoding, the Base64 text's for decoding, as the stream cases do.
constexpr std::size_t kFileBytePiece = 16384 * codec::kBytesPerLine;
constexpr std::size_t kFileTextPiece = 16384 * (codec::kLineLength + 2);

void FileEncode(benchmark::State& state) {
  const codec::Bytes& bytes = RandomBytes();
  const std::span<const std::uint8_t> file(bytes);
  codec::ByteStream text;
  for (auto _ : state) {
    codec::Base64FileEncoder encoder({});
    for (std::size_t i = 0; i < file.size(); i += kFileBytePiece) {
      text.Clear();
      encoder.Add(file.subspan(i, std::min(kFileBytePiece, file.size() - i)), text);
      benchmark::DoNotOptimize(text.Content().data());
    }
    text.Clear();
    encoder.Finish(text);
    benchmark::DoNotOptimize(text.Content().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}

void FileDecode(benchmark::State& state) {
  const codec::Bytes text = EncodedBytes(false);
  const std::span<const std::uint8_t> file(text);
  codec::ByteStream bytes;
  for (auto _ : state) {
    codec::Base64FileDecoder decoder(codec::Base64Format::Alphabet::Standard);
    for (std::size_t i = 0; i < file.size(); i += kFileTextPiece) {
      bytes.Clear();
      if (!decoder.Add(file.subspan(i, std::min(kFileTextPiece, file.size() - i)), bytes)) {
        state.SkipWithError("a piece was refused");
        return;
      }
      benchmark::DoNotOptimize(bytes.Content().data());
    }
    bytes.Clear();
    decoder.Finish(bytes);
    benchmark::DoNotOptimize(bytes.Content().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}

std::u16string PlainText(bool chinese) {
  const std::u16string_view line = chinese
                                       ? std::u16string_view(u"文字编码转换加密解密中文测试，")
                                       : std::u16string_view(u"The quick brown fox 0123456789. ");
  std::u16string text;
  text.reserve(kSize);
  while (text.size() + line.size() <= kSize)
    text += line;
  return text;
}

void EncodeText(benchmark::State& state, int code_page_number, bool chinese) {
  const codec::CodePage& code_page = codec::CodePage::Get(code_page_number);
  const std::u16string text = PlainText(chinese);
  for (auto _ : state) {
    benchmark::DoNotOptimize(codec::EncodeBase64Text(text, code_page).data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}

void DecodeText(benchmark::State& state, int code_page_number, bool chinese) {
  const codec::CodePage& code_page = codec::CodePage::Get(code_page_number);
  const std::u16string text = PlainText(chinese);
  const std::u16string encoded = codec::EncodeBase64Text(text, code_page);
  for (auto _ : state) {
    benchmark::DoNotOptimize(codec::DecodeBase64Text(encoded, code_page).data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}

// The same through the text entry points that take a text encoding and a format.
void EncodeTextIn(benchmark::State& state, codec::TextEncoding encoding, bool chinese) {
  const std::u16string text = PlainText(chinese);
  for (auto _ : state) {
    benchmark::DoNotOptimize(codec::EncodeBase64Text(text, encoding, {}).data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}

void DecodeTextIn(benchmark::State& state, codec::TextEncoding encoding, bool chinese) {
  const std::u16string text = PlainText(chinese);
  const std::u16string encoded = codec::EncodeBase64Text(text, encoding, {});
  for (auto _ : state) {
    benchmark::DoNotOptimize(codec::DecodeBase64Text(encoded, encoding, {}).data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}

// 解密 of 10 million characters of Big5 prose read as GBK, which the encoding hint names, with and
// without the hints; and the encoding hint alone, on the head of the decoded bytes it looks at.
const std::u16string& Big5Base64() {
  static const std::u16string base64 = [] {
    const std::u16string_view paragraph = fixtures::kParagraphs[1].text;
    std::u16string text;
    while (text.size() < 10'000'000)
      text += paragraph;
    return codec::EncodeBase64Text(text, codec::TextEncoding::WindowsCodePage(950), {});
  }();
  return base64;
}

void DecodeBig5AsGbk(benchmark::State& state, bool with_hints) {
  const codec::TextEncoding gbk = codec::TextEncoding::WindowsCodePage(936);
  codec::DecodeHints hints;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        codec::DecodeBase64Text(Big5Base64(), gbk, {}, with_hints ? &hints : nullptr).data());
  }
  if (with_hints && hints.likely_encoding != codec::TextEncoding::WindowsCodePage(950)) {
    state.SkipWithError("no Big5 hint");
  }
}

void LikelyEncodingOfHead(benchmark::State& state) {
  codec::DecodeHints hints;
  codec::DecodeBase64Text(Big5Base64(), codec::TextEncoding::WindowsCodePage(936), {}, &hints);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        codec::LikelyEncoding(hints.decoded, false, codec::TextEncoding::WindowsCodePage(936)));
  }
}

// The look for wrappers that a decoding in a chosen encoding makes first, on Base64 text with none,
// counted against the same text as the decoding cases, so that the two speeds compare directly.
void UnwrapPlain(benchmark::State& state) {
  const std::u16string text = PlainText(false);
  const std::u16string encoded = codec::EncodeBase64Text(text, codec::CodePage::Get(1252));
  std::u16string storage;
  for (auto _ : state) {
    benchmark::DoNotOptimize(codec::UnwrapBase64(encoded, storage).data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}

// The whole look that 解密 makes first, for the pasted forms and then the wrappers, on the same
// text: what ordinary Base64 text pays for the forms being recognised.
void ReadPastedPlain(benchmark::State& state) {
  const std::u16string text = PlainText(false);
  const std::u16string encoded = codec::EncodeBase64Text(text, codec::CodePage::Get(1252));
  std::u16string storage;
  for (auto _ : state) {
    codec::Base64Wrappers found;
    benchmark::DoNotOptimize(codec::ReadPastedText(encoded, storage, found).base64.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}

// UTF-8 alone, ours against ICU's conversions (the yardstick for writing loops of our own), each
// into a fresh result as the codec needs it.
void Utf8Write(benchmark::State& state, bool chinese, bool with_icu) {
  const std::u16string text = PlainText(chinese);
  for (auto _ : state) {
    if (with_icu) {
      codec::Bytes icu;
      icu.resize(text.size() * 3);
      int32_t length = 0;
      UErrorCode status = U_ZERO_ERROR;
      u_strToUTF8WithSub(reinterpret_cast<char*>(icu.data()), static_cast<int32_t>(icu.size()),
                         &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                         &status);
      icu.resize(static_cast<std::size_t>(length));
      benchmark::DoNotOptimize(icu.data());
    } else {
      benchmark::DoNotOptimize(codec::TextToUtf8(text).data());
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}

void Utf8Read(benchmark::State& state, bool chinese, bool with_icu) {
  const std::u16string text = PlainText(chinese);
  const codec::Bytes bytes = codec::TextToUtf8(text);
  for (auto _ : state) {
    if (with_icu) {
      // Sized and zero-filled first, as ICU writes into a buffer it is given.
      std::u16string icu(bytes.size(), u'\0');
      int32_t length = 0;
      UErrorCode status = U_ZERO_ERROR;
      u_strFromUTF8WithSub(icu.data(), static_cast<int32_t>(icu.size()), &length,
                           reinterpret_cast<const char*>(bytes.data()),
                           static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
      icu.resize(static_cast<std::size_t>(length));
      benchmark::DoNotOptimize(icu.data());
    } else {
      benchmark::DoNotOptimize(codec::Utf8ToText(bytes).data());
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}

// Prints the usual table, then every case's bytes per second as a ratio to the two yardsticks.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With --benchmark_repetitions, the median stands for the case: on a shared machine a
      // repetition now and then runs several times slower, and the mean would carry it.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const auto found = run.counters.find("bytes_per_second");
      if (found != run.counters.end()) speeds_[run.run_name.str()] = found->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double warm = Speed("MemcpyWarm");
    const double fresh = Speed("MemcpyFresh");
    std::printf("\n%-34s %10s %9s %9s\n", "case", "MB/s", "x warm", "x fresh");
    for (const auto& [name, speed] : speeds_) {
      std::printf("%-34s %10.0f %9.3f %9.3f\n", name.c_str(), speed / 1e6,
                  warm > 0 ? speed / warm : 0.0, fresh > 0 ? speed / fresh : 0.0);
    }
  }

 private:
  double Speed(const std::string& prefix) const {
    for (const auto& [name, speed] : speeds_) {
      if (name.rfind(prefix, 0) == 0) return speed;
    }
    return 0;
  }
  std::map<std::string, double> speeds_;
};

void RestartWithHugePages(char** argv) {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables != nullptr && std::strstr(tunables, "hugetlb") != nullptr) return;
  setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1);
  execv("/proc/self/exe", argv);
  std::cerr << "could not restart with huge pages; figures include page faults\n";
}

}  // namespace

int main(int argc, char** argv) {
  RestartWithHugePages(argv);
  benchmark::RegisterBenchmark("MemcpyWarm", MemcpyWarm);
  benchmark::RegisterBenchmark("MemcpyFresh", MemcpyFresh);
  using Format = codec::Base64Format;
  benchmark::RegisterBenchmark("EncodeBase64Stream", EncodeStream, Format{});
  benchmark::RegisterBenchmark("EncodeBase64Stream/url-safe", EncodeStream,
                               Format{Format::Lines::Every76, Format::Alphabet::UrlSafe});
  benchmark::RegisterBenchmark("EncodeBase64Stream/unwrapped", EncodeStream,
                               Format{Format::Lines::Unwrapped, Format::Alphabet::Standard});
  benchmark::RegisterBenchmark("DecodeBase64Stream/clean", DecodeStream, false,
                               Format::Alphabet::Standard);
  benchmark::RegisterBenchmark("DecodeBase64Stream/clean-url-safe", DecodeStream, false,
                               Format::Alphabet::UrlSafe);
  benchmark::RegisterBenchmark("DecodeBase64Stream/stray", DecodeStream, true,
                               Format::Alphabet::Standard);
  benchmark::RegisterBenchmark("Base64Text/EncodeBase64Stream-lined", EncodeStreamByText);
  benchmark::RegisterBenchmark("Base64Text/DecodeBase64Stream-lined", DecodeStream, false,
                               Format::Alphabet::Standard);
  benchmark::RegisterBenchmark("Base64Text/AppendBase64Bytes-lined", AppendBytesAsText);
  benchmark::RegisterBenchmark("Base64Text/Base64PieceDecoder-lined-64K", DecodeTextPieces);
  benchmark::RegisterBenchmark("FileEncode", FileEncode);
  benchmark::RegisterBenchmark("FileDecode", FileDecode);
  benchmark::RegisterBenchmark("EncodeBase64Text/ascii1252", EncodeText, 1252, false);
  benchmark::RegisterBenchmark("EncodeBase64Text/ascii936", EncodeText, 936, false);
  benchmark::RegisterBenchmark("EncodeBase64Text/chinese936", EncodeText, 936, true);
  benchmark::RegisterBenchmark("DecodeBase64Text/ascii1252", DecodeText, 1252, false);
  benchmark::RegisterBenchmark("DecodeBase64Text/ascii936", DecodeText, 936, false);
  benchmark::RegisterBenchmark("DecodeBase64Text/chinese936", DecodeText, 936, true);
  const codec::TextEncoding utf8 = codec::TextEncoding::Utf8();
  benchmark::RegisterBenchmark("EncodeBase64Text/asciiUtf8", EncodeTextIn, utf8, false);
  benchmark::RegisterBenchmark("EncodeBase64Text/chineseUtf8", EncodeTextIn, utf8, true);
  benchmark::RegisterBenchmark("DecodeBase64Text/asciiUtf8", DecodeTextIn, utf8, false);
  // The same decoding as ascii1252, with the wrapper look and hints of a chosen encoding.
  benchmark::RegisterBenchmark("DecodeBase64Text/ascii1252-chosen", DecodeTextIn,
                               codec::TextEncoding::WindowsCodePage(1252), false);
  benchmark::RegisterBenchmark("UnwrapBase64/ascii-none", UnwrapPlain);
  benchmark::RegisterBenchmark("ReadPastedText/ascii-none", ReadPastedPlain);
  benchmark::RegisterBenchmark("DecodeBase64Text/big5-as-936-10M", DecodeBig5AsGbk, false);
  benchmark::RegisterBenchmark("DecodeBase64Text/big5-as-936-10M-hints", DecodeBig5AsGbk, true);
  benchmark::RegisterBenchmark("LikelyEncoding/head", LikelyEncodingOfHead);
  benchmark::RegisterBenchmark("DecodeBase64Text/chineseUtf8", DecodeTextIn, utf8, true);
  for (const bool chinese : {false, true}) {
    const std::string text = chinese ? "chinese" : "ascii";
    benchmark::RegisterBenchmark(("Utf8Write/" + text + "/ours").c_str(), Utf8Write, chinese,
                                 false);
    benchmark::RegisterBenchmark(("Utf8Write/" + text + "/icu").c_str(), Utf8Write, chinese, true);
    benchmark::RegisterBenchmark(("Utf8Read/" + text + "/ours").c_str(), Utf8Read, chinese, false);
    benchmark::RegisterBenchmark(("Utf8Read/" + text + "/icu").c_str(), Utf8Read, chinese, true);
  }
  benchmark::AddCustomContext("codec_path",
                              std::string(codec::CodecPathName(codec::ActiveCodecPath())));
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
