#include "DecodeNotes.h"

#include <QAction>
#include <QMimeType>

#include "Choices.h"
#include "ContentType.h"

namespace {

const QString kUrlSafeHint =
    QStringLiteral("这段 Base64 含 URL 安全字符（- _）：可在右键菜单中选择「URL 安全字母表」");

// The name people know an encoding by, as the hint gives it.
QString EncodingName(const codec::TextEncoding& encoding) {
  switch (encoding.GetKind()) {
    case codec::TextEncoding::Kind::Utf8:
      return QStringLiteral("UTF-8");
    case codec::TextEncoding::Kind::Utf16LE:
      return QStringLiteral("UTF-16 LE");
    case codec::TextEncoding::Kind::Utf16BE:
      return QStringLiteral("UTF-16 BE");
    case codec::TextEncoding::Kind::CodePage:
      break;
  }
  switch (const int number = encoding.CodePageNumber()) {
    case 932:
      return QStringLiteral("Shift-JIS");
    case 936:
      return QStringLiteral("GBK");
    case 949:
      return QStringLiteral("EUC-KR");
    case 950:
      return QStringLiteral("Big5");
    default:
      return QStringLiteral("Windows-%1").arg(number);
  }
}

QString LikelyEncodingHint(const codec::TextEncoding& encoding, const QAction& entry) {
  return QStringLiteral("这段文字像是 %1 编码：点击此处改用「%2」重新解密")
      .arg(EncodingName(encoding), entry.text());
}

// Bytes that read as no text: binary content, named by its type, or text in another encoding.
QString NotTextHint(const QMimeType& type, const codec::DecodeHints& hints) {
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

DecodeStatus DecodeNotes(const codec::DecodeHints& hints, const TChoices& choices) {
  DecodeStatus status;
  if (hints.looks_url_safe) status.notes << kUrlSafeHint;
  const QAction* entry =
      hints.likely_encoding ? choices.EncodingEntry(*hints.likely_encoding) : nullptr;
  if (!hints.reads_as_text) {
    // Bytes of a known type other than text are not text in any encoding. Text that reads in
    // another, as the encoding hint says, needs no note that it is not in this one, even when its
    // content shows no type (UTF-16 has zero bytes).
    const QMimeType type = ContentType(hints.decoded.head, hints.wrappers);
    const bool other_type = !type.inherits(QStringLiteral("text/plain")) && !type.isDefault();
    if (entry == nullptr || other_type) {
      status.notes << NotTextHint(type, hints);
    }
  }
  if (entry != nullptr) {
    if (status.notes.isEmpty()) status.offered = hints.likely_encoding;
    status.notes << LikelyEncodingHint(*hints.likely_encoding, *entry);
  }
  status.notes << WrapperNotes(hints.wrappers);
  return status;
}
