#!/usr/bin/env bash
# Builds the corpus that bench/encoding_hints measures the encoding hint on: real prose from
# Debian's translated manual pages and FAQ, cut into paragraphs of 20 to 2 000 characters, one
# paragraph per line of a UTF-8 file per language. Installs the packages it reads.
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
PER_LANGUAGE = 3000  # paragraphs kept per language, picked at random with a fixed seed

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
    chosen = sorted(paragraphs)
    random.Random(language).shuffle(chosen)
    chosen = chosen[:PER_LANGUAGE]
    (folder / f"{language}.txt").write_text("".join(p + "\n" for p in chosen), encoding="utf-8")
    print(f"{language}: {len(chosen)} paragraphs of {len(paragraphs)}")
PYTHON
