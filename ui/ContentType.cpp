#include "ContentType.h"

#include <QByteArray>
#include <QFileInfo>
#include <QMimeDatabase>

#include "CodecViews.h"
#include "NumberText.h"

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
  return GroupedDigits(static_cast<qint64>(count)) + QStringLiteral(" 字节");
}

QString BytesDescription(const QMimeType& type, std::size_t count) {
  return TypeDescription(type) + QStringLiteral("，") + ByteCountText(count);
}

QString FileSuffix(const QMimeType& type) {
  const QString suffix = type.isValid() ? type.preferredSuffix() : QString();
  return suffix.isEmpty() ? QStringLiteral("bin") : suffix;
}
