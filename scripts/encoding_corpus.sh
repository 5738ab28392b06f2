#!/usr/bin/env bash
# Builds the corpus that bench/encoding_hints measures the encoding hint on: real prose from
# Debian's translated manual pages and FAQ, one piece per line of UTF-8 files per language:
# paragraphs of 20 to 2 000 characters (LANGUAGE.txt), and short prose (LANGUAGE-short.txt),
# sentences or a few sentences of 100 to 300 bytes in the language's own code page, which is
# what a short Base64 string pasted from a chat or a web page holds. Installs the packages it reads.
#
#   bash scripts/encoding_corpus.sh [folder]     (default: build/encoding-corpus)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

CORPUS_PACKAGES=(python3 manpages-zh manpages-ja debian-faq-ko manpages-ru manpages-el manpages-tr
  manpages-de manpages-fr manpages-es)
ensure_packages "${CORPUS_PACKAGES[@]}"

folder="${1:-build/encoding-corpus}"
mkdir -p "$folder"
python3 - "$folder" <<'PYTHON'
import gzip, pathlib, random, re, sys

folder = pathlib.Path(sys.argv[1])
MAN = pathlib.Path("/usr/share/man")
PER_LANGUAGE = 3000  # pieces of each kind kept per language, picked at random with a fixed seed
# The code page each language is written in, which measures the short pieces in bytes.
CODE_PAGES = {"zh_CN": "gbk", "zh_TW": "big5", "ja": "cp932", "ko": "cp949", "ru": "cp1251",
              "el": "cp1253", "tr": "cp1254", "de": "cp1252", "fr": "cp1252", "es": "cp1252"}
SHORT_BYTES = (100, 300)
# The languages not written in the Latin alphabet, whose short pieces are taken only when most of
# their letters are in their own script: a sentence of English with one word of Korean is no
# Korean prose.
OWN_SCRIPT = {"zh_CN", "zh_TW", "ja", "ko", "ru", "el"}

# Roff requests that end a paragraph; any other request is dropped, but the text arguments of
# the font requests are kept.
BREAKS = {"PP", "P", "LP", "TP", "IP", "HP", "SH", "SS", "sp", "br", "RS", "RE", "nf", "fi",
          "Sh", "Ss", "Pp", "Bl", "El", "It"}
FONTS = {"B", "I", "R", "BR", "BI", "IR", "IB", "RB", "RI", "SM", "SB", "Nm", "Ar", "Fl"}
ESCAPES = re.compile(r"\\f(\[[^\]]*\]|\(..|.)|\\s[-+]?\d+|\\\*(\(..|\[[^\]]*\]|.)|\\\((..)|"
                     r"\\[&|^%:]|\\e|\\-|\\c|\\ |\\\"")

def plain(line):
    line = line.replace("\\-", "-").replace("\\e", "\\")
    return ESCAPES.sub(lambda m: " " if m.group(0) == "\\ " else "", line)

def join(lines):
    text = ""
    for line in (l.strip() for l in lines):
        if not line:
            continue
        # CJK lines join without a space, as their text has none.
        if text and not (ord(text[-1]) > 0x2E80 and ord(line[0]) > 0x2E80):
            text += " "
        text += line
    return text

def roff_paragraphs(source):
    lines = []
    for raw in source.splitlines():
        if raw.startswith((".", "'")):
            request, _, rest = raw[1:].strip().partition(" ")
            if request in FONTS and rest:
                lines.append(plain(rest.replace('"', "")))
                continue
            if request in BREAKS or request.startswith("\\\""):
                yield join(lines)
                lines = []
            continue
        lines.append(plain(raw))
    yield join(lines)

def text_paragraphs(source):
    for block in re.split(r"\n\s*\n", source):
        yield join(block.splitlines())

def cut(paragraph):
    # Paragraphs longer than 2 000 characters are cut at a space or a full stop before it.
    while len(paragraph) > 2000:
        at = max(paragraph.rfind(" ", 0, 2000), paragraph.rfind("。", 0, 2000) + 1)
        at = at if at >= 20 else 2000
        yield paragraph[:at].strip()
        paragraph = paragraph[at:].strip()
    yield paragraph

# A sentence ends at a full stop, a question or an exclamation mark (the Greek question mark is
# ";") with a space and a capital after it, or at a full-width mark in CJK text.
SENTENCE_ENDS = re.compile(r"[.!?;…]\s+|[。！？]")
ENDS_AS_SENTENCE = re.compile(r"[.!?;…。！？][»\"”)」]?$")

def sentences(paragraph):
    start = 0
    for end in SENTENCE_ENDS.finditer(paragraph):
        after = paragraph[end.end():].lstrip("«\"(„“「")
        if end.group() in "。！？" or after[:1].isupper():
            yield paragraph[start:end.end()].strip()
            start = end.end()
    yield paragraph[start:].strip()

def short_pieces(paragraph, code_page):
    # A sentence of 100 to 300 bytes, or a few short ones that together are; only pieces that end
    # as a sentence does, so that they are prose and not a listing.
    low, high = SHORT_BYTES
    size = lambda text: len(text.encode(code_page, errors="replace"))
    piece = ""
    for sentence in sentences(paragraph):
        joined = piece + sentence if not piece or piece.endswith(("。", "！", "？")) \
            else f"{piece} {sentence}"
        # The sentences before, too short alone, make too long a piece with this one.
        piece = joined if size(joined) <= high else sentence
        if size(piece) > high:
            piece = ""
        elif size(piece) >= low:
            if ENDS_AS_SENTENCE.search(piece):
                yield piece
            piece = ""

def in_own_script(text):
    letters = [c for c in text if c.isalpha()]
    return 2 * sum(ord(c) >= 0x80 for c in letters) >= len(letters)

def double_encoded(text):
    # UTF-8 read as Latin-1 somewhere upstream ("aÃ±adiduras"): it is UTF-8, not prose in a page.
    try:
        return text.encode("cp1252").decode("utf-8") != text
    except (UnicodeEncodeError, UnicodeDecodeError):
        return False

def man_pages(language):
    for path in sorted((MAN / language).glob("man*/*.gz")):
        try:
            yield gzip.open(path, "rt", encoding="utf-8").read()
        except (UnicodeDecodeError, EOFError, OSError):
            pass

SOURCES = {
    "zh_CN": lambda: man_pages("zh_CN"),
    "zh_TW": lambda: man_pages("zh_TW"),
    "ja": lambda: man_pages("ja"),
    "ko": lambda: [gzip.open("/usr/share/doc/debian/FAQ/debian-faq.ko.txt.gz", "rt",
                             encoding="utf-8").read()],
    "ru": lambda: man_pages("ru"),
    "el": lambda: man_pages("el"),
    "tr": lambda: man_pages("tr"),
    "de": lambda: man_pages("de"),
    "fr": lambda: man_pages("fr"),
    "es": lambda: man_pages("es"),
}

def write(path, pieces, seed):
    chosen = sorted(pieces)
    random.Random(seed).shuffle(chosen)
    path.write_text("".join(p + "\n" for p in chosen[:PER_LANGUAGE]), encoding="utf-8")

for language, documents in SOURCES.items():
    paragraphs = set()
    for document in documents():
        split = text_paragraphs if language == "ko" else roff_paragraphs
        for paragraph in split(document):
            for piece in cut(paragraph):
                # Tabs set out tables and listings, which are no prose.
                if len(piece) >= 20 and not re.search(r"[\x00-\x1f\\]", piece) \
                        and not double_encoded(piece):
                    paragraphs.add(piece)
    write(folder / f"{language}.txt", paragraphs, language)
    short = {piece for paragraph in paragraphs
             for piece in short_pieces(paragraph, CODE_PAGES[language])
             if not double_encoded(piece) and (language not in OWN_SCRIPT or in_own_script(piece))}
    write(folder / f"{language}-short.txt", short, f"{language}-short")
    print(f"{language}: {min(len(paragraphs), PER_LANGUAGE)} paragraphs of {len(paragraphs)}, "
          f"{min(len(short), PER_LANGUAGE)} short pieces of {len(short)}")
PYTHON
