#include "DecodeNotes.h"

#include <QAction>
#include <QMimeType>
#include <algorithm>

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
  return QStringLiteral("解密结果不是文本：%1：点击查看")
      .arg(BytesDescription(type, hints.decoded));
}

const QString kNestedHint = QStringLiteral("解密结果本身又是 Base64 文本：点击此处再解密一次");

// The lines of a line-by-line 解密 that were not Base64 text, the first few by number.
QString FailedLinesNote(const std::vector<std::size_t>& lines) {
  constexpr std::size_t kNamed = 5;
  QStringList numbers;
  for (std::size_t i = 0; i < std::min(lines.size(), kNamed); ++i)
    numbers << QString::number(lines[i]);
  const QString more =
      lines.size() > kNamed ? QStringLiteral("等 %1 行").arg(lines.size()) : QStringLiteral("行");
  return QStringLiteral("第 %1 %2不是有效的 Base64，已尽量解码")
      .arg(numbers.join(QStringLiteral("、")), more);
}

QString CharsetNote(const codec::DecodeHints& hints) {
  const QString charset = QString::fromStdString(hints.wrappers.charset);
  if (hints.charset_read) return QStringLiteral("已按文本声明的字符集 %1 解码").arg(charset);
  return QStringLiteral("文本声明的字符集 %1 无法识别，已按所选编码解码").arg(charset);
}

QStringList FormNotes(const codec::DecodeHints& hints) {
  QStringList notes;
  for (const std::string& note : hints.wrappers.form_notes)
    notes << QString::fromStdString(note);
  return notes;
}

QStringList WrapperNotes(const codec::Base64Wrappers& wrappers) {
  QStringList notes;
  if (wrappers.data_uri) {
    notes << QStringLiteral("已跳过 data: URI 头部（%1）")
                 .arg(QString::fromStdString(wrappers.media_type));
    if (wrappers.data_uris > 1) {
      notes << QStringLiteral("文本中共有 %1 个 data: URI，已解码第一个").arg(wrappers.data_uris);
    }
    if (wrappers.percent) notes << QStringLiteral("data: URI 的内容已先按 URL 编码（%XX）还原");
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
  // Line by line, a line that is no Base64 text explains the bytes that are no text.
  if (!hints.failed_lines.empty()) status.notes << FailedLinesNote(hints.failed_lines);
  const QAction* entry =
      hints.likely_encoding ? choices.EncodingEntry(*hints.likely_encoding) : nullptr;
  if (!hints.reads_as_text) {
    // Bytes of a known type other than text are not text in any encoding. Text that reads in
    // another, as the encoding hint says, needs no note that it is not in this one, even when its
    // content shows no type (UTF-16 has zero bytes).
    const QMimeType type = ContentType(hints.decoded.head, hints.wrappers);
    const bool other_type = !type.inherits(QStringLiteral("text/plain")) && !type.isDefault();
    if (entry == nullptr || other_type) {
      // Bytes of a type of their own are worth a look in the viewer.
      if (status.notes.isEmpty() && other_type) status.view_offered = true;
      status.notes << NotTextHint(type, hints);
    }
  }
  if (entry != nullptr) {
    if (status.notes.isEmpty()) status.offered = hints.likely_encoding;
    status.notes << LikelyEncodingHint(*hints.likely_encoding, *entry);
  }
  if (hints.nested_base64) {
    if (status.notes.isEmpty()) status.decode_again = true;
    status.notes << kNestedHint;
  }
  status.notes << FormNotes(hints);
  status.notes << WrapperNotes(hints.wrappers);
  if (!hints.wrappers.charset.empty()) status.notes << CharsetNote(hints);
  return status;
}
