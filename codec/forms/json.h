// A JSON reader of our own (RFC 8259), for the forms that carry JSON: a JWT's header and payload,
// a pasted JSON document. It reads strictly, since a form is taken only when all of it is
// well-formed, and it keeps what a reader of the text wants to see again: object members in the
// order written (duplicate keys too, whose meaning JSON leaves open), and numbers as their exact
// text, so that "1.50" or a 20-digit id comes back as written rather than through a double.
//
// Nesting deeper than kJsonDepthLimit is not taken as JSON, so that neither reading nor writing
// a value can run out of stack on a text of a million "[".
//
// ParseJson gives the whole tree, which suits the small JSON of a token. A reader that needs less
// of a large document reads it through a JsonHandler: a tree costs some forty bytes a value, which
// a pasted array of a million numbers would turn into hundreds of megabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace codec::forms {

inline constexpr std::size_t kJsonDepthLimit = 256;

struct JsonValue;
struct JsonMember;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::vector<JsonMember>;

// A number as written, such as "-0.50e+3".
struct JsonNumber {
  std::u16string text;
  bool operator==(const JsonNumber&) const = default;
};

struct JsonValue {
  // A string's characters with its escapes read.
  std::variant<std::nullptr_t, bool, JsonNumber, std::u16string, JsonArray, JsonObject> value;
  bool operator==(const JsonValue&) const = default;
};

struct JsonMember {
  std::u16string key;
  JsonValue value;
  bool operator==(const JsonMember&) const = default;
};

// The value that the whole of `text` is, white space around it allowed; nothing when the text is
// not JSON.
std::optional<JsonValue> ParseJson(std::u16string_view text);

// What ReadJson finds, in the order of the text. A container's values come between its Open and
// its Close, an object's each after its Key. The views are valid only during the call.
class JsonHandler {
 public:
  enum class Scalar { String, Number, True, False, Null };
  // "{" (`object`) or "[".
  virtual void Open(bool object) = 0;
  virtual void Close() = 0;
  // A key with its escapes read.
  virtual void Key(std::u16string_view key) = 0;
  // A string's characters with its escapes read, a number's text as written, or a literal's.
  virtual void Value(Scalar scalar, std::u16string_view text) = 0;

 protected:
  ~JsonHandler() = default;
};

// Reads `text` as ParseJson does, telling `handler` what it finds; returns whether the whole text
// is JSON. When it is not, the handler has been told of the part before the fault.
bool ReadJson(std::u16string_view text, JsonHandler& handler);

// `value` written for reading: members and elements one a line, indented by two spaces, lines
// broken by CR LF, `"key": value`, an empty object or array as "{}" or "[]". Numbers are written
// as they were read, and strings with only the escapes they need: the quote, the backslash and
// the control characters; a surrogate without its pair, which no text encoding can carry, as
// "\uXXXX". Every other character, Chinese included, is written as itself.
// When `member_ends` is given and `value` is an object, it receives, member by member, where each
// member's last line ends (the offset of the line break after it), which is where a reader may want
// to add a word about the member.
std::u16string IndentJson(const JsonValue& value, std::vector<std::size_t>* member_ends = nullptr);

// A string as IndentJson writes it, quotes included.
std::u16string QuoteJsonString(std::u16string_view text);

// The value of the member named `key`: the last one when there are several, as JavaScript reads
// them; nothing when there is none.
const JsonValue* FindJsonMember(const JsonObject& object, std::u16string_view key);

// The number as a whole number that fits 64 bits, however it is written ("1300819380",
// "1.30081938e9", "2.0"); nothing for a fraction or a number out of range.
std::optional<std::int64_t> JsonInteger(const JsonNumber& number);

}  // namespace codec::forms
