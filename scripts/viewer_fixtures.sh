#!/usr/bin/env bash
# Writes tests/fixtures/viewer_cases.h: the certificates, keys and images the viewer's views are
# tested on, with what `openssl` itself prints for each certificate, so that the certificate view
# is checked against a reader that is not Qt.
#
#   - a small CA (EC P-256) and a leaf it signs (RSA 2048, with alternative names), both valid
#     from 2024 to 2124, as PEM, the leaf alone as DER, and the two as PKCS#7 (DER and PEM, as
#     `openssl crl2pkcs7` makes them);
#   - a certificate that expired in 2021, and one whose names are HTML tags, signed by the CA;
#   - private keys in the usual forms (PKCS#8, traditional RSA, encrypted PKCS#8) and a public key;
#   - images Qt cannot write: a three-frame animated GIF, and a PNG whose header claims
#     30000 × 30000 pixels over a few rows of data.
#
# The keys, and so the fingerprints, change on every run; the expectations are rewritten with them.
#
#   bash scripts/viewer_fixtures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages openssl python3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Every certificate goes through `openssl ca`, the one command that takes fixed dates (and dates
# in the past): the fields then stay the same from one run to the next but for keys and serials.
mkdir "$work/ca"
touch "$work/ca/index.txt"
cat >"$work/ca.cnf" <<EOF
[ca]
default_ca = test
[test]
dir = $work/ca
database = \$dir/index.txt
new_certs_dir = \$dir
serial = \$dir/serial
default_md = sha256
policy = anything
unique_subject = no
# The subject in the request's order, not in the policy's.
preserve = yes
[anything]
countryName = optional
stateOrProvinceName = optional
organizationName = optional
organizationalUnitName = optional
commonName = supplied
[ca_extensions]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[leaf_extensions]
subjectAltName = DNS:leaf.example,DNS:www.leaf.example,IP:192.0.2.1,email:leaf@leaf.example
authorityKeyIdentifier = keyid
EOF
# request NAME SUBJECT KEY-OPTIONS...: a key and a certificate request for it.
request() {
  local name="$1" subject="$2"
  shift 2
  openssl req -new -nodes -utf8 -keyout "$work/$name.key" -out "$work/$name.csr" -subj "$subject" \
    "$@" 2>/dev/null
}
# sign NAME FROM TO [ca options...]: NAME's request signed by the CA (or by itself, -selfsign).
sign() {
  local name="$1" from="$2" to="$3"
  shift 3
  openssl ca -batch -utf8 -notext -config "$work/ca.cnf" -keyfile "$work/ca.key" \
    -in "$work/$name.csr" -out "$work/$name.pem" -startdate "$from" -enddate "$to" "$@" 2>/dev/null
}

# The CA, the leaf and the expired certificate.
request ca "/C=CN/O=Quorvane 测试/CN=Quorvane Test CA" -newkey ec -pkeyopt ec_paramgen_curve:P-256
sign ca 20240101000000Z 21240101000000Z -selfsign -create_serial -extensions ca_extensions
request leaf "/C=CN/ST=上海/O=Quorvane 测试/OU=Viewer/CN=leaf.example" -newkey rsa:2048
sign leaf 20240101000000Z 21240101000000Z -cert "$work/ca.pem" -extensions leaf_extensions
request expired "/CN=expired.example" -newkey ec -pkeyopt ec_paramgen_curve:P-256
sign expired 20200101000000Z 20210101000000Z -cert "$work/ca.pem"
# A name that is markup, which the view must show as the text it is.
request markup "/O=<i>Quorvane & co/CN=<b>markup.example" -newkey ec -pkeyopt ec_paramgen_curve:P-256
sign markup 20240101000000Z 21240101000000Z -cert "$work/ca.pem"

openssl x509 -in "$work/leaf.pem" -outform DER -out "$work/leaf.der"
cat "$work/leaf.pem" "$work/ca.pem" >"$work/chain.pem"
openssl crl2pkcs7 -nocrl -certfile "$work/chain.pem" -outform DER -out "$work/chain.p7b"
openssl crl2pkcs7 -nocrl -certfile "$work/chain.pem" -out "$work/chain.p7b.pem"

# Keys.
openssl genrsa -traditional -out "$work/rsa1024.key" 1024 2>/dev/null
openssl pkcs8 -topk8 -in "$work/ca.key" -v2 aes-256-cbc -passout pass:quorvane \
  -out "$work/encrypted.key"
openssl pkey -in "$work/ca.key" -pubout -out "$work/ca.pub"

# What openssl prints for each certificate, one field a line.
for name in ca leaf expired; do
  pem="$work/$name.pem"
  {
    openssl x509 -in "$pem" -noout -nameopt utf8,sep_comma_plus_space,space_eq -subject -issuer
    openssl x509 -in "$pem" -noout -startdate -enddate -serial -fingerprint -sha256
    openssl x509 -in "$pem" -noout -fingerprint -sha1
    openssl x509 -in "$pem" -noout -ext subjectAltName 2>/dev/null | sed -n 's/^ *\(.*:.*\)/san=\1/p' |
      grep -v 'X509v3' || true
  } >"$work/$name.fields"
done

python3 - "$work" <<'PYTHON'
import pathlib, struct, sys, zlib

work = pathlib.Path(sys.argv[1])
output = pathlib.Path("tests/fixtures/viewer_cases.h")


def text(path):
    return (work / path).read_text()


def raw(data: bytes, text=False) -> str:
    """Bytes as a std::string_view: printable ASCII as it is, other bytes in octal (three digits,
    so that no digit after them is read as part of the escape). Text is split after its line
    breaks, bytes into lines of a readable length."""
    pieces, line = [], ""
    for i, b in enumerate(data):
        c = chr(b)
        if text and c == "\n":
            pieces.append(line + "\\n")
            line = ""
            continue
        if b >= 0x80 or b < 0x20 or b == 0x7F:
            line += f"\\{b:03o}"
        elif c in '"\\':
            line += "\\" + c
        elif c == "?" and i > 0 and data[i - 1] == ord("?"):
            line += "\\?"
        else:
            line += c
        if not text and len(line) > 88:
            pieces.append(line)
            line = ""
    if line or not pieces:
        pieces.append(line)
    body = "\n    ".join(f'"{piece}"' for piece in pieces)
    # Text holds no NUL, so its literal alone gives the length.
    return body if text else f"std::string_view(\n    {body},\n    {len(data)})"


def narrow(value: str) -> str:
    return raw(value.encode(), text=True)


def gif_frames() -> bytes:
    """4 × 4 pixels, three frames of one colour each, looping. Each pixel's code is preceded by a
    clear code, so that the LZW table never grows and every code stays 3 bits wide."""
    width = height = 4
    palette = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF1, 0, 0) + palette)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    clear, end = 4, 5
    for colour in range(3):
        out += b"\x21\xF9\x04\x04" + struct.pack("<H", 10) + b"\x00\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        codes = []
        for _ in range(width * height):
            codes += [clear, colour]
        codes.append(end)
        bits, count, data = 0, 0, bytearray()
        for code in codes:
            bits |= code << count
            count += 3
            while count >= 8:
                data.append(bits & 0xFF)
                bits >>= 8
                count -= 8
        if count:
            data.append(bits & 0xFF)
        out += b"\x02"
        for i in range(0, len(data), 255):
            chunk = data[i:i + 255]
            out += bytes([len(chunk)]) + chunk
        out += b"\x00"
    return bytes(out + b"\x3B")


def huge_png() -> bytes:
    """An RGBA PNG that claims 30000 × 30000 pixels (3.6 GB decoded) and holds two rows."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    side = 30000
    rows = zlib.compress(bytes(2 * (1 + side * 4)), 9)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", rows) + chunk(b"IEND", b""))


def fields(name):
    """The lines openssl printed, as key=value."""
    out = {}
    for line in text(f"{name}.fields").splitlines():
        key, _, value = line.partition("=")
        out[key.strip()] = value.strip()
    return out


def expectation(variable, name):
    f = fields(name)
    return f"""inline constexpr CertificateFields {variable} = {{
    {narrow(f["subject"])},
    {narrow(f["issuer"])},
    {narrow(f["notBefore"])},
    {narrow(f["notAfter"])},
    {narrow(f["serial"])},
    {narrow(f["sha256 Fingerprint"])},
    {narrow(f["sha1 Fingerprint"])},
    {narrow(f.get("san", ""))}}};
"""


header = f"""// Generated by scripts/viewer_fixtures.sh with openssl and Python; do not edit.
// Certificates and keys made by openssl, with the fields openssl prints for them, and images
// that Qt cannot write.
#pragma once

#include <string_view>

namespace fixtures {{

// As `openssl x509 -noout -nameopt utf8,sep_comma_plus_space,space_eq -subject -issuer -startdate
// -enddate -serial -fingerprint -sha256` (and -sha1, -ext subjectAltName) print them.
struct CertificateFields {{
  std::string_view subject;
  std::string_view issuer;
  std::string_view not_before;  // "Jan  1 00:00:00 2020 GMT"
  std::string_view not_after;
  std::string_view serial;  // upper-case hex, no separators
  std::string_view sha256;  // colon-separated upper-case hex
  std::string_view sha1;
  std::string_view alternative_names;  // "DNS:a, IP Address:192.0.2.1", empty when none
}};

// The CA (EC P-256, self-signed) and the leaf it signs (RSA 2048).
inline constexpr std::string_view kCaPem = {narrow(text("ca.pem"))};
inline constexpr std::string_view kLeafPem = {narrow(text("leaf.pem"))};
inline constexpr std::string_view kLeafDer = {raw((work / "leaf.der").read_bytes())};
// The leaf then the CA, as PKCS#7 SignedData with no signers.
inline constexpr std::string_view kChainP7bDer = {raw((work / "chain.p7b").read_bytes())};
inline constexpr std::string_view kChainP7bPem = {narrow(text("chain.p7b.pem"))};
// Valid from 2020-01-01 to 2021-01-01, signed by the CA.
inline constexpr std::string_view kExpiredPem = {narrow(text("expired.pem"))};
// Subject "O = <i>Quorvane & co, CN = <b>markup.example".
inline constexpr std::string_view kMarkupPem = {narrow(text("markup.pem"))};

{expectation("kCaFields", "ca")}
{expectation("kLeafFields", "leaf")}
{expectation("kExpiredFields", "expired")}
// The CA's key as PKCS#8, its public key, and the same key encrypted (pass phrase "quorvane").
inline constexpr std::string_view kEcPrivateKeyPem = {narrow(text("ca.key"))};
inline constexpr std::string_view kEcPublicKeyPem = {narrow(text("ca.pub"))};
inline constexpr std::string_view kEncryptedKeyPem = {narrow(text("encrypted.key"))};
// "-----BEGIN RSA PRIVATE KEY-----", 1024 bits.
inline constexpr std::string_view kRsaPrivateKeyPem = {narrow(text("rsa1024.key"))};

// 4 × 4 pixels, three frames (red, green, blue), 0.1 s each, looping.
inline constexpr std::string_view kAnimatedGif = {raw(gif_frames())};
// An RGBA PNG whose header claims 30000 × 30000 pixels, with two rows of data.
inline constexpr std::string_view kHugePng = {raw(huge_png())};

}}  // namespace fixtures
"""
output.write_text(header)
print(f"wrote {output}")
PYTHON
