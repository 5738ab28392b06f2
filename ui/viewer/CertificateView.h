// TCertificateView, the viewer's "证书" tab: the X.509 certificates in decoded bytes (PEM, DER,
// PKCS#7; one, a chain or a whole bundle of trusted roots), each with its subject, issuer,
// validity, serial, alternative names, key and fingerprints (CertificateFields.h), under a count
// at the top. Keys in the bytes are named by kind and size ("私钥：EC 256 位") and nothing more:
// the view never shows key material. The text can be selected and copied.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

class QLabel;
class QTextEdit;

class TCertificateView : public QWidget {
  Q_OBJECT

 public:
  explicit TCertificateView(QWidget* parent = nullptr);

  // Shows what `bytes` hold and returns how many certificates that is. Keys alone count 0, though
  // the view shows them and Facts() names them.
  int SetBytes(const QByteArray& bytes);
  // "共 3 个证书", with the key when there is one ("，私钥：EC 256 位") or how many keys there are;
  // empty when the bytes hold neither.
  QString Facts() const;
  // The view's text, as plain text.
  QString Text() const;

 private:
  QLabel* summary_;
  QTextEdit* text_;
  QString facts_;
};
