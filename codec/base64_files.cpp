#include "base64_files.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base64.h"
#include "base64_stream.h"
#include "utf8.h"

namespace codec {
namespace {

// Bytes encoded per call of the stream encoder: whole lines, and few enough that the copy the
// stream takes stays in the cache.
constexpr std::size_t kEncodeChunkBytes = 256 * kBytesPerLine;
// The unit the caches move memory in, on the processors the program runs on.
constexpr std::size_t kCacheLine = 64;
// Characters decoded per call of the stream decoder, for the same reason.
constexpr std::size_t kDecodeChunkBytes = 64 * 1024;
// How far back from a chunk's end a line break is looked for: a few lines of the usual length.
constexpr std::size_t kLookBack = 4 * kLineLength;
static_assert(kLookBack + 3 <= Base64BytesDecoder::kMostHeld);

constexpr std::string_view kPemBegin = "-----BEGIN ";
// "-----BEGIN " less one byte: the most of a boundary that one piece can end with.
constexpr std::size_t kSeam = kPemBegin.size() - 1;
// Enough of a text's start, after its white space, to hold an opening quote and "data:".
constexpr std::size_t kDataUriHead = 16;

std::string_view AsChars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool HoldsBackslashOrPemBegin(std::span<const std::uint8_t> bytes) {
  const std::string_view chars = AsChars(bytes);
  return chars.find('\\') != chars.npos || chars.find(kPemBegin) != chars.npos;
}

// Whether the bytes hold a backslash or "-----BEGIN ", the marks of an escape and of a PEM block.
// Each block is first tested without a branch per byte, in a loop of fixed length that the
// compiler vectorises; only a block with a backslash or two hyphens in a row is looked at closely.
// A lone hyphen is not enough: URL-safe Base64 has one every 64 characters or so.
bool HoldsMarks(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kBlock = 64;
  const std::uint8_t* const p = bytes.data();
  std::size_t i = 0;
  for (; i + kBlock < bytes.size(); i += kBlock) {
    std::uint8_t hit = 0;
    for (std::size_t j = i; j < i + kBlock; ++j) {
      hit |= static_cast<std::uint8_t>((p[j] == '\\') | ((p[j] == '-') & (p[j + 1] == '-')));
    }
    // A boundary that starts in this block may run on into the next.
    if (hit != 0 &&
        HoldsBackslashOrPemBegin(bytes.subspan(i, std::min(bytes.size() - i, kBlock + kSeam)))) {
      return true;
    }
  }
  return HoldsBackslashOrPemBegin(bytes.subspan(i));
}

bool IsWhiteSpace(std::uint8_t byte) {
  return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// Whether a data URI may start the text that `start` starts. Only the few bytes after the white
// space matter, so only they are read as UTF-16, by the same test the text entry points make.
bool MayStartWithDataUri(std::span<const std::uint8_t> start) {
  const auto text = std::find_if_not(start.begin(), start.end(), IsWhiteSpace);
  const std::size_t at = static_cast<std::size_t>(text - start.begin());
  const std::u16string head =
      Utf8ToText(start.subspan(at, std::min(start.size() - at, kDataUriHead)));
  return MayHoldWrappers(head, true);
}

// Whether a first piece ends before it can tell whether a data URI starts the text: it needs some
// bytes beyond its white space and quotes.
bool TooShortToTell(std::span<const std::uint8_t> first_piece) {
  const std::size_t start = AsChars(first_piece).find_first_not_of(" \t\r\n\"'`");
  return start == std::string_view::npos || first_piece.size() - start < kSeam;
}

// Where to cut the characters from `begin` to `end`: just past the last line feed among the last
// few lines, so that the next call starts a line as the decoder's bulk path expects, or at `end`
// when the lines are too long for that to matter.
std::size_t CutAfterLineFeed(std::span<const std::uint8_t> characters, std::size_t begin,
                             std::size_t end) {
  const std::size_t from = end - std::min(end - begin, kLookBack);
  const auto first =
      std::make_reverse_iterator(characters.begin() + static_cast<std::ptrdiff_t>(end));
  const auto last =
      std::make_reverse_iterator(characters.begin() + static_cast<std::ptrdiff_t>(from));
  const auto line_feed = std::find(first, last, std::uint8_t{'\n'});
  return line_feed == last ? end : static_cast<std::size_t>(line_feed.base() - characters.begin());
}

// Asks for the cache lines of the next `length` bytes of `output`, which it has room for, so that
// they come for writing all at once. A writer's buffer was last read by the writing thread and is
// long out of this core's caches: without this, each of the kernel's stores waits for its line,
// and the encoding runs at a fraction of its pace.
void FetchForWriting(const ByteStream& output, std::size_t length) {
  if (length == 0) return;
  const std::uint8_t* const end = output.Content().data() + output.Size();
  for (std::size_t i = 0; i < length; i += kCacheLine) {
    __builtin_prefetch(end + i, 1);
  }
}

}  // namespace

void Base64FileEncoder::Add(std::span<const std::uint8_t> bytes, ByteStream& output) {
  output.Reserve(output.Size() + EncodedLength(waiting_.size() + bytes.size(), format_.lines));
  if (!waiting_.empty()) {
    const std::size_t take = std::min(bytes.size(), kBytesPerLine - waiting_.size());
    waiting_.insert(waiting_.end(), bytes.begin(),
                    bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (waiting_.size() < kBytesPerLine) return;
    Encode(waiting_, output);
    waiting_.clear();
  }
  const std::size_t whole = bytes.size() / kBytesPerLine * kBytesPerLine;
  for (std::size_t i = 0; i < whole; i += kEncodeChunkBytes) {
    const std::span<const std::uint8_t> chunk =
        bytes.subspan(i, std::min(kEncodeChunkBytes, whole - i));
    FetchForWriting(output, EncodedLength(chunk.size(), format_.lines));
    Encode(chunk, output);
  }
  waiting_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(whole), bytes.end());
}

void Base64FileEncoder::Finish(ByteStream& output) {
  Encode(waiting_, output);
  waiting_.clear();
}

std::span<const std::uint8_t> Base64FileEncoder::Add(std::span<const std::uint8_t> bytes) {
  output_.Clear();
  Add(bytes, output_);
  return output_.Content();
}

std::span<const std::uint8_t> Base64FileEncoder::Finish() {
  output_.Clear();
  Finish(output_);
  return output_.Content();
}

void Base64FileEncoder::Encode(std::span<const std::uint8_t> bytes, ByteStream& output) {
  input_.Clear();
  input_.Append(bytes);
  EncodeBase64Stream(input_, output, format_);
}

void Base64BytesDecoder::Add(std::span<const std::uint8_t> characters, ByteStream& output) {
  std::size_t i = 0;
  for (;;) {
    const std::size_t end = std::min(characters.size(), i + kDecodeChunkBytes);
    const std::size_t cut = CutAfterLineFeed(characters, i, end);
    Decode(characters.subspan(i, cut - i), false, output);
    i = cut;
    if (end == characters.size()) break;
  }
  line_start_.assign(characters.begin() + static_cast<std::ptrdiff_t>(i), characters.end());
}

void Base64BytesDecoder::Finish(ByteStream& output) {
  Decode({}, true, output);
}

void Base64BytesDecoder::Decode(std::span<const std::uint8_t> characters, bool last,
                                ByteStream& output) {
  input_.Clear();
  input_.Append(partial_group_);
  input_.Append(line_start_);
  input_.Append(characters);
  line_start_.clear();
  DecodeBase64Stream(input_, output, alphabet_, last ? nullptr : &partial_group_);
}

bool Base64FileDecoder::Add(std::span<const std::uint8_t> characters, ByteStream& output) {
  if (MayHoldWrappers(characters)) return false;
  at_start_ = false;
  const std::size_t tail = std::min(characters.size(), kSeam);
  seam_.insert(seam_.end(), characters.end() - static_cast<std::ptrdiff_t>(tail), characters.end());
  seam_.erase(seam_.begin(),
              seam_.end() - static_cast<std::ptrdiff_t>(std::min(seam_.size(), kSeam)));
  output.Reserve(output.Size() +
                 DecodedLengthBound(characters.size() + Base64BytesDecoder::kMostHeld));
  decoder_.Add(characters, output);
  return true;
}

void Base64FileDecoder::Finish(ByteStream& output) {
  decoder_.Finish(output);
}

bool Base64FileDecoder::Add(std::span<const std::uint8_t> characters) {
  output_.Clear();
  return Add(characters, output_);
}

void Base64FileDecoder::Finish() {
  output_.Clear();
  Finish(output_);
}

bool Base64FileDecoder::MayHoldWrappers(std::span<const std::uint8_t> characters) const {
  if (at_start_ && (TooShortToTell(characters) || MayStartWithDataUri(characters))) return true;
  // A boundary cut by the pieces' edges: the last bytes before this piece and its first.
  std::array<std::uint8_t, 2 * kSeam> joint;
  const auto joint_end = std::copy_n(characters.begin(), std::min(characters.size(), kSeam),
                                     std::copy(seam_.begin(), seam_.end(), joint.begin()));
  return HoldsMarks(characters) ||
         AsChars({joint.begin(), joint_end}).find(kPemBegin) != std::string_view::npos;
}

Bytes DecodeBase64FileBytes(std::span<const std::uint8_t> text, Base64Format::Alphabet alphabet,
                            Base64Wrappers* wrappers) {
  if (HoldsMarks(text) || MayStartWithDataUri(text)) {
    return DecodeBase64Bytes(Utf8ToText(text), alphabet, wrappers);
  }
  if (wrappers != nullptr) *wrappers = {};
  ByteStream output;
  output.Reserve(DecodedLengthBound(text.size()));
  Base64BytesDecoder decoder(alphabet);
  decoder.Add(text, output);
  decoder.Finish(output);
  return std::move(output).TakeContent();
}

}  // namespace codec
