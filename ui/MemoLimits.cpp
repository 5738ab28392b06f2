#include "MemoLimits.h"

#include <QFile>
#include <QLocale>

#include "NumberText.h"

namespace {

// What a memo spends per character at its peak: the document's buffer, which grows by doubling,
// its blocks and fragments, and the text a large replacement keeps for undo (window_bench measures
// 2.3 times the text's UTF-16 size).
constexpr qint64 kBytesPerCharacter = 3 * sizeof(QChar);
// Left for the rest of the program and the desktop.
constexpr qint64 kReserve = qint64{256} << 20;

}  // namespace

TextTooLarge::TextTooLarge(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()) {}

std::optional<qint64> AvailableMemory() {
  // Linux says in /proc/meminfo how much it can give without swapping, page cache included;
  // elsewhere the limit is left to allocation failures.
  QFile info(QStringLiteral("/proc/meminfo"));
  if (!info.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
  for (QByteArray line = info.readLine(); !line.isEmpty(); line = info.readLine()) {
    if (!line.startsWith("MemAvailable:")) continue;
    bool ok = false;
    const qint64 kilobytes = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
    if (ok) return kilobytes * 1024;
  }
  return std::nullopt;
}

void CheckRoomForText(qsizetype characters, qsizetype more, qsizetype limit,
                      const std::function<std::optional<qint64>()>& available) {
  if (characters > limit) {
    throw TextTooLarge(QStringLiteral("文本过大：文本框最多容纳 %1 个字符，这段文本有 %2 个字符")
                           .arg(GroupedDigits(limit), GroupedDigits(characters)));
  }
  // Small texts need no look: reading what the system has costs more than they do.
  if (more < (qsizetype{1} << 20)) return;
  const qint64 needed = more * kBytesPerCharacter;
  const std::optional<qint64> free = available();
  if (free && needed > *free - kReserve) {
    throw TextTooLarge(QStringLiteral("内存不足：这段文本需要约 %1 内存，本机只有 %2 可用")
                           .arg(ReadableSize(needed), ReadableSize(std::max<qint64>(*free, 0))));
  }
}

QString ReadableSize(qint64 bytes) {
  const QLocale locale(QLocale::Chinese, QLocale::China);
  return locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}
