#include "base64_wrappers.h"

#include <algorithm>
#include <optional>

#include "forms/data_uri.h"
#include "forms/percent.h"
#include "forms/text_shape.h"
#include "unit_marks.h"

namespace codec {
namespace {

constexpr std::u16string_view kPemBegin = u"-----BEGIN ";
constexpr std::u16string_view kPemEnd = u"-----END ";
constexpr std::u16string_view kPemDashes = u"-----";

struct Marks {
  bool backslash = false;
  bool pem_begin = false;
  // A colon, which every data URI has and Base64 text never has.
  bool colon = false;
  // A character that the pasted forms have and Base64 text never has: the dots of a JWT, the
  // "%" of percent-encoding, the "?" of a mail's encoded-word (a mail's headers have colons).
  bool form = false;
};

// Whether the text holds a backslash, a PEM boundary, a colon or a form's mark. The text is read
// quickly for any of the characters (unit_marks.h); only a block from each one found is looked at
// closely, so Base64 text without them costs one quick read.
Marks FindMarks(std::u16string_view text) {
  constexpr std::size_t kBlock = 64;
  Marks marks;
  const auto look_closely = [&](std::size_t from, std::size_t end) {
    for (std::size_t j = from; j < end; ++j) {
      if (text[j] == u'\\') marks.backslash = true;
      if (text[j] == u':') marks.colon = true;
      if (text[j] == u'.' || text[j] == u'%' || text[j] == u'?') marks.form = true;
      if (text[j] == u'-' && text.substr(j).starts_with(kPemBegin)) marks.pem_begin = true;
    }
  };
  static constexpr UnitMarks kMarks(u"\\-:.%?");
  for (std::size_t i = kMarks.Find(text); i < text.size();) {
    const std::size_t end = std::min(text.size(), i + kBlock);
    look_closely(i, end);
    if (marks.backslash && marks.pem_begin && marks.colon && marks.form) return marks;
    i = end + kMarks.Find(text.substr(end));
  }
  return marks;
}

bool IsWhiteSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The escapes that stand for one character, by the letter after the backslash.
constexpr std::pair<char16_t, char16_t> kSingleEscapes[] = {
    {u'n', u'\n'}, {u'r', u'\r'}, {u't', u'\t'},  {u'b', u'\b'}, {u'f', u'\f'},
    {u'v', u'\v'}, {u'/', u'/'},  {u'\\', u'\\'}, {u'"', u'"'},  {u'\'', u'\''},
};

// The character that the escape at the start of `escape` (a backslash and what follows) stands
// for, and how many units it takes; nothing when the backslash starts no escape.
std::optional<std::pair<char16_t, std::size_t>> ReadEscape(std::u16string_view escape) {
  if (escape.size() < 2) return std::nullopt;
  for (const auto& [letter, character] : kSingleEscapes) {
    if (escape[1] == letter) return std::pair{character, std::size_t{2}};
  }
  if (escape[1] != u'u' || escape.size() < 6) return std::nullopt;
  char16_t unit = 0;
  for (const char16_t digit : escape.substr(2, 4)) {
    const std::optional<int> value = forms::HexValue(digit);
    if (!value) return std::nullopt;
    unit = static_cast<char16_t>(unit << 4 | *value);
  }
  return std::pair{unit, std::size_t{6}};
}

// `text` with its escapes read into `out`; returns whether there was any.
bool ReadEscapes(std::u16string_view text, std::u16string& out) {
  out.clear();
  out.reserve(text.size());
  bool any = false;
  std::size_t i = 0;
  for (std::size_t backslash; (backslash = text.find(u'\\', i)) != text.npos;) {
    out.append(text.substr(i, backslash - i));
    if (const auto escape = ReadEscape(text.substr(backslash))) {
      out += escape->first;
      i = backslash + escape->second;
      any = true;
    } else {
      out += u'\\';
      i = backslash + 1;
    }
  }
  out.append(text.substr(i));
  return any;
}

std::string Ascii(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

std::size_t LineEnd(std::u16string_view text, std::size_t from) {
  return std::min(text.size(), text.find_first_of(u"\r\n", from));
}

// Past the line break at `at`, if there is one.
std::size_t PastLineBreak(std::u16string_view text, std::size_t at) {
  if (at < text.size() && text[at] == u'\r') ++at;
  if (at < text.size() && text[at] == u'\n') ++at;
  return at;
}

bool IsBlank(std::u16string_view line) {
  return std::all_of(line.begin(), line.end(), IsWhiteSpace);
}

// A block's contents without the header lines of the old form ("Proc-Type: 4,ENCRYPTED",
// "DEK-Info: …", continued by lines that start with white space), which end at a blank line.
// Base64 lines never hold a colon.
std::u16string_view SkipPemHeaders(std::u16string_view contents) {
  std::size_t i = 0;
  while (i < contents.size() && IsWhiteSpace(contents[i]))
    ++i;
  if (contents.substr(i, LineEnd(contents, i) - i).find(u':') == contents.npos) return contents;
  while (i < contents.size()) {
    const std::size_t end = LineEnd(contents, i);
    const std::u16string_view line = contents.substr(i, end - i);
    const bool header = line.find(u':') != line.npos || IsWhiteSpace(line.empty() ? u'x' : line[0]);
    if (IsBlank(line)) return contents.substr(PastLineBreak(contents, end));
    if (!header) break;  // no blank line after the headers: the data starts here
    i = PastLineBreak(contents, end);
  }
  return contents.substr(i);
}

// The label of a boundary line whose text after "-----BEGIN " is `rest`, or nothing when it is
// not one: printable ASCII up to the closing dashes, on the same line.
std::optional<std::u16string_view> PemLabel(std::u16string_view rest) {
  const std::u16string_view line = rest.substr(0, LineEnd(rest, 0));
  const std::size_t dashes = line.find(kPemDashes);
  if (dashes == line.npos) return std::nullopt;
  const std::u16string_view label = line.substr(0, dashes);
  if (!std::all_of(label.begin(), label.end(), [](char16_t c) { return c >= u' ' && c < 0x7F; })) {
    return std::nullopt;
  }
  return label;
}

// Appends the contents of the PEM blocks in `text` to `out` and adds their labels; returns whether
// there was any block. A block with no end line runs to the end of the text.
bool ReadPemBlocks(std::u16string_view text, std::u16string& out,
                   std::vector<std::string>& labels) {
  bool any = false;
  std::size_t i = 0;
  for (std::size_t begin; (begin = text.find(kPemBegin, i)) != text.npos;) {
    const std::size_t label_start = begin + kPemBegin.size();
    const std::optional<std::u16string_view> label = PemLabel(text.substr(label_start));
    if (!label) {
      i = label_start;
      continue;
    }
    const std::size_t contents_start = LineEnd(text, label_start);
    const std::size_t end = std::min(text.size(), text.find(kPemEnd, contents_start));
    out.append(SkipPemHeaders(text.substr(contents_start, end - contents_start)));
    out += u'\n';
    const std::string name = Ascii(*label);
    if (std::find(labels.begin(), labels.end(), name) == labels.end()) labels.push_back(name);
    any = true;
    i = LineEnd(text, end);
  }
  return any;
}

}  // namespace

std::string Base64Wrappers::ContentType() const {
  if (!media_type.empty()) return media_type;
  if (pem_labels.size() != 1) return {};
  // The labels of RFC 7468, by the media types their DER contents have.
  static constexpr std::pair<std::string_view, std::string_view> kPemTypes[] = {
      {"CERTIFICATE", "application/pkix-cert"},
      {"X509 CRL", "application/pkix-crl"},
      {"CERTIFICATE REQUEST", "application/pkcs10"},
      {"NEW CERTIFICATE REQUEST", "application/pkcs10"},
      {"PKCS7", "application/pkcs7-mime"},
      {"CMS", "application/pkcs7-mime"},
      {"PRIVATE KEY", "application/pkcs8"},
      {"ENCRYPTED PRIVATE KEY", "application/pkcs8-encrypted"},
  };
  for (const auto& [label, type] : kPemTypes) {
    if (pem_labels.front() == label) return std::string(type);
  }
  return {};
}

namespace {

// A JSON document starts the text with a bracket.
bool StartsJson(std::u16string_view text) {
  const std::size_t start = text.find_first_not_of(u" \t\r\n");
  return start != text.npos && (text[start] == u'{' || text[start] == u'[');
}

}  // namespace

bool MayHoldWrappers(std::u16string_view text, bool at_start) {
  const Marks marks = FindMarks(text);
  if (marks.backslash || marks.pem_begin || marks.colon || marks.form) return true;
  return at_start && StartsJson(text);
}

WrapperLookInPieces::WrapperLookInPieces(std::u16string_view text)
    : text_(text), json_(StartsJson(text)) {}

bool WrapperLookInPieces::MayHold(std::size_t begin, std::size_t end) const {
  if (json_) return true;
  // Each piece is looked at with the units before it that a PEM boundary across the cut would
  // start in; every other mark is one unit, which one piece or the other holds.
  const std::size_t from = begin - std::min(begin, kPemBegin.size() - 1);
  return MayHoldWrappers(text_.substr(from, end - from), false);
}

std::u16string_view UnwrapBase64(std::u16string_view text, std::u16string& storage,
                                 Base64Wrappers* found) {
  Base64Wrappers wrappers;
  const Marks marks = FindMarks(text);
  if (marks.backslash && ReadEscapes(text, storage)) {
    wrappers.escapes = true;
    text = storage;
  }
  if (const std::optional<forms::DataUri> uri =
          marks.colon ? forms::FindDataUri(text) : std::nullopt) {
    wrappers.data_uri = true;
    wrappers.data_uris = uri->count;
    wrappers.media_type = uri->media_type;
    wrappers.charset = uri->charset;
    text = uri->payload;
    if (std::optional<std::u16string> decoded = forms::PercentDecodedBase64(text)) {
      wrappers.percent = true;
      storage = std::move(*decoded);
      text = storage;
    }
  } else if (marks.pem_begin) {
    std::u16string contents;
    if (ReadPemBlocks(text, contents, wrappers.pem_labels)) {
      storage = std::move(contents);
      text = storage;
    }
  }
  if (found != nullptr) *found = std::move(wrappers);
  return text;
}

}  // namespace codec
