/*
 * Shows the certificates and keys found in a byte array as one rich-text page under a summary
 * line. SetBytes does the work: it has the bytes searched, builds HTML for each certificate and
 * then for the keys, and replaces the previous page. It also stores the short facts text, which
 * Facts returns until the next call.
 */
#include "CertificateView.h"

#include <QDateTime>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

#include "CertificateFields.h"
#include "CertificateReading.h"

namespace {

// The page is set as HTML, so text taken from a certificate must pass through here; otherwise a
// name with "<" in it would be read as markup.
QString Escaped(const QString& text) {
  return text.toHtmlEscaped();
}

QString CertificateHtml(int number, const QSslCertificate& certificate, const QDateTime& now) {
  const QStringList names = certificate.subjectInfo(QSslCertificate::CommonName);
  QString html = QStringLiteral("<h3>证书 %1").arg(number);
  // Appended after the number has been filled in, so a "%1" within the name stays as it is. Of
  // several common names the first is the heading.
  if (!names.isEmpty()) html += QStringLiteral("：") + Escaped(names.constFirst());
  html += QStringLiteral("</h3><table cellspacing=\"0\" cellpadding=\"2\">");
  for (const TCertificateField& field : CertificateFields(certificate, now)) {
    const QString value =
        field.alert
            ? QStringLiteral("<span style=\"color: #c00000\">%1</span>").arg(Escaped(field.value))
            : Escaped(field.value);
    // Both values go in through one arg call: with two chained calls, a "%2" inside the first
    // would be replaced by the second.
    html += QStringLiteral(
                "<tr><td style=\"white-space: nowrap; padding-right: 12px\">%1</td>"
                "<td>%2</td></tr>")
                .arg(Escaped(field.label), value);
  }
  return html + QStringLiteral("</table>");
}

QString KeysHtml(const QList<TKeyFacts>& keys) {
  QString html = QStringLiteral("<h3>密钥</h3>");
  for (const TKeyFacts& key : keys)
    html += QStringLiteral("<p>%1</p>").arg(Escaped(KeyText(key)));
  return html;
}

// One key is described by kind and size, several are only counted. Two certificates and three keys
// give "共 2 个证书，3 个密钥".
QString FactsOf(const TCertificatesFound& found) {
  QStringList facts;
  if (!found.certificates.isEmpty())
    facts << QStringLiteral("共 %1 个证书").arg(found.certificates.size());
  if (found.keys.size() == 1)
    facts << KeyText(found.keys.constFirst());
  else if (found.keys.size() > 1)
    facts << QStringLiteral("%1 个密钥").arg(found.keys.size());
  return facts.join(QStringLiteral("，"));
}

}  // namespace

TCertificateView::TCertificateView(QWidget* parent)
    : QWidget(parent), summary_(new QLabel(this)), text_(new QTextEdit(this)) {
  setObjectName(QStringLiteral("CertificateView"));
  setAccessibleName(QStringLiteral("证书"));
  summary_->setObjectName(QStringLiteral("CertificateSummary"));
  text_->setObjectName(QStringLiteral("CertificateText"));
  text_->setReadOnly(true);
  text_->setUndoRedoEnabled(false);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(summary_);
  layout->addWidget(text_, 1);
}

int TCertificateView::SetBytes(const QByteArray& bytes) {
  const TCertificatesFound found = FindCertificates(bytes);
  // Taken once, so all certificates in a bundle are judged at the same moment.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QString html;
  for (qsizetype i = 0; i < found.certificates.size(); ++i)
    html += CertificateHtml(static_cast<int>(i + 1), found.certificates[i], now);
  if (!found.keys.isEmpty()) html += KeysHtml(found.keys);
  text_->setHtml(html);
  facts_ = FactsOf(found);
  // Only the label gets the "nothing found" text; facts_ stays empty, which is how a caller of
  // Facts can tell.
  summary_->setText(facts_.isEmpty() ? QStringLiteral("没有找到证书或密钥") : facts_);
  return static_cast<int>(found.certificates.size());
}

QString TCertificateView::Facts() const {
  return facts_;
}

QString TCertificateView::Text() const {
  return summary_->text() + QLatin1Char('\n') + text_->toPlainText();
}
