/*
 * Turns a parsed certificate into labelled lines of text, and a key's facts into a short phrase.
 * CertificateFields builds the list in display order from small formatters: Name joins subject and
 * issuer attributes, AlternativeNames the further names, TimeText and ColonHex dates and digests.
 * The only input besides the certificate is the time to judge validity against, so the same
 * arguments give the same list. KeyKind serves both the public key line here and KeyText.
 */
#include "CertificateFields.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// The order of X.520 names in most certificates, from the widest to the narrowest.
const QList<QByteArray>& UsualOrder() {
  static const QList<QByteArray> order{"C", "ST", "L", "O", "OU", "CN"};
  return order;
}

// Qt gives a name's attributes sorted, not in the certificate's order: the usual ones go in the
// order most certificates hold them and openssl then prints them, the others after.
QString Name(const QList<QByteArray>& present,
             const std::function<QStringList(const QByteArray&)>& values_of) {
  // Two passes: the usual attributes that are present, in the usual order, then the rest as Qt
  // gave them. With CN, O and emailAddress present the result is O, CN, emailAddress.
  QList<QByteArray> attributes;
  for (const QByteArray& attribute : UsualOrder()) {
    if (present.contains(attribute)) attributes.append(attribute);
  }
  for (const QByteArray& attribute : present) {
    if (!UsualOrder().contains(attribute)) attributes.append(attribute);
  }
  QStringList parts;
  for (const QByteArray& attribute : attributes) {
    // An attribute may occur more than once, as OU often does; each value becomes a part of its
    // own.
    for (const QString& value : values_of(attribute))
      parts << QString::fromLatin1(attribute) + QStringLiteral(" = ") + value;
  }
  return parts.isEmpty() ? QStringLiteral("（空）") : parts.join(QStringLiteral(", "));
}

QString TimeText(const QDateTime& time) {
  // The quoted 'UTC' is literal text in the format, so the time must be converted to UTC first for
  // the label to be true.
  return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
}

// In the order of the certificate: Qt's map gives the values of one kind newest first, and its
// backends insert them as they read them.
QStringList InCertificateOrder(QStringList values) {
  std::reverse(values.begin(), values.end());
  return values;
}

QString AlternativeNames(const QSslCertificate& certificate) {
  const auto names = certificate.subjectAlternativeNames();
  QStringList parts;
  // The array fixes the order of the kinds: all DNS names come first, then IP addresses, then
  // e-mail addresses. Within a kind the names keep the certificate's order.
  const std::pair<QSsl::AlternativeNameEntryType, QString> kinds[] = {
      {QSsl::DnsEntry, QStringLiteral("DNS:")},
      {QSsl::IpAddressEntry, QStringLiteral("IP Address:")},
      {QSsl::EmailEntry, QStringLiteral("email:")}};
  for (const auto& [kind, prefix] : kinds) {
    for (const QString& name : InCertificateOrder(names.values(kind)))
      parts << prefix + name;
  }
  return parts.join(QStringLiteral(", "));
}

QString AlgorithmName(QSsl::KeyAlgorithm algorithm) {
  switch (algorithm) {
    case QSsl::Rsa:
      return QStringLiteral("RSA");
    case QSsl::Dsa:
      return QStringLiteral("DSA");
    case QSsl::Ec:
      return QStringLiteral("EC");
    case QSsl::Dh:
      return QStringLiteral("DH");
    case QSsl::Opaque:
      break;
  }
  return QStringLiteral("类型无法识别");
}

// "C = CN, O = Example, CN = example.com", as openssl prints names.
QString SubjectName(const QSslCertificate& certificate) {
  return Name(certificate.subjectInfoAttributes(),
              [&](const QByteArray& attribute) { return certificate.subjectInfo(attribute); });
}

QString IssuerName(const QSslCertificate& certificate) {
  return Name(certificate.issuerInfoAttributes(),
              [&](const QByteArray& attribute) { return certificate.issuerInfo(attribute); });
}

// "01:AB:FF".
QString ColonHex(QByteArrayView bytes) {
  return QString::fromLatin1(bytes.toByteArray().toHex(':').toUpper());
}

}  // namespace

// The size is left out when the algorithm is unknown or no positive bit count was read, so the
// text is "类型无法识别" and not a kind followed by "0 位".
QString KeyKind(const TKeyFacts& key) {
  if (key.algorithm == QSsl::Opaque || key.bits <= 0) return AlgorithmName(key.algorithm);
  return QStringLiteral("%1 %2 位").arg(AlgorithmName(key.algorithm)).arg(key.bits);
}

QString KeyText(const TKeyFacts& key) {
  const QString kind = key.is_private ? QStringLiteral("私钥") : QStringLiteral("公钥");
  // Tested before the kind: an encrypted key was never read, so its algorithm is still Opaque and
  // KeyKind would call it unrecognised.
  if (key.encrypted) return kind + QStringLiteral("：已加密，未读取");
  return kind + QStringLiteral("：") + KeyKind(key);
}

QList<TCertificateField> CertificateFields(const QSslCertificate& certificate,
                                           const QDateTime& now) {
  QList<TCertificateField> fields;
  fields.append({QStringLiteral("使用者"), SubjectName(certificate)});
  fields.append({QStringLiteral("颁发者"),
                 IssuerName(certificate) +
                     (certificate.isSelfSigned() ? QStringLiteral("（自签名）") : QString())});
  const QDateTime from = certificate.effectiveDate();
  const QDateTime to = certificate.expiryDate();
  // Both comparisons are strict, so a certificate is still valid at the exact moment its period
  // starts or ends. The flags set the suffix as well as the field's alert, which keeps text and
  // highlighting in step.
  const bool early = now < from;
  const bool expired = to < now;
  fields.append({QStringLiteral("有效期自"),
                 TimeText(from) + (early ? QStringLiteral("（尚未生效）") : QString()), early});
  fields.append({QStringLiteral("有效期至"),
                 TimeText(to) + (expired ? QStringLiteral("（已过期）") : QString()), expired});
  // Qt gives the serial in lower-case hex with colons.
  fields.append(
      {QStringLiteral("序列号"), QString::fromLatin1(certificate.serialNumber().toUpper())});
  const QString alternative_names = AlternativeNames(certificate);
  if (!alternative_names.isEmpty()) fields.append({QStringLiteral("备用名称"), alternative_names});
  // A key that Qt cannot read still gets its line, with the text for an unknown kind.
  fields.append({QStringLiteral("公钥"), KeyKind(PublicKeyOf(certificate))});
  // The digests are taken over the certificate's DER form, so they are the same whether it came as
  // PEM or DER.
  fields.append(
      {QStringLiteral("SHA-256 指纹"), ColonHex(certificate.digest(QCryptographicHash::Sha256))});
  fields.append(
      {QStringLiteral("SHA-1 指纹"), ColonHex(certificate.digest(QCryptographicHash::Sha1))});
  return fields;
}
