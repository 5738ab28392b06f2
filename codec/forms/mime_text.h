// What the mail readers share about text: a mail's syntax (field names, charsets, media types,
// parameters, line breaks) is ASCII whatever its content, so names are compared and narrowed as
// ASCII, and lines end at LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace codec::forms::mime {

inline bool IsSpaceOrTab(char16_t c) {
  return c == u' ' || c == u'\t';
}

bool SameNoCase(std::u16string_view a, std::u16string_view b);

// Whether `text` is `ascii_lower`, its letters in either case.
bool EqualsNoCase(std::u16string_view text, std::string_view ascii_lower);

// A name (a charset, a media type, a parameter's) as a narrow string. A unit beyond ASCII
// becomes "?", which no such name holds, so that a lookup by it fails.
std::string Narrow(std::u16string_view text, bool lower);

struct Line {
  std::u16string_view text;  // without its line break
  std::size_t next;          // where the next line starts
  bool has_break;
};

// The line from `from` on. Lines end at LF, with or without CR before it.
Line LineAt(std::u16string_view text, std::size_t from);

}  // namespace codec::forms::mime
