// A certificate's fields as the certificate view shows them, with labels in Chinese and values as
// openssl prints them, so that what the view shows can be checked against `openssl x509`:
// names as "C = CN, O = …, CN = …", times in UTC, serials and fingerprints in colon-separated
// upper-case hex, alternative names as "DNS:…, IP Address:…, email:…".
#pragma once

#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include "CertificateReading.h"

struct TCertificateField {
  QString label;
  QString value;
  // Something the user should see at once: expired, not yet valid.
  bool alert = false;
};

// Subject, issuer, validity (marked "已过期" or "尚未生效" at `now`), serial, alternative names
// (when there are any), public key, SHA-256 and SHA-1 fingerprints.
QList<TCertificateField> CertificateFields(const QSslCertificate& certificate,
                                           const QDateTime& now);

// "EC 256 位", "RSA 2048 位", "类型无法识别".
QString KeyKind(const TKeyFacts& key);
// "私钥：EC 256 位", "公钥：RSA 2048 位", "私钥：已加密，未读取".
QString KeyText(const TKeyFacts& key);
