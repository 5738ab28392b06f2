// A walk over DER (X.690) just deep enough for the certificate view to find its way inside
// certificates and PKCS#7: an element is its tag and views of its bytes, never a copy, and nothing
// outside the bytes given is read. Definite lengths of up to four bytes only: BER's indefinite
// ones appear in streamed S/MIME, not in certificates or files of them.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <optional>

namespace der {

constexpr char kSequence = 0x30;
constexpr char kSet = 0x31;
constexpr char kOid = 0x06;
// [0], constructed: an EXPLICIT tag, or an IMPLICIT SET or SEQUENCE.
constexpr char kContext0 = static_cast<char>(0xA0);

struct Element {
  char tag;
  QByteArrayView whole;  // tag, length and contents
  QByteArrayView contents;
};

// The element at the start of `bytes`, when its tag and length are there and its contents fit.
std::optional<Element> ElementAt(QByteArrayView bytes);
// The elements inside a constructed one, in order, up to the first that does not fit.
QList<Element> Fields(QByteArrayView contents);
// Field `index` of `fields` when it has `tag`.
std::optional<Element> FieldWithTag(const QList<Element>& fields, qsizetype index, char tag);

}  // namespace der
