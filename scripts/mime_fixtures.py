#!/usr/bin/env python3
"""Writes tests/fixtures/mime_cases.h: mail as people paste it (encoded-words, single MIME parts,
a small multipart message), with what Python's email package reads in it, so that the codec's
MIME readers are checked against a decoder that is not themselves.

  - charsets: text encoded by Python's codecs, with the text they give back;
  - encoded-words: email.header.decode_header and make_header;
  - parts and messages: email.message_from_string, get_payload(decode=True), the part's charset,
    get_filename(). The layout of a message's text (labels, part separators, CR LF) is the
    codec's own, built here from what Python read.

Run from anywhere: python3 scripts/mime_fixtures.py
"""

import base64
import email
import email.quoprimime
import pathlib
import random
import re
import struct
import zlib
from email.header import decode_header, make_header

OUTPUT = pathlib.Path(__file__).resolve().parent.parent / "tests" / "fixtures" / "mime_cases.h"


# ---- C++ literals

def escape(text: str) -> str:
    out = []
    for i, c in enumerate(text):
        if c in '"\\':
            out.append("\\" + c)
        elif c == "\r":
            out.append("\\r")
        elif c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif c == "?" and i > 0 and text[i - 1] == "?":
            out.append("\\?")  # no "??" sequence for a compiler to warn about
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append(f"\\{ord(c):03o}")
        else:
            out.append(c)
    return "".join(out)


def u16(text: str) -> str:
    """A std::u16string_view literal, split at line breaks so that a reader can follow it."""
    pieces = re.findall(r"[^\n]*\n|[^\n]+", text) or [""]
    return "\n       ".join(f'u"{escape(piece)}"' for piece in pieces)


def narrow(text: str) -> str:
    return f'"{escape(text)}"'


def raw(data: bytes) -> str:
    """Bytes as a std::string_view: printable ASCII as it is, other bytes in octal (three digits,
    so that no digit after them is read as part of the escape)."""
    out = []
    for i, b in enumerate(data):
        c = chr(b)
        if b >= 0x80 or b < 0x20 or b == 0x7F:
            out.append(f"\\{b:03o}")
        elif c in '"\\':
            out.append("\\" + c)
        elif c == "?" and i > 0 and data[i - 1] == ord("?"):
            out.append("\\?")
        else:
            out.append(c)
    return f'std::string_view("{"".join(out)}", {len(data)})'


def crlf(text: str) -> str:
    return re.sub(r"\r\n|\r|\n", "\r\n", text)


def crlf_bytes(data: bytes) -> bytes:
    return re.sub(rb"\r\n|\r|\n", b"\r\n", data)


# ---- Charsets

CHARSETS = [
    # name, label, text, the codec Python writes the bytes with
    ("Gb2312", "gb2312", "中文邮件标题", "gb2312"),
    # Mail software writes GBK under the gb2312 label: 喆 is GBK's, not GB2312's.
    ("GbkUnderGb2312Label", "GB2312", "王喆的邮件", "gbk"),
    ("Gbk", "GBK", "王喆", "gbk"),
    ("XGbk", "x-gbk", "王喆", "gbk"),
    ("Cp936", "CP936", "王喆", "gbk"),
    ("Gb18030FourBytes", "gb18030", "€𠀀", "gb18030"),
    ("Big5", "big5", "繁體中文郵件", "big5"),
    ("Iso2022Jp", "iso-2022-jp", "日本語のメール", "iso-2022-jp"),
    ("ShiftJis", "Shift_JIS", "日本語", "shift_jis"),
    ("EucKr", "euc-kr", "한국어", "euc-kr"),
    ("Koi8R", "koi8-r", "Привет, мир", "koi8-r"),
    ("Windows1251", "windows-1251", "Привет, мир", "cp1251"),
    ("Iso885915", "iso-8859-15", "€uro café", "iso8859-15"),
    ("Iso88591", "ISO-8859-1", "café", "latin-1"),
    ("Utf8", "UTF-8", "中文 😀", "utf-8"),
    ("UsAscii", "us-ascii", "plain", "ascii"),
]

# Bytes that form no character, one U+FFFD each, as Python's "replace" reads them. (ICU's own
# substitute would give U+001A for the single bad bytes of the multi-byte charsets.)
BROKEN = [
    ("Utf8InvalidByte", "utf-8", b"a\xffb", "utf-8"),
    ("Iso88597Unassigned", "iso-8859-7", b"a\xaeb", "iso8859-7"),
    ("ShiftJisLeadByteWithoutTrail", "shift_jis", b"a\x81 b", "shift_jis"),
    ("EucKrCutAtTheEnd", "euc-kr", b"a\xb0", "euc-kr"),
    ("Gb2312CutLeadByte", "gb2312", b"\xd6\xd0\xce", "gbk"),
]


def charset_cases():
    rows = []
    for name, label, text, codec in CHARSETS:
        rows.append((name, label, text.encode(codec), text))
    for name, label, data, codec in BROKEN:
        rows.append((name, label, data, data.decode(codec, errors="replace")))
    return rows


# ---- Encoded-words

def b_word(charset: str, data: bytes, letter: str = "B") -> str:
    return f"=?{charset}?{letter}?{base64.b64encode(data).decode('ascii')}?="


def q_word(charset: str, data: bytes) -> str:
    return email.quoprimime.header_encode(data, charset)


GB_TITLE = "中文标题".encode("gb2312")  # two bytes a character: cut after the third

WORDS = [
    ("Utf8B", b_word("UTF-8", "中文主题".encode())),
    ("Utf8LowerB", b_word("utf-8", "测试".encode(), "b")),
    ("Gb2312CharacterSplitAcrossWords",
     b_word("gb2312", GB_TITLE[:3]) + " " + b_word("gb2312", GB_TITLE[3:])),
    ("Big5", b_word("big5", "繁體中文".encode("big5"))),
    ("Iso2022Jp", b_word("ISO-2022-JP", "日本語の件名".encode("iso-2022-jp"))),
    ("Iso88591QWithUnderscore", q_word("iso-8859-1", "café au lait".encode("latin-1"))),
    ("Koi8RQ", q_word("koi8-r", "Привет".encode("koi8-r"))),
    ("MixedCharsets",
     b_word("utf-8", "混合".encode()) + " " + b_word("gb2312", "字符集".encode("gb2312"))),
    ("TextAroundWords", "Re: " + b_word("utf-8", "会议纪要".encode()) + " (2 files)"),
    ("FoldedLines",
     "Subject text " + b_word("utf-8", "第一行".encode()) + "\r\n " +
     b_word("utf-8", "第二行".encode()) + "\r\n\t" + b_word("utf-8", "第三行".encode())),
    ("TabsBetweenWords", q_word("utf-8", b"a") + " \t " + q_word("utf-8", b"b")),
    ("AbuttingWords", b_word("utf-8", "中".encode()) + b_word("utf-8", "文".encode())),
    ("MalformedWordBesideAGoodOne",
     b_word("utf-8", "好".encode()) + " and =?utf-8?X?abc?= stay"),
    ("OnlyMalformedWords", "=?utf-8?X?abc?= and =?utf-8?B?5Lit"),
]

# Python's decoder raises LookupError on a charset it does not know; the codec leaves such a word
# as it is written. These expectations are written by hand.
UNKNOWN_CHARSET_WORDS = [
    ("UnknownCharsetLeftAlone", "=?x-unknown?B?5Lit?= " + b_word("utf-8", "中".encode()),
     "=?x-unknown?B?5Lit?= 中", "中".encode(), "utf-8"),
    ("OnlyUnknownCharset", "Subject: =?x-klingon?Q?qapla=27?=", None, b"", ""),
]


def encoded_word_cases():
    rows = []
    for name, pasted in WORDS:
        chunks = decode_header(pasted)
        encoded = [(data, charset) for data, charset in chunks if charset is not None]
        text = str(make_header(chunks))
        charsets = {charset.lower() for _, charset in encoded}
        rows.append((name, pasted, text if encoded else None, b"".join(d for d, _ in encoded),
                     charsets.pop() if len(charsets) == 1 else ""))
    rows.extend(UNKNOWN_CHARSET_WORDS)
    return rows


def header_text(value) -> str:
    return str(make_header(decode_header(value)))


# ---- Single parts

def b64_lines(data: bytes, eol: str = "\r\n") -> str:
    """Base64 in lines of 76 characters, as mail software writes a body."""
    return base64.encodebytes(data).decode("ascii").replace("\n", eol)


def tiny_png() -> bytes:
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
    pixels = zlib.compress(b"\x00\xff\x00\x00")
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", pixels) +
            chunk(b"IEND", b""))


GB_BODY = "您好：\r\n附件是本周的会议纪要，请查收。\r\n张三\r\n"
UTF8_QP_BODY = ("Grüße aus Zürich — 这一行很长，长到要用软换行分开，" * 2 + "\r\n第二行 = 等号\r\n")

PARTS = [
    ("Gb2312Base64Payload", True,
     "Content-Type: text/plain; charset=gb2312\r\n"
     "Content-Transfer-Encoding: base64\r\n\r\n" + b64_lines(GB_BODY.encode("gb2312"))),
    ("MixedCaseTypeLfOnly", True,
     "content-type: Text/Plain;\n Charset=\"UTF-8\"\ncontent-transfer-encoding: BASE64\n\n" +
     b64_lines("LF 行尾\n第二行".encode(), "\n")),
    ("PngWithRfc2231Name", True,
     "Content-Type: image/png\r\n"
     "Content-Disposition: attachment;\r\n filename*=utf-8''%E5%9B%BE%E7%89%87.png\r\n"
     "Content-Transfer-Encoding: base64\r\n\r\n" + b64_lines(tiny_png())),
    ("Utf8QuotedPrintable", False,
     "MIME-Version: 1.0\r\n"
     "Content-Type: text/plain; charset=\"utf-8\"\r\n"
     "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
     email.quoprimime.body_encode(UTF8_QP_BODY.encode().decode("latin-1"), eol="\r\n")),
    ("Gb2312QuotedPrintableMessage", False,
     "From: =?gb2312?B?" + base64.b64encode("李四".encode("gb2312")).decode() + "?= <lisi@example.cn>\n"
     "Subject: =?gb2312?Q?" + "".join(f"={b:02X}" for b in "通知".encode("gb2312")) + "?=\n"
     "MIME-Version: 1.0\n"
     "Content-Type: text/plain; charset=gb2312\n"
     "Content-Transfer-Encoding: quoted-printable\n\n" +
     email.quoprimime.body_encode("明天开会。\nBring notes = 3\n".encode("gb2312").decode("latin-1"),
                                  eol="\n")),
    ("SevenBitText", False,
     "MIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nPlain ASCII body\r\nsecond line"),
]


def part_cases():
    rows = []
    for name, payload, pasted in PARTS:
        message = email.message_from_string(pasted)
        data = message.get_payload(decode=True)
        charset = message.get_content_charset() or ""
        text = data.decode(charset or "ascii") if message.get_content_maintype() == "text" else ""
        if not payload:
            shown = ""
            for label, field in (("主题：", "Subject"), ("发件人：", "From"), ("收件人：", "To"),
                                 ("日期：", "Date")):
                if message[field] is not None:
                    shown += label + header_text(message[field]) + "\r\n"
            text = (shown + "\r\n" if shown else "") + crlf(text)
            if message["Content-Transfer-Encoding"] == "quoted-printable":
                data = crlf_bytes(data)  # a line break stands for CR LF
        file_name = message.get_filename() or ""
        # As written in the part: Python lower-cases it.
        written = re.search(r'charset="?([^";\s]+)', pasted, re.IGNORECASE)
        rows.append((name, pasted, payload, text, data, written.group(1) if written else "",
                     message.get_content_type(), file_name))
    return rows


# ---- A message

PDF = b"%PDF-1.4\n" + random.Random(7).randbytes(1225)
QP_TEXT = "第二部分：UTF-8 的 quoted-printable 正文，一行长到要用软换行分开的文字。" * 2 + "\r\n完。\r\n"
HTML = "<html><body><p>您好：附件是本周的会议纪要。</p></body></html>\r\n"

MESSAGE = (
    "From: =?UTF-8?B?" + base64.b64encode("张三".encode()).decode() + "?= <zhangsan@example.com>\r\n"
    "To: =?gb2312?B?" + base64.b64encode("李四".encode("gb2312")).decode() + "?= <lisi@example.cn>\r\n"
    "Subject: " + b_word("gb2312", GB_TITLE[:3]) + "\r\n " + b_word("gb2312", GB_TITLE[3:]) + "\r\n"
    "Date: Tue, 05 Aug 2014 10:20:30 +0800\r\n"
    "Message-ID: <20140805102030.1234@example.com>\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed;\r\n\tboundary=\"----=_Part_0_=?\"\r\n"
    "\r\n"
    "This is a multi-part message in MIME format.\r\n"
    "\r\n"
    "------=_Part_0_=?\r\n"
    "Content-Type: multipart/alternative; boundary=alt-1\r\n"
    "\r\n"
    "--alt-1\r\n"
    "Content-Type: text/plain; charset=gb2312\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n" + b64_lines(GB_BODY.encode("gb2312")) +
    "--alt-1\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n" + email.quoprimime.body_encode(HTML.encode().decode("latin-1"), eol="\r\n") + "\r\n"
    "--alt-1--\r\n"
    "\r\n"
    "------=_Part_0_=?\r\n"
    "Content-Type: text/plain; charset=UTF-8\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n" + email.quoprimime.body_encode(QP_TEXT.encode().decode("latin-1"), eol="\r\n") + "\r\n"
    "------=_Part_0_=?\r\n"
    "Content-Type: image/png; name=\"=?UTF-8?B?" +
    base64.b64encode("图片.png".encode()).decode() + "?=\"\r\n"
    "Content-Disposition: attachment;\r\n"
    " filename*0*=UTF-8''%E5%9B%BE;\r\n"
    " filename*1*=%E7%89%87.png\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n" + b64_lines(tiny_png()) +
    "------=_Part_0_=?\r\n"
    "Content-Type: application/pdf; name=\"=?gb2312?B?" +
    base64.b64encode("会议纪要.pdf".encode("gb2312")).decode() + "?=\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n" + b64_lines(PDF) +
    "------=_Part_0_=?--\r\n"
    "epilogue\r\n"
)


def group_digits(number: int) -> str:
    digits = str(number)
    groups = []
    while digits:
        groups.insert(0, digits[-3:])
        digits = digits[:-3]
    return " ".join(groups)


def text_parts(part):
    if part.is_multipart():
        children = part.get_payload()
        if part.get_content_type() == "multipart/alternative":
            plain = [p for p in children if p.get_content_type() == "text/plain"]
            children = [plain[0] if plain else children[-1]]
        for child in children:
            yield from text_parts(child)
    elif part.get_content_maintype() == "text" and part.get_content_disposition() != "attachment":
        yield part


def attachments(message):
    for part in message.walk():
        if not part.is_multipart() and part.get_content_maintype() != "text":
            yield part


def message_cases():
    message = email.message_from_string(MESSAGE)
    text = ""
    for label, field in (("主题：", "Subject"), ("发件人：", "From"), ("收件人：", "To"),
                         ("日期：", "Date")):
        text += label + header_text(message[field]) + "\r\n"
    text += "\r\n"
    shown = list(text_parts(message))
    for number, part in enumerate(shown, 1):
        if number > 1:
            if not text.endswith("\n"):
                text += "\r\n"
            text += f"——— 第 {number} 部分（{part.get_content_type()}）———\r\n"
        text += crlf(part.get_payload(decode=True).decode(part.get_content_charset()))
    notes = []
    first = None
    for part in attachments(message):
        data = part.get_payload(decode=True)
        first = first or (data, part.get_content_type())
        name = header_text(part.get_filename())
        notes.append(f"附件：{name}（{part.get_content_type()}，{group_digits(len(data))} 字节）")
    return [("MixedAlternativeAndAttachments", MESSAGE, text, first[0], first[1], len(shown), notes)]


# ---- The header

def main():
    out = [
        "// Generated by scripts/mime_fixtures.py from Python's email package and codecs; do not edit.",
        "// Each case is pasted text (or bytes in a charset) and what Python reads in it.",
        "#pragma once",
        "",
        "#include <cstddef>",
        "#include <string_view>",
        "#include <vector>",
        "",
        "namespace fixtures {",
        "",
        "struct CharsetCase {",
        "  const char* name;",
        "  std::string_view charset;",
        "  std::string_view bytes;",
        "  std::u16string_view text;",
        "};",
        "",
        "struct EncodedWordsCase {",
        "  const char* name;",
        "  std::u16string_view pasted;",
        "  // Whether any word is decoded; when not, the text is left to the other readers.",
        "  bool decoded;",
        "  std::u16string_view text;",
        "  std::string_view bytes;",
        "  // Lower case; empty when the words are in several charsets.",
        "  std::string_view charset;",
        "};",
        "",
        "struct MimePartCase {",
        "  const char* name;",
        "  std::u16string_view pasted;",
        "  // A Base64 body, given back for the decoder; otherwise the part's text.",
        "  bool payload;",
        "  std::u16string_view text;",
        "  std::string_view bytes;",
        "  std::string_view charset;",
        "  std::string_view media_type;",
        "  std::u16string_view file_name;",
        "};",
        "",
        "struct MimeMessageCase {",
        "  const char* name;",
        "  std::u16string_view pasted;",
        "  std::u16string_view text;",
        "  // The first attachment's.",
        "  std::string_view bytes;",
        "  std::string_view media_type;",
        "  std::size_t text_parts;",
        "  std::vector<std::string_view> attachment_notes;",
        "};",
        "",
        "inline const std::vector<CharsetCase> kCharsetCases = {",
    ]
    for name, label, data, text in charset_cases():
        out.append(f"    {{{narrow(name)}, {narrow(label)}, {raw(data)}, {u16(text)}}},")
    out += ["};", "", "inline const std::vector<EncodedWordsCase> kEncodedWordsCases = {"]
    for name, pasted, text, data, charset in encoded_word_cases():
        decoded = text is not None
        out.append(f"    {{{narrow(name)},\n     {u16(pasted)},\n     {str(decoded).lower()},\n"
                   f"     {u16(text if decoded else pasted)},\n     {raw(data)},\n"
                   f"     {narrow(charset)}}},")
    out += ["};", "", "inline const std::vector<MimePartCase> kMimePartCases = {"]
    for name, pasted, payload, text, data, charset, media_type, file_name in part_cases():
        out.append(f"    {{{narrow(name)},\n     {u16(pasted)},\n     {str(payload).lower()},\n"
                   f"     {u16(text)},\n     {raw(data)},\n     {narrow(charset)},\n"
                   f"     {narrow(media_type)},\n     {u16(file_name)}}},")
    out += ["};", "", "inline const std::vector<MimeMessageCase> kMimeMessageCases = {"]
    for name, pasted, text, data, media_type, text_parts, notes in message_cases():
        listed = ",\n      ".join(narrow(note) for note in notes)
        out.append(f"    {{{narrow(name)},\n     {u16(pasted)},\n     {u16(text)},\n"
                   f"     {raw(data)},\n     {narrow(media_type)},\n     {text_parts},\n"
                   f"     {{{listed}}}}},")
    out += ["};", "", "}  // namespace fixtures", ""]
    OUTPUT.write_text("\n".join(out), encoding="utf-8")


if __name__ == "__main__":
    main()
