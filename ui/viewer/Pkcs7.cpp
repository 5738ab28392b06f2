/*
 * Walks down the DER one level at a time, from ContentInfo through SignedData to its certificate
 * set, checking a field's place and tag at each step; the first mismatch ends the walk with an
 * empty list.
 */
#include "Pkcs7.h"

#include "DerWalk.h"

namespace {

// 1.2.840.113549.1.7.2, signedData.
constexpr QByteArrayView kSignedDataOid("\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02", 9);

}  // namespace

QList<QByteArray> Pkcs7Certificates(QByteArrayView bytes) {
  using namespace der;
  const std::optional<Element> content_info = ElementAt(bytes);
  if (!content_info || content_info->tag != kSequence) return {};
  const QList<Element> outer = Fields(content_info->contents);
  const std::optional<Element> type = FieldWithTag(outer, 0, kOid);
  const std::optional<Element> content = FieldWithTag(outer, 1, kContext0);
  if (!type || type->contents != kSignedDataOid || !content) return {};
  const std::optional<Element> signed_data = FieldWithTag(Fields(content->contents), 0, kSequence);
  if (!signed_data) return {};
  const QList<Element> fields = Fields(signed_data->contents);
  // version, digestAlgorithms and contentInfo come first; the certificates, when there are any,
  // are the [0] right after them.
  if (!FieldWithTag(fields, 1, kSet)) return {};
  // CRLs are tagged [1], so where they stand fourth, with no certificates before them, nothing is
  // found.
  const std::optional<Element> certificates = FieldWithTag(fields, 3, kContext0);
  if (!certificates) return {};
  QList<QByteArray> found;
  for (const Element& certificate : Fields(certificates->contents)) {
    // `whole` keeps the tag and length that a certificate needs to be read alone, and the copy
    // outlives `bytes`.
    if (certificate.tag == kSequence) found.append(certificate.whole.toByteArray());
  }
  return found;
}
