#include "ContentType.h"

#include <QByteArray>
#include <QFileInfo>
#include <QMimeDatabase>
#include <algorithm>

#include "CodecViews.h"
#include "NumberText.h"
#include "der_kind.h"
#include "inflate.h"

namespace {

// The types RFC 5280, 2986, 5958 and 8551 give the DER structures, and PKCS#12's usual one. A
// public key has none.
QLatin1StringView DerTypeName(codec::DerKind kind) {
  switch (kind) {
    case codec::DerKind::Certificate:
      return QLatin1StringView("application/pkix-cert");
    case codec::DerKind::CertificateRequest:
      return QLatin1StringView("application/pkcs10");
    case codec::DerKind::Crl:
      return QLatin1StringView("application/pkix-crl");
    case codec::DerKind::PrivateKey:
      return QLatin1StringView("application/pkcs8");
    case codec::DerKind::EncryptedPrivateKey:
      return QLatin1StringView("application/pkcs8-encrypted");
    case codec::DerKind::Pkcs7:
      return QLatin1StringView("application/pkcs7-mime");
    case codec::DerKind::Pkcs12:
      return QLatin1StringView("application/x-pkcs12");
    case codec::DerKind::PublicKey:
    case codec::DerKind::None:
      break;
  }
  return {};
}

// The database's type, made more precise where it cannot see: DER and zlib data have no magic
// number it knows, and a tar inside a gzip shows only once inflated.
QMimeType Refined(const QMimeType& type, std::span<const std::uint8_t> head) {
  const QMimeDatabase database;
  if (type.isDefault()) {
    const QLatin1StringView der = DerTypeName(codec::RecognizeDer(head));
    if (!der.isEmpty()) return database.mimeTypeForName(der);
    if (codec::DetectCompression(head) == codec::Compression::Zlib)
      return database.mimeTypeForName(QStringLiteral("application/zlib"));
  }
  if (type.name() == QLatin1StringView("application/gzip") &&
      codec::IsTar(codec::InflateHead(head, codec::Compression::Gzip, 512))) {
    return database.mimeTypeForName(QStringLiteral("application/x-compressed-tar"));
  }
  return type;
}

struct OwnName {
  QLatin1StringView type;
  QStringView name;
  // The database's Chinese description is wrong (zlib's names another format) or half English.
  bool over_database = false;
};

// Short Chinese names of the types this program meets most, for where the database's
// descriptions are not in Chinese.
constexpr OwnName kOwnNames[] = {
    {QLatin1StringView("application/pkix-cert"), u"X.509 证书"},
    {QLatin1StringView("application/x-x509-ca-cert"), u"X.509 证书", true},
    {QLatin1StringView("application/pkcs8"), u"私钥"},
    {QLatin1StringView("application/pkcs8-encrypted"), u"加密的私钥"},
    {QLatin1StringView("application/pkcs10"), u"证书请求"},
    {QLatin1StringView("application/pkix-crl"), u"证书吊销列表"},
    {QLatin1StringView("application/pkcs7-mime"), u"PKCS#7 证书链"},
    {QLatin1StringView("application/x-pkcs7-certificates"), u"PKCS#7 证书链"},
    {QLatin1StringView("application/pkcs12"), u"PKCS#12 证书包"},
    {QLatin1StringView("application/gzip"), u"gzip 压缩数据"},
    {QLatin1StringView("application/zlib"), u"zlib 压缩数据", true},
    {QLatin1StringView("application/x-compressed-tar"), u"tar.gz 归档"},
};

// The types whose bytes may hold more than one certificate.
constexpr QLatin1StringView kCertificateTypes[] = {
    QLatin1StringView("application/pkix-cert"),
    QLatin1StringView("application/x-x509-ca-cert"),
    QLatin1StringView("application/pkcs7-mime"),
    QLatin1StringView("application/x-pkcs7-certificates"),
};

// Where the suffix people give these files differs from the database's first one.
constexpr std::pair<QLatin1StringView, QLatin1StringView> kOwnSuffixes[] = {
    {QLatin1StringView("application/pkcs8"), QLatin1StringView("key")},
    {QLatin1StringView("application/pkcs8-encrypted"), QLatin1StringView("key")},
    {QLatin1StringView("application/pkcs7-mime"), QLatin1StringView("p7b")},
    {QLatin1StringView("application/pkcs10"), QLatin1StringView("csr")},
};

const OwnName* FindOwnName(const QMimeType& type) {
  const auto own = std::find_if(std::begin(kOwnNames), std::end(kOwnNames),
                                [&](const OwnName& name) { return type.name() == name.type; });
  return own == std::end(kOwnNames) ? nullptr : own;
}

// A description in English (or with no letters beyond ASCII's), out of place in a Chinese sentence.
bool IsAscii(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// "×144" of a bundle's certificates, "×40+" when the head holds 40 and the rest may hold more.
QString CertificateCount(const QMimeType& type, const codec::ByteSample& bytes) {
  const bool holds = std::any_of(std::begin(kCertificateTypes), std::end(kCertificateTypes),
                                 [&](QLatin1StringView name) { return type.inherits(name); });
  const std::size_t count = holds ? codec::CountCertificates(bytes.head) : 0;
  if (count < 2) return {};
  return QStringLiteral(" ×%1%2").arg(count).arg(bytes.Whole() ? QString() : QStringLiteral("+"));
}

}  // namespace

QMimeType ContentType(std::span<const std::uint8_t> head, const codec::Base64Wrappers& wrappers) {
  const QMimeDatabase database;
  const QMimeType named = database.mimeTypeForName(QString::fromStdString(wrappers.ContentType()));
  return Refined(named.isValid() ? named : database.mimeTypeForData(RawBytes(head)), head);
}

QMimeType FileContentType(const QString& path, std::span<const std::uint8_t> head) {
  return Refined(
      QMimeDatabase().mimeTypeForFileNameAndData(QFileInfo(path).fileName(), RawBytes(head)), head);
}

QString TypeDescription(const QMimeType& type) {
  if (!type.isValid() || type.isDefault()) return QStringLiteral("二进制数据");
  const QString comment = type.comment();
  const OwnName* own = FindOwnName(type);
  if (own != nullptr && (own->over_database || IsAscii(comment))) return own->name.toString();
  if (!IsAscii(comment)) return comment;
  // "PNG 文件": the type's name people know, from its suffix.
  const QString suffix = type.preferredSuffix();
  return suffix.isEmpty() ? QStringLiteral("二进制数据")
                          : suffix.toUpper() + QStringLiteral(" 文件");
}

QString TypeDescription(const QMimeType& type, const codec::ByteSample& bytes) {
  if (type.isDefault() && codec::RecognizeDer(bytes.head) == codec::DerKind::PublicKey)
    return QStringLiteral("公钥");
  return TypeDescription(type) + CertificateCount(type, bytes);
}

QString ByteCountText(std::size_t count) {
  return GroupedDigits(static_cast<qint64>(count)) + QStringLiteral(" 字节");
}

QString BytesDescription(const QMimeType& type, std::size_t count) {
  return TypeDescription(type) + QStringLiteral("，") + ByteCountText(count);
}

QString BytesDescription(const QMimeType& type, const codec::ByteSample& bytes) {
  return TypeDescription(type, bytes) + QStringLiteral("，") + ByteCountText(bytes.count);
}

QString FileSuffix(const QMimeType& type) {
  for (const auto& [name, suffix] : kOwnSuffixes) {
    if (type.name() == name) return suffix;
  }
  const QString suffix = type.isValid() ? type.preferredSuffix() : QString();
  return suffix.isEmpty() ? QStringLiteral("bin") : suffix;
}
