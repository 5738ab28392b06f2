// What DER bytes are, told by the first elements of their structure: certificates, keys and the
// containers that carry them have no magic number, so the shared MIME database names them all
// "binary data". Only the start of the bytes is needed, and the bytes may be the head of longer
// ones cut anywhere: an element cut by their end counts as present once its tag and length are,
// and the checks of the elements past the cut are let go, as long as the telling ones are in.
// Nothing past the bytes is read and nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace codec {

enum class DerKind {
  None,
  // X.509: SEQUENCE { TBSCertificate SEQUENCE { [0] version?, INTEGER serial,
  // AlgorithmIdentifier, Name issuer, Validity SEQUENCE { Time, Time }, Name subject,
  // SubjectPublicKeyInfo, … }, AlgorithmIdentifier, BIT STRING }.
  Certificate,
  // PKCS#10: SEQUENCE { SEQUENCE { INTEGER 0, Name, SubjectPublicKeyInfo, [0] attributes },
  // AlgorithmIdentifier, BIT STRING }.
  CertificateRequest,
  // X.509 CRL: SEQUENCE { SEQUENCE { INTEGER 1?, AlgorithmIdentifier, Name, Time, … },
  // AlgorithmIdentifier, BIT STRING }.
  Crl,
  // PKCS#8 PrivateKeyInfo, PKCS#1 RSAPrivateKey (and the DSA key of the same form), SEC1
  // ECPrivateKey: SEQUENCE { INTEGER 0 or 1, … } as IsPrivateKey (private_key.h) describes.
  PrivateKey,
  // PKCS#8 EncryptedPrivateKeyInfo: SEQUENCE { SEQUENCE { OID of a password-based scheme … },
  // OCTET STRING }.
  EncryptedPrivateKey,
  // X.509 SubjectPublicKeyInfo: SEQUENCE { AlgorithmIdentifier, BIT STRING }.
  PublicKey,
  // PKCS#7 / CMS ContentInfo: SEQUENCE { OID 1.2.840.113549.1.7.1 to .6, [0] content }, such as
  // SignedData holding a certificate chain (.p7b) or a signed mail (.p7m, .p7s).
  Pkcs7,
  // PKCS#12 PFX: SEQUENCE { INTEGER 3, ContentInfo, MacData? }.
  Pkcs12,
};

DerKind RecognizeDer(std::span<const std::uint8_t> bytes);

// How many X.509 certificates `bytes` hold: N for N DER certificates one after another (as PEM
// blocks decode), N for PEM text holding N "-----BEGIN CERTIFICATE-----" blocks (a bundle), the
// certificates of a PKCS#7 SignedData's [0] certificates set; 0 otherwise. Of bytes cut short,
// the certificates that start before the cut.
std::size_t CountCertificates(std::span<const std::uint8_t> bytes);

}  // namespace codec
