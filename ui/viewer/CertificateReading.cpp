#include "CertificateReading.h"

#include <QSslKey>
#include <initializer_list>

#include "DerWalk.h"
#include "Pkcs7.h"

namespace {

// A key in DER is a few KB at most; larger bytes are not tried as one (Qt turns DER into PEM to
// read it, for each kind of key tried).
constexpr qsizetype kLargestDerKey = 16 * 1024;

struct PemBlock {
  QByteArray label;
  // From "-----BEGIN" to the end of "-----END …-----".
  QByteArray text;
  // Between the two lines: headers, if any, and Base64.
  QByteArray body;
};

QList<PemBlock> PemBlocks(const QByteArray& bytes) {
  static constexpr QByteArrayView kBegin("-----BEGIN ");
  static constexpr QByteArrayView kDashes("-----");
  QList<PemBlock> blocks;
  qsizetype begin = bytes.indexOf(kBegin);
  while (begin >= 0) {
    const qsizetype label_start = begin + kBegin.size();
    const qsizetype label_end = bytes.indexOf(kDashes, label_start);
    if (label_end < 0) break;
    const QByteArray label = bytes.mid(label_start, label_end - label_start);
    const QByteArray end_line = "-----END " + label + "-----";
    const qsizetype end = label.contains('\n') ? -1 : bytes.indexOf(end_line, label_end);
    if (end < 0) {
      begin = bytes.indexOf(kBegin, label_start);
      continue;
    }
    const qsizetype body_start = label_end + kDashes.size();
    blocks.append({label, bytes.mid(begin, end + end_line.size() - begin),
                   bytes.mid(body_start, end - body_start)});
    begin = bytes.indexOf(kBegin, end + end_line.size());
  }
  return blocks;
}

// Qt's Base64 decoder passes over line breaks (and anything else not Base64).
QByteArray DerOf(const PemBlock& block) {
  return QByteArray::fromBase64(block.body);
}

QList<QSslCertificate> CertificatesInDer(const QByteArray& der) {
  const QList<QByteArray> in_pkcs7 = Pkcs7Certificates(der);
  if (in_pkcs7.isEmpty()) return QSslCertificate::fromData(der, QSsl::Der);
  QList<QSslCertificate> certificates;
  for (const QByteArray& certificate : in_pkcs7)
    certificates += QSslCertificate::fromData(certificate, QSsl::Der);
  return certificates;
}

// The first kind of key Qt reads the encoding as; Opaque when none.
TKeyFacts ReadKey(const QByteArray& encoded, QSsl::EncodingFormat encoding, QSsl::KeyType type) {
  TKeyFacts facts;
  facts.is_private = type == QSsl::PrivateKey;
  for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
    const QSslKey key(encoded, algorithm, encoding, type);
    if (key.isNull()) continue;
    facts.algorithm = key.algorithm();
    facts.bits = key.length();
    break;
  }
  return facts;
}

bool IsCertificate(const QByteArray& label) {
  return label == "CERTIFICATE" || label == "X509 CERTIFICATE" || label == "TRUSTED CERTIFICATE";
}

// openssl writes "PKCS7" for crl2pkcs7 and "CMS" for signed messages; both hold SignedData.
bool IsPkcs7(const QByteArray& label) {
  return label == "PKCS7" || label == "PKCS #7 SIGNED DATA" || label == "CMS";
}

void ReadBlock(const PemBlock& block, TCertificatesFound& found) {
  if (IsCertificate(block.label)) {
    // A trusted certificate is the certificate and then openssl's trust settings, which the DER
    // reader stops at.
    found.certificates += QSslCertificate::fromData(DerOf(block), QSsl::Der).mid(0, 1);
  } else if (IsPkcs7(block.label)) {
    found.certificates += CertificatesInDer(DerOf(block));
  } else if (block.label.endsWith("PRIVATE KEY")) {
    // Not even tried: with no pass phrase to give, OpenSSL could ask for one on the terminal.
    if (block.label.startsWith("ENCRYPTED") || block.body.contains("Proc-Type: 4,ENCRYPTED")) {
      TKeyFacts encrypted;
      encrypted.encrypted = true;
      found.keys.append(encrypted);
    } else {
      found.keys.append(ReadKey(block.text, QSsl::Pem, QSsl::PrivateKey));
    }
  } else if (block.label.endsWith("PUBLIC KEY")) {
    found.keys.append(ReadKey(block.text, QSsl::Pem, QSsl::PublicKey));
  }
}

void ReadDer(const QByteArray& bytes, TCertificatesFound& found) {
  // Certificates, PKCS#7 and keys all start so; other bytes are not handed to OpenSSL at all.
  if (!bytes.startsWith(der::kSequence)) return;
  found.certificates = CertificatesInDer(bytes);
  if (!found.certificates.isEmpty() || bytes.size() > kLargestDerKey) return;
  for (QSsl::KeyType type : {QSsl::PrivateKey, QSsl::PublicKey}) {
    const TKeyFacts key = ReadKey(bytes, QSsl::Der, type);
    if (key.algorithm == QSsl::Opaque) continue;
    found.keys.append(key);
    return;
  }
}

//   Certificate ::= SEQUENCE { tbsCertificate SEQUENCE { [0] version OPTIONAL, serialNumber,
//                   signature, issuer, validity, subject, subjectPublicKeyInfo SEQUENCE, … }, … }
QByteArray SubjectPublicKeyInfo(QByteArrayView certificate) {
  using namespace der;
  const std::optional<Element> whole = ElementAt(certificate);
  if (!whole || whole->tag != kSequence) return {};
  const std::optional<Element> tbs = FieldWithTag(Fields(whole->contents), 0, kSequence);
  if (!tbs) return {};
  const QList<Element> fields = Fields(tbs->contents);
  const qsizetype version = FieldWithTag(fields, 0, kContext0) ? 1 : 0;
  const std::optional<Element> key = FieldWithTag(fields, version + 5, kSequence);
  return key ? key->whole.toByteArray() : QByteArray();
}

}  // namespace

TKeyFacts PublicKeyOf(const QSslCertificate& certificate) {
  const QByteArray key = SubjectPublicKeyInfo(certificate.toDer());
  if (key.isEmpty()) {
    TKeyFacts unread;
    unread.is_private = false;
    return unread;
  }
  return ReadKey(key, QSsl::Der, QSsl::PublicKey);
}

TCertificatesFound FindCertificates(const QByteArray& bytes) {
  TCertificatesFound found;
  const QList<PemBlock> blocks = PemBlocks(bytes);
  if (blocks.isEmpty()) {
    ReadDer(bytes, found);
    return found;
  }
  for (const PemBlock& block : blocks)
    ReadBlock(block, found);
  return found;
}
