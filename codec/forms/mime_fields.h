// A mail's header fields (RFC 822 / 5322) and the parameters of its structured ones (RFC 2045 5.1,
// RFC 2231): what a single part, a whole message and each part inside one are read from.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace codec::forms::mime {

// ---- Header fields

struct Field {
  std::u16string_view name;
  // After the colon, to the end of the field's last continuation line, line breaks and all.
  std::u16string_view folded;
};

struct Entity {
  std::vector<Field> fields;
  std::u16string_view body;

  // The first field of that name (lower case), unfolded (its line breaks taken out), without the
  // white space around it. Only the fields asked for are copied: a long line of something else
  // that happens to start like a field costs nothing.
  std::optional<std::u16string> Value(std::string_view name) const;
};

// The header fields from `from` on, up to the blank line that ends them, and the body after it;
// nothing when a line is neither a field, the continuation of one (it starts with white space)
// nor blank. A part may end right after its fields, a whole text must have the blank line.
std::optional<Entity> ReadEntity(std::u16string_view text, std::size_t from, bool need_blank_line);

// Where the header fields of a whole text start: after white space, and after the "From " line
// that a message kept in an mbox file starts with. Nothing when no field name starts there, which
// rules out Base64 text at once.
std::optional<std::size_t> FieldsStart(std::u16string_view text);

// ---- Parameters

struct Parameter {
  std::string name;  // lower case
  std::u16string value;
};

struct StructuredField {
  std::string value;  // lower case: "text/plain", "attachment"
  std::vector<Parameter> parameters;

  const std::u16string* Find(std::string_view name) const {
    for (const Parameter& parameter : parameters) {
      if (parameter.name == name) return &parameter.value;
    }
    return nullptr;
  }
};

// A field such as Content-Type or Content-Disposition: its value and its parameters, those in
// RFC 2231 pieces joined, which take the place of a plain one of the same name.
StructuredField ReadStructured(std::u16string_view field);

}  // namespace codec::forms::mime
