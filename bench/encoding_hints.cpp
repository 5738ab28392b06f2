// How well the hint after 解密 names the encoding that decoded bytes are in. Reads the corpus that
// scripts/encoding_corpus.sh builds (one piece of real prose per line, in two files per language:
// paragraphs, and short prose of a sentence or a few), turns each piece into the bytes of each
// encoding its language is written in, and decodes their Base64 through the program's own 解密
// path in each chosen code page. Per pair of (true encoding, chosen encoding), in a table for
// paragraphs and one for short prose, it counts:
//  - false hints, where the two are the same: the target is none, at every length;
//  - right hints, where reading the bytes in the chosen encoding gives other text: the target is
//    95 % for CJK and UTF-8 and 85 % for single-byte encodings, on paragraphs of 100 bytes or more;
//  - wrong hints, naming a third encoding that reads other text: the target is at most 1 %.
//
//   build/bench/encoding_hints [corpus folder] [--misses N]
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base64.h"
#include "utf8.h"

namespace {

using codec::Bytes;
using codec::TextEncoding;

struct Language {
  const char* file;
  std::vector<int> encodings;  // code pages, and 65001 for UTF-8
};

constexpr int kUtf8 = 65001;

const std::vector<Language> kLanguages = {
    {"zh_CN", {936, kUtf8}}, {"zh_TW", {950, 936, kUtf8}}, {"ja", {932, kUtf8}},
    {"ko", {949, kUtf8}},    {"ru", {1251, kUtf8}},        {"el", {1253, kUtf8}},
    {"tr", {1254, kUtf8}},   {"de", {1252, kUtf8}},        {"fr", {1252, kUtf8}},
    {"es", {1252, kUtf8}},
};
const std::vector<int> kChosen = {936, 950, 932, 949, 1251, 1253, 1254, 1252};

TextEncoding EncodingOf(int number) {
  return number == kUtf8 ? TextEncoding::Utf8() : TextEncoding::WindowsCodePage(number);
}

std::string NameOf(const std::optional<TextEncoding>& encoding) {
  if (!encoding) return "none";
  if (encoding->GetKind() != TextEncoding::Kind::CodePage) return encoding->CharsetName();
  return std::to_string(encoding->CodePageNumber());
}

// The corpus's two kinds of prose, each in files LANGUAGE + suffix + ".txt", each with a table.
struct Kind {
  const char* title;
  const char* suffix;
};
const Kind kKinds[] = {
    {"Paragraphs of 20 to 2 000 characters", ""},
    {"Short prose: a sentence or a few, of 100 to 300 bytes in the language's own page", "-short"},
};

// The share of right hints each true encoding must reach: 95 % for the double-byte pages and
// UTF-8, 85 % for the single-byte pages.
double RightTarget(int number) {
  return number == kUtf8 || (number >= 932 && number <= 950) ? 95.0 : 85.0;
}

// Paragraph lengths in bytes, in buckets.
constexpr std::array<std::size_t, 5> kBucketStarts = {0, 50, 100, 200, 500};
const char* const kBucketNames[] = {"<50", "50-99", "100-199", "200-499", "500+"};
std::size_t BucketOf(std::size_t length) {
  return static_cast<std::size_t>(
             std::upper_bound(kBucketStarts.begin(), kBucketStarts.end(), length) -
             kBucketStarts.begin()) -
         1;
}

struct Counts {
  std::array<int, 5> cases{}, right{}, wrong{};
  int Long(const std::array<int, 5>& of) const { return of[2] + of[3] + of[4]; }
  int All(const std::array<int, 5>& of) const { return of[0] + of[1] + Long(of); }
};

double Percent(int part, int whole) {
  return whole == 0 ? 100.0 : 100.0 * part / whole;
}

using Table = std::map<std::pair<int, int>, Counts>;

std::vector<std::u16string> ReadParagraphs(const std::string& path) {
  std::vector<std::u16string> paragraphs;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const Bytes bytes(line.begin(), line.end());
    paragraphs.push_back(codec::Utf8ToText(bytes));
  }
  return paragraphs;
}

// Misses printed so far, of the number asked for on the command line.
struct Misses {
  int shown = 0;
  int to_show = 0;
};

// Decodes one piece in one true encoding through every chosen page, counting into `table`.
void MeasurePiece(const char* language, int true_number, const std::u16string& paragraph,
                  Table& table, Misses& misses) {
  const TextEncoding truth = EncodingOf(true_number);
  const Bytes bytes = truth.TextToBytes(paragraph);
  if (truth.BytesToText(bytes) != paragraph) return;  // not all of it in this encoding
  const std::u16string base64 = codec::EncodeBase64Bytes(bytes, {});
  for (const int chosen_number : kChosen) {
    const TextEncoding chosen = EncodingOf(chosen_number);
    // A pair that reads the same in both needs no hint: it is no case.
    if (true_number != chosen_number && chosen.BytesToText(bytes) == paragraph) continue;
    codec::DecodeHints hints;
    codec::DecodeBase64Text(base64, chosen, {}, &hints);
    Counts& counts = table[{true_number, chosen_number}];
    const std::size_t bucket = BucketOf(bytes.size());
    ++counts.cases[bucket];
    // A hint is right when the encoding it names reads the paragraph: one that gives the
    // same text as the true encoding (1252 for Turkish with only ç ö ü) serves as well.
    const bool hinted = hints.likely_encoding.has_value();
    const bool right = true_number != chosen_number && hinted &&
                       hints.likely_encoding->BytesToText(bytes) == paragraph;
    const bool wrong = hinted && !right;
    counts.right[bucket] += right;
    counts.wrong[bucket] += wrong;
    const bool miss = wrong || (true_number != chosen_number && !right && bucket >= 2);
    if (miss && misses.shown < misses.to_show) {
      ++misses.shown;
      const Bytes utf8 = codec::TextToUtf8(paragraph);
      std::printf("%s %d as %d gave %s (%zu bytes): %.160s\n", language, true_number, chosen_number,
                  NameOf(hints.likely_encoding).c_str(), bytes.size(),
                  std::string(utf8.begin(), utf8.end()).c_str());
    }
  }
}

// The table of one kind of prose; nothing when the corpus lacks it.
std::optional<Table> Measure(const std::string& folder, const Kind& kind, Misses& misses) {
  Table table;
  for (const Language& language : kLanguages) {
    const std::vector<std::u16string> paragraphs =
        ReadParagraphs(folder + "/" + language.file + kind.suffix + ".txt");
    if (paragraphs.empty()) return std::nullopt;
    for (const int true_number : language.encodings) {
      for (const std::u16string& paragraph : paragraphs) {
        MeasurePiece(language.file, true_number, paragraph, table, misses);
      }
    }
  }
  return table;
}

// Prints the table; whether every pair in it meets its targets.
bool Report(const Kind& kind, const Table& table) {
  std::printf("%s\n", kind.title);
  std::printf("%-6s %-6s %7s %7s %8s %8s |", "true", "chosen", "cases", "false", "right", "wrong");
  for (const char* name : kBucketNames)
    std::printf(" %8s", name);
  std::printf("   (right hints by length in bytes)\n");
  bool met = true;
  for (const auto& [pair, counts] : table) {
    const auto [true_number, chosen_number] = pair;
    const bool same = true_number == chosen_number;
    const int all = counts.All(counts.cases);
    const double right = Percent(counts.Long(counts.right), counts.Long(counts.cases));
    const double wrong = Percent(counts.All(counts.wrong), all);
    const double right_target = RightTarget(true_number);
    const bool pair_met =
        same ? counts.All(counts.wrong) == 0 : right >= right_target && wrong <= 1.0;
    met = met && pair_met;
    std::printf("%-6s %-6d %7d %7s %7.1f%% %7.2f%% |", NameOf(EncodingOf(true_number)).c_str(),
                chosen_number, all, same ? std::to_string(counts.All(counts.wrong)).c_str() : "-",
                same ? 0.0 : right, same ? 0.0 : wrong);
    for (std::size_t b = 0; b < kBucketStarts.size(); ++b) {
      if (same || counts.cases[b] == 0) {
        std::printf(" %8s", "-");
      } else {
        std::printf(" %7.1f%%", Percent(counts.right[b], counts.cases[b]));
      }
    }
    std::printf("%s\n", pair_met ? "" : "   << misses its target");
  }
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = "build/encoding-corpus";
  Misses misses;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--misses" && i + 1 < argc) {
      misses.to_show = std::atoi(argv[++i]);
    } else {
      folder = arg;
    }
  }
  bool met = true;
  for (const Kind& kind : kKinds) {
    const std::optional<Table> table = Measure(folder, kind, misses);
    if (!table) {
      std::fprintf(stderr, "No corpus in %s: run scripts/encoding_corpus.sh first.\n",
                   folder.c_str());
      return 2;
    }
    if (&kind != kKinds) std::printf("\n");
    met = Report(kind, *table) && met;
  }
  std::printf("%s\n", met ? "Every pair meets its targets." : "Some pairs miss their targets.");
  return met ? 0 : 1;
}
