#!/usr/bin/env python3
"""Writes tests/fixtures/jwt_cases.h: JSON Web Tokens made by Python's own hmac, base64 and json
modules, with what Python's json module shows for their headers and payloads, so that the codec's
token reader is checked against a producer that is not itself.

Run from the repository's root: python3 scripts/jwt_fixtures.py
"""

import base64
import hashlib
import hmac
import json
import pathlib
import random

OUTPUT = pathlib.Path(__file__).resolve().parent.parent / "tests" / "fixtures" / "jwt_cases.h"
SECRET = b"quorvane-test-secret"
HASHES = {"HS256": hashlib.sha256, "HS384": hashlib.sha384, "HS512": hashlib.sha512}
TIME_CLAIMS = ("exp", "iat", "nbf")


def b64url(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


def compact(value, ensure_ascii: bool) -> bytes:
    return json.dumps(value, ensure_ascii=ensure_ascii, separators=(",", ":")).encode("utf-8")


def indented(raw: bytes) -> str:
    """The JSON as Python's json module indents it, its lines broken by CR LF."""
    value = json.loads(raw.decode("utf-8"))
    return json.dumps(value, indent=2, ensure_ascii=False).replace("\n", "\r\n")


def signed(header, payload, ensure_ascii=False):
    head = b64url(compact(header, ensure_ascii))
    body = b64url(compact(payload, ensure_ascii))
    alg = header["alg"]
    signing_input = f"{head}.{body}".encode("ascii")
    signature = b"" if alg == "none" else hmac.new(SECRET, signing_input, HASHES[alg]).digest()
    return f"{head}.{body}.{b64url(signature)}", len(signature)


def time_claims(payload):
    return [(key, int(value)) for key, value in payload.items()
            if key in TIME_CLAIMS and isinstance(value, (int, float)) and value == int(value)]


def cpp_literal(text: str, prefix: str) -> str:
    escaped = []
    for c in text:
        if c in '"\\':
            escaped.append("\\" + c)
        elif c == "\r":
            escaped.append("\\r")
        elif c == "\n":
            escaped.append("\\n")
        elif ord(c) < 0x20:
            escaped.append(f"\\{ord(c):03o}")
        else:
            escaped.append(c)
    return f'{prefix}"{"".join(escaped)}"'


def jws_case(name, header, payload, ensure_ascii=False, pasted="{}"):
    token, signature_size = signed(header, payload, ensure_ascii)
    head, body, _ = token.split(".")
    payload_bytes = base64.urlsafe_b64decode(body + "=" * (-len(body) % 4))
    times = ", ".join(f"{{{cpp_literal(k, 'u')}, {v}}}" for k, v in time_claims(payload))
    header_bytes = base64.urlsafe_b64decode(head + "=" * (-len(head) % 4))
    return "\n".join([
        "    {" + cpp_literal(name, "") + ",",
        "     " + cpp_literal(pasted.format(token), "u") + ",",
        "     " + cpp_literal(header["alg"], "u") + ",",
        "     " + cpp_literal(indented(header_bytes), "u") + ",",
        "     " + cpp_literal(indented(payload_bytes), "u") + ",",
        "     " + cpp_literal(payload_bytes.decode("utf-8"), "") + ",",
        f"     {signature_size},",
        "     {" + times + "}},",
    ])


def jwe_case(name, header, rng):
    parts = [compact(header, False), rng.randbytes(256), rng.randbytes(12), rng.randbytes(37),
             rng.randbytes(16)]
    token = ".".join(b64url(part) for part in parts)
    return "\n".join([
        "    {" + cpp_literal(name, "") + ",",
        "     " + cpp_literal(token, "u") + ",",
        "     " + cpp_literal(header["alg"], "u") + ",",
        "     " + cpp_literal(header["enc"], "u") + ",",
        "     " + cpp_literal(indented(parts[0]), "u") + ",",
        f"     {len(parts[3])}}},",
    ])


def main():
    rng = random.Random(20240607)
    jws = [
        jws_case("Hs256ChineseClaims", {"alg": "HS256", "typ": "JWT"},
                 {"sub": "1234567890", "name": "张三", "iat": 1516239022, "exp": 1893456000,
                  "roles": ["管理员", "user"], "profile": {}, "groups": []}),
        # ensure_ascii writes every character beyond ASCII as \uXXXX, the emoji as a surrogate pair.
        jws_case("Hs384EscapedCharacters", {"alg": "HS384", "typ": "JWT", "kid": "钥匙-1"},
                 {"名字": "李四 😀", "note": "line\nbreak \"quoted\" back\\slash\ttab",
                  "nbf": 1700000000.0, "exp": 1.5, "big": 123456789012345678901234567890,
                  "ratio": 0.1, "ok": True, "none": None},
                 ensure_ascii=True),
        jws_case("Hs512Nested", {"alg": "HS512"},
                 {"iss": "https://issuer.example", "aud": ["a", "b"],
                  "ctx": {"iat": 1, "deep": [[1, 2], {"x": -0.5e-3}]}, "iat": 1600000000,
                  "exp": "1893456000"}),
        jws_case("UnsignedAlgNone", {"alg": "none", "typ": "JWT"},
                 {"sub": "匿名", "iat": 1516239022}),
        jws_case("AuthorizationBearer", {"alg": "HS256", "typ": "JWT"},
                 {"sub": "42", "exp": 4102444800},
                 pasted="  Authorization: Bearer {}\r\n"),
        jws_case("LowerCaseBearer", {"alg": "HS256", "typ": "JWT"}, {"sub": "43"},
                 pasted="bearer\t{}\n"),
    ]
    jwe = [
        jwe_case("RsaOaepA256Gcm", {"alg": "RSA-OAEP", "enc": "A256GCM", "kid": "密钥-1"}, rng),
    ]
    OUTPUT.write_text("\n".join([
        "// Generated by scripts/jwt_fixtures.py from Python's hmac, base64 and json modules; do not",
        "// edit. The headers and payloads are indented by Python's json module.",
        "#pragma once",
        "",
        "#include <cstddef>",
        "#include <cstdint>",
        "#include <string_view>",
        "#include <utility>",
        "#include <vector>",
        "",
        "namespace fixtures {",
        "",
        "struct SignedToken {",
        "  const char* name;",
        "  std::u16string_view pasted;",
        "  std::u16string_view alg;",
        "  std::u16string_view header;",
        "  std::u16string_view payload;",
        "  std::string_view payload_bytes;",
        "  std::size_t signature_size;",
        "  // The payload's time claims that are whole numbers, in order.",
        "  std::vector<std::pair<std::u16string_view, std::int64_t>> times;",
        "};",
        "",
        "inline const std::vector<SignedToken> kSignedTokens = {",
        *jws,
        "};",
        "",
        "struct EncryptedToken {",
        "  const char* name;",
        "  std::u16string_view pasted;",
        "  std::u16string_view alg;",
        "  std::u16string_view enc;",
        "  std::u16string_view header;",
        "  std::size_t ciphertext_size;",
        "};",
        "",
        "inline const std::vector<EncryptedToken> kEncryptedTokens = {",
        *jwe,
        "};",
        "",
        "}  // namespace fixtures",
        "",
    ]), encoding="utf-8")


if __name__ == "__main__":
    main()
