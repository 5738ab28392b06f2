#include "json.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace codec::forms {
namespace {

bool IsJsonWhiteSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

int HexValue(char16_t c) {
  if (IsDigit(c)) return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// The escapes that stand for one character, by the letter after the backslash.
constexpr std::pair<char16_t, char16_t> kSingleEscapes[] = {
    {u'"', u'"'},  {u'\\', u'\\'}, {u'/', u'/'},  {u'b', u'\b'},
    {u'f', u'\f'}, {u'n', u'\n'},  {u'r', u'\r'}, {u't', u'\t'},
};

using Scalar = JsonHandler::Scalar;

// Reads the grammar of RFC 8259 and nothing more: no comments, no single quotes, no trailing
// commas, no leading zeros, no raw control characters in strings. Every function returns false
// as soon as the text stops being JSON, and each reads every unit once, so the time is linear.
class JsonReader {
 public:
  JsonReader(std::u16string_view text, JsonHandler& handler) : text_(text), handler_(handler) {}

  bool ReadWhole() {
    SkipWhiteSpace();
    if (!ReadValue(0)) return false;
    SkipWhiteSpace();
    return at_ == text_.size();
  }

 private:
  bool ReadValue(std::size_t depth) {
    if (at_ == text_.size()) return false;
    switch (text_[at_]) {
      case u'{':
        return ReadObject(depth + 1);
      case u'[':
        return ReadArray(depth + 1);
      case u'"': {
        std::u16string_view text;
        if (!ReadString(text)) return false;
        handler_.Value(Scalar::String, text);
        return true;
      }
      case u't':
        return ReadWord(u"true", Scalar::True);
      case u'f':
        return ReadWord(u"false", Scalar::False);
      case u'n':
        return ReadWord(u"null", Scalar::Null);
      default:
        return ReadNumber();
    }
  }

  bool ReadObject(std::size_t depth) {
    if (depth > kJsonDepthLimit) return false;
    ++at_;  // {
    handler_.Open(true);
    SkipWhiteSpace();
    if (!Take(u'}')) {
      do {
        SkipWhiteSpace();
        std::u16string_view key;
        if (at_ == text_.size() || text_[at_] != u'"' || !ReadString(key)) return false;
        handler_.Key(key);
        SkipWhiteSpace();
        if (!Take(u':')) return false;
        SkipWhiteSpace();
        if (!ReadValue(depth)) return false;
        SkipWhiteSpace();
      } while (Take(u','));
      if (!Take(u'}')) return false;
    }
    handler_.Close();
    return true;
  }

  bool ReadArray(std::size_t depth) {
    if (depth > kJsonDepthLimit) return false;
    ++at_;  // [
    handler_.Open(false);
    SkipWhiteSpace();
    if (!Take(u']')) {
      do {
        SkipWhiteSpace();
        if (!ReadValue(depth)) return false;
        SkipWhiteSpace();
      } while (Take(u','));
      if (!Take(u']')) return false;
    }
    handler_.Close();
    return true;
  }

  // A string without escapes is a view into the text itself; one with escapes is read into
  // `unescaped_`, which the next string reuses.
  bool ReadString(std::u16string_view& out) {
    ++at_;  // "
    const std::size_t start = at_;
    SkipPlainRun();
    if (at_ < text_.size() && text_[at_] == u'"') {
      out = text_.substr(start, at_++ - start);
      return true;
    }
    unescaped_.assign(text_.substr(start, at_ - start));
    while (at_ < text_.size() && text_[at_] == u'\\') {
      ++at_;
      if (!ReadEscape(unescaped_)) return false;
      const std::size_t run_start = at_;
      SkipPlainRun();
      unescaped_.append(text_.substr(run_start, at_ - run_start));
    }
    if (at_ == text_.size() || text_[at_] != u'"') return false;  // the end, or a control character
    ++at_;
    out = unescaped_;
    return true;
  }

  // Up to the next quote, backslash or control character.
  void SkipPlainRun() {
    while (at_ < text_.size() && text_[at_] != u'"' && text_[at_] != u'\\' && text_[at_] >= 0x20)
      ++at_;
  }

  // The escape after a backslash. A "\uXXXX" is one UTF-16 unit, so a pair of them written for a
  // character beyond the BMP joins up by itself.
  bool ReadEscape(std::u16string& out) {
    if (at_ == text_.size()) return false;
    const char16_t letter = text_[at_++];
    for (const auto& [escape, character] : kSingleEscapes) {
      if (letter == escape) {
        out += character;
        return true;
      }
    }
    if (letter != u'u' || text_.size() - at_ < 4) return false;
    char16_t unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexValue(text_[at_++]);
      if (digit < 0) return false;
      unit = static_cast<char16_t>(unit << 4 | digit);
    }
    out += unit;
    return true;
  }

  // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
  bool ReadNumber() {
    const std::size_t start = at_;
    Take(u'-');
    if (Take(u'0')) {
      if (at_ < text_.size() && IsDigit(text_[at_])) return false;
    } else if (!TakeDigits()) {
      return false;
    }
    if (Take(u'.') && !TakeDigits()) return false;
    if (Take(u'e') || Take(u'E')) {
      if (!Take(u'+')) Take(u'-');
      if (!TakeDigits()) return false;
    }
    handler_.Value(Scalar::Number, text_.substr(start, at_ - start));
    return true;
  }

  bool TakeDigits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && IsDigit(text_[at_]))
      ++at_;
    return at_ != start;
  }

  bool ReadWord(std::u16string_view word, Scalar scalar) {
    if (!text_.substr(at_).starts_with(word)) return false;
    at_ += word.size();
    handler_.Value(scalar, word);
    return true;
  }

  bool Take(char16_t c) {
    if (at_ == text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  void SkipWhiteSpace() {
    while (at_ < text_.size() && IsJsonWhiteSpace(text_[at_]))
      ++at_;
  }

  std::u16string_view text_;
  JsonHandler& handler_;
  std::size_t at_ = 0;
  std::u16string unescaped_;
};

// Builds the tree of ParseJson out of the reader's findings.
class TreeBuilder final : public JsonHandler {
 public:
  void Open(bool object) override {
    JsonValue& value = NextValue();
    if (object) {
      value.value.emplace<JsonObject>();
    } else {
      value.value.emplace<JsonArray>();
    }
    open_.push_back(&value);
  }

  void Close() override { open_.pop_back(); }

  void Key(std::u16string_view key) override {
    std::get<JsonObject>(open_.back()->value).push_back({std::u16string(key), {}});
  }

  void Value(Scalar scalar, std::u16string_view text) override {
    JsonValue& value = NextValue();
    switch (scalar) {
      case Scalar::String:
        value.value.emplace<std::u16string>(text);
        break;
      case Scalar::Number:
        value.value = JsonNumber{std::u16string(text)};
        break;
      case Scalar::True:
      case Scalar::False:
        value.value = scalar == Scalar::True;
        break;
      case Scalar::Null:
        value.value = nullptr;
        break;
    }
  }

  JsonValue TakeRoot() { return std::move(root_); }

 private:
  // Where the next value goes: the root, a new element of the innermost array, or the value of
  // the innermost object's last key.
  JsonValue& NextValue() {
    if (open_.empty()) return root_;
    if (auto* array = std::get_if<JsonArray>(&open_.back()->value)) return array->emplace_back();
    return std::get<JsonObject>(open_.back()->value).back().value;
  }

  JsonValue root_;
  // The containers being filled, outermost first. Each is the last value of the one before, which
  // grows (and so moves its values) only once it is closed.
  std::vector<JsonValue*> open_;
};

void AppendHexEscape(char16_t unit, std::u16string& out) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  out += u"\\u";
  for (int shift = 12; shift >= 0; shift -= 4)
    out += kHex[(unit >> shift) & 0xF];
}

// Whether the unit at `i` needs an escape: a quote, a backslash, a control character, or a
// surrogate without its pair.
bool NeedsEscape(std::u16string_view text, std::size_t i) {
  const char16_t c = text[i];
  if (c == u'"' || c == u'\\' || c < 0x20) return true;
  if (IsHighSurrogate(c)) return i + 1 == text.size() || !IsLowSurrogate(text[i + 1]);
  if (IsLowSurrogate(c)) return i == 0 || !IsHighSurrogate(text[i - 1]);
  return false;
}

void AppendEscaped(char16_t c, std::u16string& out) {
  for (const auto& [letter, character] : kSingleEscapes) {
    // "/" is the one escape that is never needed.
    if (c == character && c != u'/') {
      out += u'\\';
      out += letter;
      return;
    }
  }
  AppendHexEscape(c, out);
}

void AppendQuoted(std::u16string_view text, std::u16string& out) {
  out += u'"';
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!NeedsEscape(text, i)) continue;
    out.append(text.substr(run_start, i - run_start));
    AppendEscaped(text[i], out);
    run_start = i + 1;
  }
  out.append(text.substr(run_start));
  out += u'"';
}

class JsonWriter {
 public:
  explicit JsonWriter(std::vector<std::size_t>* member_ends) : member_ends_(member_ends) {}

  std::u16string Write(const JsonValue& value) {
    WriteValue(value, 0);
    return std::move(out_);
  }

 private:
  void WriteValue(const JsonValue& value, std::size_t indent) {
    if (const auto* object = std::get_if<JsonObject>(&value.value)) {
      WriteObject(*object, indent);
    } else if (const auto* array = std::get_if<JsonArray>(&value.value)) {
      WriteArray(*array, indent);
    } else if (const auto* text = std::get_if<std::u16string>(&value.value)) {
      AppendQuoted(*text, out_);
    } else if (const auto* number = std::get_if<JsonNumber>(&value.value)) {
      out_ += number->text;
    } else if (const auto* boolean = std::get_if<bool>(&value.value)) {
      out_ += *boolean ? u"true" : u"false";
    } else {
      out_ += u"null";
    }
  }

  void WriteObject(const JsonObject& object, std::size_t indent) {
    // Only the outermost object's members are reported.
    std::vector<std::size_t>* const member_ends = indent == 0 ? member_ends_ : nullptr;
    if (object.empty()) {
      out_ += u"{}";
      return;
    }
    out_ += u'{';
    for (std::size_t i = 0; i < object.size(); ++i) {
      NewLine(indent + 1);
      AppendQuoted(object[i].key, out_);
      out_ += u": ";
      WriteValue(object[i].value, indent + 1);
      if (i + 1 < object.size()) out_ += u',';
      if (member_ends != nullptr) member_ends->push_back(out_.size());
    }
    NewLine(indent);
    out_ += u'}';
  }

  void WriteArray(const JsonArray& array, std::size_t indent) {
    if (array.empty()) {
      out_ += u"[]";
      return;
    }
    out_ += u'[';
    for (std::size_t i = 0; i < array.size(); ++i) {
      NewLine(indent + 1);
      WriteValue(array[i], indent + 1);
      if (i + 1 < array.size()) out_ += u',';
    }
    NewLine(indent);
    out_ += u']';
  }

  void NewLine(std::size_t indent) {
    out_ += u"\r\n";
    out_.append(2 * indent, u' ');
  }

  std::vector<std::size_t>* member_ends_;
  std::u16string out_;
};

// A number's parts as JSON writes them, its grammar already checked by the reader.
struct NumberParts {
  bool negative = false;
  std::u16string_view whole;
  std::u16string_view fraction;
  // Clamped far beyond any exponent that matters, so that reading it cannot overflow.
  long exponent = 0;
};

NumberParts SplitNumber(std::u16string_view text) {
  constexpr long kExponentClamp = 1'000'000;
  NumberParts parts;
  std::size_t i = 0;
  if (i < text.size() && text[i] == u'-') {
    parts.negative = true;
    ++i;
  }
  const std::size_t whole_end = std::min(text.size(), text.find_first_of(u".eE", i));
  parts.whole = text.substr(i, whole_end - i);
  i = whole_end;
  if (i < text.size() && text[i] == u'.') {
    const std::size_t fraction_end = std::min(text.size(), text.find_first_of(u"eE", i));
    parts.fraction = text.substr(i + 1, fraction_end - i - 1);
    i = fraction_end;
  }
  if (i < text.size()) {
    ++i;  // e
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
      negative_exponent = text[i++] == u'-';
    }
    for (; i < text.size(); ++i)
      parts.exponent = std::min(kExponentClamp, parts.exponent * 10 + (text[i] - u'0'));
    if (negative_exponent) parts.exponent = -parts.exponent;
  }
  return parts;
}

}  // namespace

std::optional<JsonValue> ParseJson(std::u16string_view text) {
  TreeBuilder builder;
  if (!ReadJson(text, builder)) return std::nullopt;
  return builder.TakeRoot();
}

bool ReadJson(std::u16string_view text, JsonHandler& handler) {
  return JsonReader(text, handler).ReadWhole();
}

std::u16string IndentJson(const JsonValue& value, std::vector<std::size_t>* member_ends) {
  return JsonWriter(member_ends).Write(value);
}

std::u16string QuoteJsonString(std::u16string_view text) {
  std::u16string out;
  AppendQuoted(text, out);
  return out;
}

const JsonValue* FindJsonMember(const JsonObject& object, std::u16string_view key) {
  const auto last = std::find_if(object.rbegin(), object.rend(),
                                 [&](const JsonMember& member) { return member.key == key; });
  return last == object.rend() ? nullptr : &last->value;
}

std::optional<std::int64_t> JsonInteger(const JsonNumber& number) {
  const NumberParts parts = SplitNumber(number.text);
  // The significant digits, and the power of ten they are multiplied by.
  std::u16string digits(parts.whole);
  digits += parts.fraction;
  long exponent = parts.exponent - static_cast<long>(parts.fraction.size());
  digits.erase(0, std::min(digits.size(), digits.find_first_not_of(u'0')));
  if (digits.empty()) return 0;
  while (digits.back() == u'0') {
    digits.pop_back();
    ++exponent;
  }
  // Nineteen digits always fit an unsigned 64-bit number; whether they fit a signed one is
  // checked after.
  if (exponent < 0 || static_cast<long>(digits.size()) + exponent > 19) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (const char16_t digit : digits)
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit - u'0');
  for (long i = 0; i < exponent; ++i)
    magnitude *= 10;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (magnitude > kMax + (parts.negative ? 1 : 0)) return std::nullopt;
  // Negated in unsigned arithmetic, so that the lowest value does not overflow.
  return static_cast<std::int64_t>(parts.negative ? 0 - magnitude : magnitude);
}

}  // namespace codec::forms
