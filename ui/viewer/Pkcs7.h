// The certificates of PKCS#7 SignedData (RFC 2315), the form of .p7b and .p7c files and of the
// chains `openssl crl2pkcs7` and Windows export. QSslCertificate reads single certificates only, so
// the SignedData's certificate set is found with a walk over its DER:
//
//   ContentInfo ::= SEQUENCE { contentType OID 1.2.840.113549.1.7.2, [0] EXPLICIT SignedData }
//   SignedData ::= SEQUENCE { version INTEGER, digestAlgorithms SET, contentInfo SEQUENCE,
//                             certificates [0] IMPLICIT SET OF Certificate OPTIONAL, … }
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Each certificate as its own DER; none when `bytes` do not start with PKCS#7 SignedData in DER
// (DerWalk.h).
QList<QByteArray> Pkcs7Certificates(QByteArrayView bytes);
