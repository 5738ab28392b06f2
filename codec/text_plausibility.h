// What real text looks like, for telling a code page's reading of bytes from a misreading of
// them: the checks the encoding hint makes on the text a page gives.
#pragma once

#include <string_view>

namespace codec {

// Whether a word of the text holds letters of two alphabets (Latin, Greek, Cyrillic, Hebrew,
// Arabic, Thai), as "fьr" (German "für" read through the Cyrillic page) does: what a single-byte
// page makes of another's letters, and almost never real text. Han, kana and Hangul mix with
// Latin in real words ("X-Window系统") and are not counted.
bool HasMixedWord(std::u16string_view text);

// Whether a single-byte page's reading has letters no real text in it has: words of two
// alphabets, or the Icelandic letters þ ð ý Þ Ð Ý, which the Western page holds where the Turkish
// one holds ş ğ ı Ş Ğ İ, and which the languages written in the Western page otherwise never use.
bool IsImplausible(std::u16string_view text);

// Whether four characters beyond ASCII follow one another: in Latin text they are accented
// letters among plain ones, while double-byte text read through a Latin page gives runs of them
// ("©Î ªÌ¦b¥»¦a").
bool HasRunBeyondAscii(std::u16string_view text);

// Whether a double-byte page's reading looks like Latin text misread: three in four of its
// characters beyond ASCII stand next to an ASCII letter ("Unterst黷zt", "f黵"), as the pairs of an
// accented letter and the letter after it that the page took for one character do; the others
// are where two such pairs meet (Turkish "BİRİM" reads "B軷軲" through GBK). Real text in these
// pages has its characters in runs, or set off by spaces and signs.
bool IsLatinMisread(std::u16string_view text);

// Whether every character beyond ASCII is a letter of those alphabets or a Latin-1 sign
// (« » ° ©), with no word of two alphabets: what real text in two-byte UTF-8 sequences reads as,
// and double-byte text almost never does ("系统" reads as "ϵͳ", "同" as a combining mark).
bool IsPlainAlphabetText(std::u16string_view text);

}  // namespace codec
