/*
 * Splits a mail entity's header into fields and reads single fields out of it. FieldsStart finds
 * the offset of the first field, and ReadEntity goes on from such an offset, collecting fields as
 * views until a blank line, after which the body begins. Values stay folded until Entity::Value
 * joins the lines of one field. ReadStructured then takes such a value apart into its main value
 * and parameters, merging RFC 2231 pieces. The fields' folded values point into the text given to
 * ReadEntity, so that text must outlive them.
 */
#include "forms/mime_fields.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "forms/charset.h"
#include "forms/mime_text.h"
#include "forms/text_shape.h"
#include "utf8.h"

namespace codec::forms::mime {
namespace {

std::size_t SkipWhiteSpace(std::u16string_view text, std::size_t at) {
  while (at < text.size() && IsSpaceOrBreak(text[at]))
    ++at;
  return at;
}

// ---- Header fields (RFC 822 / 5322)

// Field names are short; a longer run of name characters is Base64 or prose, not a header.
constexpr std::size_t kMaxFieldNameLength = 76;

// The length of the field name that starts `text` when a colon ends it, or 0.
std::size_t FieldNameLength(std::u16string_view text) {
  // One more than the longest name, so that the colon after a name of exactly 76 characters, at
  // index 76, is still seen. The limit also keeps the test short on a huge unbroken line.
  const std::size_t limit = std::min(text.size(), kMaxFieldNameLength + 1);
  for (std::size_t i = 0; i < limit; ++i) {
    // A colon in first place gives 0 too, so an empty name counts as no field.
    if (text[i] == u':') return i;
    if (text[i] <= u' ' || text[i] >= 0x7F) return 0;
  }
  return 0;
}

// ---- Parameters (RFC 2045 5.1, RFC 2231)

// A field with more parameters than this is not mail software's; the rest are not read.
constexpr std::size_t kMaxParameters = 64;

// "; name=value" pairs, values as tokens or quoted strings, white space allowed around ";" and
// "=". A pair without "=" is skipped.
std::vector<Parameter> ReadParameterList(std::u16string_view field) {
  std::vector<Parameter> parameters;
  std::size_t i = field.find(u';');
  // Each pass starts with `i` on the delimiter to step over; without any ";" `i` is npos and
  // nothing is read. The cap also bounds ReadStructured, which may go through the whole list once
  // for each parameter.
  while (i < field.size() && parameters.size() < kMaxParameters) {
    const std::size_t name_start = i = SkipWhiteSpace(field, i + 1);
    while (i < field.size() && field[i] != u'=' && field[i] != u';')
      ++i;
    const std::u16string_view name = TrimSpace(field.substr(name_start, i - name_start));
    if (i == field.size() || field[i] == u';' || name.empty()) continue;
    i = SkipWhiteSpace(field, i + 1);
    std::u16string value;
    if (i < field.size() && field[i] == u'"') {
      for (++i; i < field.size() && field[i] != u'"'; ++i) {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value.
        if (field[i] == u'\\' && i + 1 < field.size()) ++i;
        value += field[i];
      }
      i = field.find(u';', i);  // what follows the closing quote is no part of the value
    } else {
      // The last parameter has no ";" after it, and min turns npos into the field's end.
      const std::size_t end = std::min(field.size(), field.find(u';', i));
      value = TrimSpace(field.substr(i, end - i));
      i = end;
    }
    parameters.push_back({Narrow(name, true), std::move(value)});
  }
  return parameters;
}

// Appends the bytes that `text` stands for: "%E6" gives the one byte 14 << 4 | 6 = 0xE6. A "%"
// without two hex digits after it is kept as a plain character.
void AppendPercentDecoded(std::u16string_view text, Bytes& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int high =
        text[i] == u'%' && i + 2 < text.size() ? HexValue(text[i + 1]).value_or(-1) : -1;
    const int low = high >= 0 ? HexValue(text[i + 2]).value_or(-1) : -1;
    if (low >= 0) {
      out.push_back(static_cast<std::uint8_t>(high << 4 | low));
      i += 2;
    } else {
      const Bytes utf8 = TextToUtf8(text.substr(i, 1));
      out.insert(out.end(), utf8.begin(), utf8.end());
    }
  }
}

// One piece of an RFC 2231 value: "name*" (index 0, encoded), "name*N" or "name*N*".
struct Piece {
  unsigned index = 0;
  bool encoded = false;
  const std::u16string* value = nullptr;
};

// The piece of the value of `name` that `parameter` is, if it is one.
std::optional<Piece> PieceOf(const Parameter& parameter, std::string_view name) {
  const std::string_view full = parameter.name;
  if (!full.starts_with(name) || full.size() == name.size() || full[name.size()] != '*') {
    return std::nullopt;
  }
  std::string_view rest = full.substr(name.size() + 1);
  // `encoded` is settled before the final star is removed: "name*" leaves an empty rest and
  // "name*0*" leaves "0*", both encoded, while "name*1" leaves "1", which is not. The piece points
  // at the parameter's value, so the list must outlive it.
  Piece piece{0, rest.ends_with('*') || rest.empty(), &parameter.value};
  if (rest.ends_with('*')) rest.remove_suffix(1);
  // At most three digits and no leading zero, so the index stays within 999 and "name*01" is no
  // piece.
  if (rest.size() > 3 || (rest.size() > 1 && rest.front() == '0')) return std::nullopt;
  for (const char digit : rest) {
    if (digit < '0' || digit > '9') return std::nullopt;
    piece.index = piece.index * 10 + static_cast<unsigned>(digit - '0');
  }
  return piece;
}

// The value of `name` from its RFC 2231 pieces: in order of their index, the encoded ones
// percent-decoded, read in the charset that the first names ("utf-8'zh-cn'%E6%8A%A5...").
std::optional<std::u16string> JoinPieces(const std::vector<Parameter>& parameters,
                                         std::string_view name) {
  std::vector<Piece> pieces;
  for (const Parameter& parameter : parameters) {
    if (const auto piece = PieceOf(parameter, name)) pieces.push_back(*piece);
  }
  if (pieces.empty()) return std::nullopt;
  // Pieces may be written in any order; those with the same index keep the order of the field.
  // Gaps in the numbering are not checked.
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return a.index < b.index; });
  std::string charset;
  Bytes bytes;
  for (const Piece& piece : pieces) {
    std::u16string_view value = *piece.value;
    if (piece.encoded && &piece == &pieces.front()) {
      const std::size_t quote = value.find(u'\'');
      const std::size_t second = quote == value.npos ? value.npos : value.find(u'\'', quote + 1);
      // Without both quotes the value names no charset and is kept whole.
      if (second != value.npos) {
        charset = Narrow(value.substr(0, quote), false);
        value.remove_prefix(second + 1);
      }
    }
    if (piece.encoded) {
      AppendPercentDecoded(value, bytes);
    } else {
      const Bytes utf8 = TextToUtf8(value);
      bytes.insert(bytes.end(), utf8.begin(), utf8.end());
    }
  }
  // Decoded only once all pieces are joined, since a character's bytes may be split between two of
  // them. When the charset yields no text, the bytes are read as UTF-8.
  if (auto text = CharsetToText(bytes, charset.empty() ? "utf-8" : charset)) return text;
  return Utf8ToText(bytes);
}

}  // namespace

// The first field of that name counts. Unfolding drops only the line breaks: a continuation line
// keeps its leading white space, which separates the words.
std::optional<std::u16string> Entity::Value(std::string_view name) const {
  const auto field = std::find_if(fields.begin(), fields.end(),
                                  [&](const Field& f) { return EqualsNoCase(f.name, name); });
  if (field == fields.end()) return std::nullopt;
  std::u16string value;
  for (std::size_t at = 0; at < field->folded.size();) {
    const Line line = LineAt(field->folded, at);
    value += line.text;
    at = line.next;
  }
  return std::u16string(TrimSpace(value));
}

std::optional<Entity> ReadEntity(std::u16string_view text, std::size_t from, bool need_blank_line) {
  Entity entity;
  for (std::size_t at = from; at < text.size();) {
    const Line line = LineAt(text, at);
    if (line.text.empty()) {
      entity.body = text.substr(line.next);
      return entity;
    }
    if (IsSpaceOrTab(line.text.front())) {
      if (entity.fields.empty()) return std::nullopt;
      std::u16string_view& folded = entity.fields.back().folded;
      // Stretches the last field's view to the end of this line, line breaks between included.
      // This works because both views lie in `text`, even when nothing followed the field's colon.
      folded = text.substr(folded.data() - text.data(),
                           line.text.data() + line.text.size() - folded.data());
    } else {
      const std::size_t name = FieldNameLength(line.text);
      if (name == 0) return std::nullopt;
      entity.fields.push_back({line.text.substr(0, name), line.text.substr(name + 1)});
    }
    at = line.next;
  }
  // The text ended within the header, so there is no body; the caller says whether that is
  // acceptable.
  if (need_blank_line) return std::nullopt;
  return entity;
}

std::optional<std::size_t> FieldsStart(std::u16string_view text) {
  std::size_t at = SkipWhiteSpace(text, 0);
  // A mailbox file's separator line, "From " without a colon, would fail the field name test
  // below, so it is stepped over.
  if (text.substr(at).starts_with(u"From ")) {
    const std::size_t lf = text.find(u'\n', at);
    at = lf == text.npos ? text.size() : lf + 1;
  }
  if (FieldNameLength(text.substr(at)) == 0) return std::nullopt;
  return at;
}

StructuredField ReadStructured(std::u16string_view field) {
  StructuredField structured;
  structured.value = Narrow(TrimSpace(field.substr(0, field.find(u';'))), true);
  std::vector<Parameter> parameters = ReadParameterList(field);
  for (const Parameter& parameter : parameters) {
    const std::string_view name =
        std::string_view(parameter.name).substr(0, parameter.name.find('*'));
    // A name already stored is passed over, so the first of plain duplicates wins and the
    // remaining pieces of a joined value are not joined again.
    if (structured.Find(name) != nullptr) continue;
    // Pieces are tried first even when `parameter` is the plain form, so "filename*=" wins over
    // "filename=" whichever comes first.
    if (std::optional<std::u16string> joined = JoinPieces(parameters, name)) {
      structured.parameters.push_back({std::string(name), std::move(*joined)});
    } else if (name.size() == parameter.name.size()) {
      structured.parameters.push_back(parameter);
    }
  }
  return structured;
}

}  // namespace codec::forms::mime
