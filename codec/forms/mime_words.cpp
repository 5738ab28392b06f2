#include "forms/mime_words.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "forms/charset.h"
#include "forms/mime.h"
#include "forms/mime_text.h"
#include "forms/mime_transfer.h"
#include "forms/text_shape.h"

namespace codec::forms {
namespace mime {
namespace {

// "=?charset[*language]?B|Q?encoded-text?=": the charset's name cannot be longer than this.
constexpr std::size_t kMaxCharsetLength = 64;
// How many charsets a decoding lists; more are not worth a longer note.
constexpr std::size_t kMaxListedCharsets = 8;

struct EncodedWord {
  std::size_t end = 0;  // just past "?="
  std::u16string_view charset;
  char16_t encoding = 0;  // 'b' or 'q'
  std::u16string_view encoded;
};

// Printable ASCII but "?": the characters of a charset's name and of encoded text.
bool IsWordCharacter(char16_t c) {
  return c > u' ' && c < 0x7F && c != u'?';
}

// The encoded-word at `at`, where "=?" stands, when its syntax is whole.
std::optional<EncodedWord> WordAt(std::u16string_view text, std::size_t at) {
  std::size_t i = at + 2;
  const std::size_t charset_start = i;
  while (i < text.size() && IsWordCharacter(text[i]) && i - charset_start <= kMaxCharsetLength)
    ++i;
  if (i + 2 >= text.size() || text[i] != u'?' || text[i + 2] != u'?') return std::nullopt;
  EncodedWord word;
  const std::u16string_view charset = text.substr(charset_start, i - charset_start);
  word.charset = charset.substr(0, charset.find(u'*'));  // RFC 2231 adds "*language"
  word.encoding = AsciiLower(text[i + 1]);
  if (word.charset.empty() || (word.encoding != u'b' && word.encoding != u'q')) return std::nullopt;
  i += 3;
  const std::size_t encoded_start = i;
  while (i < text.size() && IsWordCharacter(text[i]))
    ++i;
  if (i == encoded_start || !text.substr(i).starts_with(u"?=")) return std::nullopt;
  word.encoded = text.substr(encoded_start, i - encoded_start);
  word.end = i + 2;
  return word;
}

// RFC 2047 4.2: "_" is a space and "=XX" a byte; any other "=" breaks the word.
bool ReadQ(std::u16string_view encoded, Bytes& out) {
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != u'=') {
      out.push_back(static_cast<std::uint8_t>(encoded[i] == u'_' ? u' ' : encoded[i]));
      continue;
    }
    const int high = i + 2 < encoded.size() ? HexValue(encoded[i + 1]).value_or(-1) : -1;
    const int low = high >= 0 ? HexValue(encoded[i + 2]).value_or(-1) : -1;
    if (low < 0) return false;
    out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    i += 2;
  }
  return true;
}

bool ReadWordBytes(const EncodedWord& word, Bytes& out) {
  if (word.encoding == u'q') return ReadQ(word.encoded, out);
  return ReadStrictBase64(word.encoded, Base64Layout::Word, &out).has_value();
}

// The white space between two encoded-words that RFC 2047 6.2 drops: spaces and tabs, and line
// breaks that fold, that is, each followed by a space or a tab. None at all counts too.
bool IsFoldingWhiteSpace(std::u16string_view gap) {
  for (std::size_t i = 0; i < gap.size(); ++i) {
    if (IsSpaceOrTab(gap[i])) continue;
    if (gap.substr(i).starts_with(u"\r\n")) ++i;
    if (gap[i] != u'\n' || i + 1 == gap.size() || !IsSpaceOrTab(gap[i + 1])) return false;
  }
  return true;
}

// The charsets of a text's words, each opened once. A text holds few; more than this many are
// opened again as they come.
class CharsetReaders {
 public:
  // The reader for `charset`; nullptr when ICU does not know it.
  CharsetReader* Find(std::u16string_view charset) {
    auto entry = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry& e) { return SameNoCase(e.first, charset); });
    if (entry == entries_.end()) {
      if (entries_.size() == kMaxOpen) entries_.erase(entries_.begin());
      entries_.emplace_back(charset, CharsetReader::Open(Narrow(charset, false)));
      entry = entries_.end() - 1;
    }
    return entry->second ? &*entry->second : nullptr;
  }

 private:
  static constexpr std::size_t kMaxOpen = 8;
  using Entry = std::pair<std::u16string_view, std::optional<CharsetReader>>;
  std::vector<Entry> entries_;
};

struct DecodedWords {
  // The whole text with its words decoded; empty when there is none.
  std::u16string text;
  // The words' bytes in their charsets, in order.
  Bytes bytes;
  std::size_t count = 0;
  // Each charset once (letters in either case counting as one), as first written.
  std::vector<std::u16string_view> charsets;
};

// The text with its encoded-words decoded. A run of adjacent words in one charset is converted
// as one, since a sender may cut a multi-byte character between two words. A word whose charset
// ICU does not know, or whose encoded text breaks its encoding, stays as it is.
DecodedWords DecodeWords(std::u16string_view text) {
  DecodedWords out;
  std::size_t copied = 0;  // where the text not yet in out.text starts
  CharsetReaders readers;
  std::u16string_view run_charset;
  std::size_t run_start = 0;  // where the run's bytes start in out.bytes
  const auto close_run = [&](std::size_t run_end) {
    if (run_charset.empty()) return;
    const std::span<const std::uint8_t> bytes(out.bytes.data() + run_start, run_end - run_start);
    out.text += readers.Find(run_charset)->ToText(bytes);
    run_charset = {};
  };
  for (std::size_t at = text.find(u"=?"); at != text.npos; at = text.find(u"=?", at)) {
    const std::optional<EncodedWord> word = WordAt(text, at);
    if (!word) {
      ++at;
      continue;
    }
    const std::size_t word_start = out.bytes.size();
    if (readers.Find(word->charset) == nullptr || !ReadWordBytes(*word, out.bytes)) {
      out.bytes.resize(word_start);
      at = word->end;
      continue;
    }
    const std::u16string_view gap = text.substr(copied, at - copied);
    const bool joined = !run_charset.empty() && IsFoldingWhiteSpace(gap);
    if (!joined || !SameNoCase(run_charset, word->charset)) {
      close_run(word_start);
      run_start = word_start;
    }
    if (!joined) out.text += gap;
    run_charset = word->charset;
    ++out.count;
    const bool listed = std::any_of(out.charsets.begin(), out.charsets.end(), [&](auto charset) {
      return SameNoCase(charset, word->charset);
    });
    if (!listed && out.charsets.size() < kMaxListedCharsets) out.charsets.push_back(word->charset);
    copied = at = word->end;
  }
  if (out.count == 0) return out;  // no copy of a long text without words
  close_run(out.bytes.size());
  out.text += text.substr(copied);
  return out;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::u16string WithWordsDecoded(std::u16string_view text) {
  DecodedWords words = DecodeWords(text);
  return words.count == 0 ? std::u16string(text) : std::move(words.text);
}

}  // namespace mime

std::optional<PastedForm> ReadEncodedWords(std::u16string_view text) {
  mime::DecodedWords words = mime::DecodeWords(text);
  if (words.count == 0) return std::nullopt;
  PastedForm form;
  form.kind = PastedForm::Kind::EncodedWords;
  form.text = std::move(words.text);
  form.bytes = std::move(words.bytes);
  if (words.charsets.size() == 1) form.charset = mime::Narrow(words.charsets.front(), false);
  std::string listed;
  for (const std::u16string_view charset : words.charsets) {
    if (!listed.empty()) listed += "、";
    listed += mime::Upper(mime::Narrow(charset, false));
  }
  form.notes.push_back("已解码 " + std::to_string(words.count) + " 个 MIME 编码字（" + listed +
                       "）");
  return form;
}

}  // namespace codec::forms
