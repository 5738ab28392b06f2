// The choices of how Base64 text is written and read, beyond what the program does by default.
#pragma once

namespace codec {

struct Base64Format {
  // Every76: CR LF after every 76 characters, as the program has always written. Unwrapped: one
  // line with no break at all.
  enum class Lines { Every76, Unwrapped };
  // Standard: "+" and "/" for 62 and 63 (RFC 4648 section 4). UrlSafe: encoding writes "-" and
  // "_" (section 5), and decoding takes both alphabets.
  enum class Alphabet { Standard, UrlSafe };

  Lines lines = Lines::Every76;
  Alphabet alphabet = Alphabet::Standard;
  // Line by line (base64_lines.h): each line of the text is encoded, or decoded, on its own.
  bool per_line = false;

  bool operator==(const Base64Format&) const = default;
};

}  // namespace codec
