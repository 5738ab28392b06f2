// What the certificate view finds in bytes: X.509 certificates in the forms people pass around
// (PEM, one or a bundle such as /etc/ssl/certs/ca-certificates.crt; DER, one or several end to
// end; PKCS#7 in DER or PEM, Pkcs7.h) and keys, of which only the kind and the size are kept.
// PEM blocks of any other kind (requests, CRLs, EC parameters) are passed over.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSsl>
#include <QSslCertificate>

struct TKeyFacts {
  bool is_private = true;
  // Encrypted with a pass phrase: nothing of it is read.
  bool encrypted = false;
  // Opaque when Qt reads no key in it (Ed25519, OpenSSH's own format…); bits are then 0.
  QSsl::KeyAlgorithm algorithm = QSsl::Opaque;
  int bits = 0;
};

struct TCertificatesFound {
  QList<QSslCertificate> certificates;
  QList<TKeyFacts> keys;
};

// In the order they come in the bytes.
TCertificatesFound FindCertificates(const QByteArray& bytes);

// The certificate's public key, read from its SubjectPublicKeyInfo on its own. Not
// QSslCertificate::publicKey(), which in Qt 6.4 dereferences a null key when OpenSSL cannot decode
// the certificate's.
TKeyFacts PublicKeyOf(const QSslCertificate& certificate);
