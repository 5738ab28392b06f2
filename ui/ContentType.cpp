#include "ContentType.h"

#include <QByteArray>
#include <QFileInfo>
#include <QMimeDatabase>

#include "CodecViews.h"

QMimeType ContentType(std::span<const std::uint8_t> head, const codec::Base64Wrappers& wrappers) {
  const QMimeDatabase database;
  const QMimeType named = database.mimeTypeForName(QString::fromStdString(wrappers.ContentType()));
  return named.isValid() ? named : database.mimeTypeForData(RawBytes(head));
}

QMimeType FileContentType(const QString& path, std::span<const std::uint8_t> head) {
  return QMimeDatabase().mimeTypeForFileNameAndData(QFileInfo(path).fileName(), RawBytes(head));
}

QString TypeDescription(const QMimeType& type) {
  return type.isValid() && !type.isDefault() ? type.comment() : QStringLiteral("二进制数据");
}

QString ByteCountText(std::size_t count) {
  QString digits = QString::number(count);
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
    digits.insert(at, u' ');
  return digits + QStringLiteral(" 字节");
}

QString BytesDescription(const QMimeType& type, std::size_t count) {
  return TypeDescription(type) + QStringLiteral("，") + ByteCountText(count);
}

QString FileSuffix(const QMimeType& type) {
  const QString suffix = type.isValid() ? type.preferredSuffix() : QString();
  return suffix.isEmpty() ? QStringLiteral("bin") : suffix;
}
