// Whether decoded bytes are a private key, so that a file of them is made readable by its owner
// only. Only the start of the bytes is looked at, as it is for every other guess at what bytes are.
#pragma once

#include <cstdint>
#include <span>

#include "base64_wrappers.h"

namespace codec {

// True when a PEM label of the text names a private key ("PRIVATE KEY", "RSA PRIVATE KEY",
// "OPENSSH PRIVATE KEY", "PGP PRIVATE KEY BLOCK"…), or when `head` starts as one (der_kind.h
// reads the DER ones):
//  - PKCS#8 PrivateKeyInfo: SEQUENCE { INTEGER 0 or 1, SEQUENCE { OID … }, OCTET STRING … };
//  - PKCS#8 EncryptedPrivateKeyInfo: SEQUENCE { SEQUENCE { OID of a password-based scheme of
//    PKCS#5 or PKCS#12 … }, OCTET STRING … };
//  - PKCS#1 RSAPrivateKey, and the DSA key of the same form: SEQUENCE { INTEGER 0 or 1, then at
//    least three more INTEGERs };
//  - SEC1 ECPrivateKey: SEQUENCE { INTEGER 1, OCTET STRING … };
//  - an OpenSSH key: "openssh-key-v1" and a zero byte.
// `head` may end anywhere: an element cut off by its end counts as present once its tag and
// length are, and nothing past `head` is read.
bool IsPrivateKey(std::span<const std::uint8_t> head, const Base64Wrappers& wrappers);

}  // namespace codec
