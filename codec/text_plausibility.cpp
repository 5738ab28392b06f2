/*
 * Judges decoded UTF-16 text by the scripts of its letters and the neighbours of its units beyond
 * ASCII. Script checks walk code points through ICU; run and neighbour checks walk single units.
 * HasMixedWord also decides part of IsImplausible and IsPlainAlphabetText, and empty text passes
 * only the last.
 */
#include "text_plausibility.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

namespace codec {
namespace {

bool IsAlphabet(UScriptCode script) {
  switch (script) {
    case USCRIPT_LATIN:
    case USCRIPT_GREEK:
    case USCRIPT_CYRILLIC:
    case USCRIPT_HEBREW:
    case USCRIPT_ARABIC:
    case USCRIPT_THAI:
      return true;
    default:
      return false;
  }
}

bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

}  // namespace

bool HasMixedWord(std::u16string_view text) {
  UScriptCode word_script = USCRIPT_COMMON;
  for (std::size_t i = 0; i < text.size();) {
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    if (!u_isalpha(c)) {
      word_script = USCRIPT_COMMON;
      continue;
    }
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    // A Han or kana letter leaves word_script as it was, so Latin and Cyrillic letters on either
    // side of it still clash.
    if (!IsAlphabet(script)) continue;
    if (word_script != USCRIPT_COMMON && script != word_script) return true;
    word_script = script;
  }
  return false;
}

bool IsImplausible(std::u16string_view text) {
  constexpr std::u16string_view kIcelandic = u"\u00FE\u00F0\u00FD\u00DE\u00D0\u00DD";
  return text.find_first_of(kIcelandic) != std::u16string_view::npos || HasMixedWord(text);
}

bool HasRunBeyondAscii(std::u16string_view text) {
  int run = 0;
  for (const char16_t c : text) {
    run = c < 0x80 ? 0 : run + 1;
    // Units are counted, so two surrogate pairs in a row are enough.
    if (run == 4) return true;
  }
  return false;
}

bool IsLatinMisread(std::u16string_view text) {
  std::size_t beyond = 0;
  std::size_t inside_words = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] < 0x80) continue;
    ++beyond;
    const bool after_letter = i > 0 && IsAsciiLetter(text[i - 1]);
    const bool before_letter = i + 1 < text.size() && IsAsciiLetter(text[i + 1]);
    inside_words += after_letter || before_letter;
  }
  // Multiplying avoids rounding: 3 of 4 gives 12 >= 12 and passes, 1 of 2 gives 4 >= 6 and fails.
  return beyond > 0 && 4 * inside_words >= 3 * beyond;
}

bool IsPlainAlphabetText(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    // Signs must pass here because the letter test below rejects them, as it does the controls
    // U+0080 to U+009F.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xBF)) continue;
    UErrorCode status = U_ZERO_ERROR;
    if (!u_isalpha(c) || !IsAlphabet(uscript_getScript(c, &status))) return false;
  }
  return !HasMixedWord(text);
}

}  // namespace codec
