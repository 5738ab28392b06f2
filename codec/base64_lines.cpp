/*
 * Splits a text at its line breaks, passes each line by itself to the whole-text encoder or
 * decoder, and puts the original breaks back between the results. When hints are wanted, decoding
 * also merges those of the lines into one set for the whole text.
 */
#include "base64_lines.h"

#include "encoding_guess.h"
#include "forms/text_shape.h"
#include "utf8.h"

namespace codec {
namespace {

// Calls `line(content, line_break)` for each line of `text`; the last line's break is empty.
template <class Line>
void ForEachLine(std::u16string_view text, Line line) {
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find_first_of(u"\r\n", start);
    // Runs for empty text too, and after a final break: "a\n" gives "a", then an empty line.
    if (end == text.npos) {
      line(text.substr(start), std::u16string_view());
      return;
    }
    // CR LF counts as one break; split in two, it would add an empty line and shift the line
    // numbers.
    const std::size_t next = text.substr(end, 2) == u"\r\n" ? end + 2 : end + 1;
    line(text.substr(start, end - start), text.substr(end, next - end));
    start = next;
  }
}

bool IsBase64Line(std::u16string_view line) {
  line = forms::TrimSpace(line);
  std::size_t characters = 0;
  std::size_t padding = 0;
  for (const char16_t c : line) {
    if (c == u'=') {
      ++padding;
    } else if (!forms::IsBase64Character(c) || padding > 0) {
      return false;
    } else {
      ++characters;
    }
  }
  // "QUI" passes with 3 characters and "QUI=" with 4; "QUJD=" fails, as 5 % 4 is 1. An empty line
  // passes.
  return padding <= 2 && (characters + padding) % 4 != 1;
}

Base64Format SingleText(Base64Format format) {
  format.per_line = false;
  return format;
}

}  // namespace

std::u16string EncodeBase64Lines(std::u16string_view text, const TextEncoding& encoding,
                                 const Base64Format& format) {
  Base64Format line_format = SingleText(format);
  // A break inside the output would make one line's Base64 text read back as several.
  line_format.lines = Base64Format::Lines::Unwrapped;
  std::u16string result;
  ForEachLine(text, [&](std::u16string_view line, std::u16string_view line_break) {
    result += EncodeBase64Text(line, encoding, line_format);
    result += line_break;
  });
  return result;
}

std::u16string DecodeBase64Lines(std::u16string_view text, const TextEncoding& encoding,
                                 const Base64Format& format, DecodeHints* hints) {
  const Base64Format line_format = SingleText(format);
  std::u16string result;
  DecodeHints joined;
  std::size_t number = 0;
  ForEachLine(text, [&](std::u16string_view line, std::u16string_view line_break) {
    ++number;
    DecodeHints seen;
    result += DecodeBase64Text(line, encoding, line_format, hints != nullptr ? &seen : nullptr);
    result += line_break;
    if (hints == nullptr) return;
    // Wrapper characters would fail the check, so lines with a wrapper are exempt. Numbers start
    // at 1.
    if (!seen.wrappers.Any() && !IsBase64Line(line)) joined.failed_lines.push_back(number);
    joined.looks_url_safe |= seen.looks_url_safe;
    joined.reads_as_text &= seen.reads_as_text;
    joined.decoded.Add(seen.decoded.head);
    // The first line with a wrapper decides.
    if (!joined.wrappers.Any()) joined.wrappers = std::move(seen.wrappers);
  });
  if (hints != nullptr) {
    // Guessed from the joined sample of all lines, so it must come after the loop.
    joined.likely_encoding =
        LikelyEncoding(joined.decoded, IsUtf8BeyondAscii(joined.decoded.head), encoding);
    *hints = std::move(joined);
  }
  return result;
}

}  // namespace codec
