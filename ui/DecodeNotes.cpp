#include "DecodeNotes.h"

#include <QMimeType>

#include "ContentType.h"

namespace {

const QString kUrlSafeHint =
    QStringLiteral("这段 Base64 含 URL 安全字符（- _）：可在右键菜单中选择「URL 安全字母表」");
const QString kUtf8Hint =
    QStringLiteral("这段文字像是 UTF-8 编码：可在右键菜单「文本编码」中选择 UTF-8");

// Bytes that read as no text: binary content, named by its type, or text in another encoding.
QString NotTextHint(const codec::DecodeHints& hints) {
  const QMimeType type = ContentType(hints.decoded.head, hints.wrappers);
  if (type.inherits(QStringLiteral("text/plain"))) {
    return QStringLiteral("解密结果不是所选编码的文本（%1）：可在右键菜单「文本编码」中另选")
        .arg(ByteCountText(hints.decoded.count));
  }
  return QStringLiteral("解密结果不是文本：%1（右键菜单可另存为文件）")
      .arg(BytesDescription(type, hints.decoded.count));
}

QStringList WrapperNotes(const codec::Base64Wrappers& wrappers) {
  QStringList notes;
  if (wrappers.data_uri) {
    notes << QStringLiteral("已跳过 data: URI 头部（%1）")
                 .arg(QString::fromStdString(wrappers.media_type));
  }
  if (!wrappers.pem_labels.empty()) {
    QStringList labels;
    for (const std::string& label : wrappers.pem_labels)
      labels << QString::fromStdString(label);
    notes << QStringLiteral("已跳过 PEM 边界行（%1）").arg(labels.join(QStringLiteral("、")));
  }
  if (wrappers.escapes) notes << QStringLiteral("已按转义字符（\\n 等）读取");
  return notes;
}

}  // namespace

QStringList DecodeNotes(const codec::DecodeHints& hints) {
  QStringList notes;
  if (hints.looks_url_safe) notes << kUrlSafeHint;
  // Well-formed UTF-8 is text, only in another encoding: its own hint says which.
  if (!hints.reads_as_text && !hints.looks_like_utf8) notes << NotTextHint(hints);
  if (hints.looks_like_utf8) notes << kUtf8Hint;
  return notes + WrapperNotes(hints.wrappers);
}
