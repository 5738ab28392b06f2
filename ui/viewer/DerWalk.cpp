/*
 * Reads DER elements from a byte view, checking each length against the bytes that are left before
 * making views of them; Fields steps through neighbours with ElementAt.
 */
#include "DerWalk.h"

namespace der {

std::optional<Element> ElementAt(QByteArrayView bytes) {
  if (bytes.size() < 2) return std::nullopt;
  const auto first = static_cast<unsigned char>(bytes[1]);
  qsizetype header = 2;
  qsizetype length = first;
  if (first & 0x80) {
    const int count = first & 0x7F;
    // 0 is BER's indefinite length.
    if (count == 0 || count > 4 || bytes.size() < 2 + count) return std::nullopt;
    // The length bytes are big-endian: after 0x82, the bytes 0x01 0x0A give a length of 266 and a
    // header of 4 bytes.
    length = 0;
    for (int i = 0; i < count; ++i)
      length = (length << 8) | static_cast<unsigned char>(bytes[2 + i]);
    header += count;
  }
  if (length > bytes.size() - header) return std::nullopt;
  return Element{bytes[0], bytes.first(header + length), bytes.sliced(header, length)};
}

QList<Element> Fields(QByteArrayView contents) {
  QList<Element> fields;
  while (!contents.isEmpty()) {
    const std::optional<Element> field = ElementAt(contents);
    if (!field) break;
    fields.append(*field);
    // An element spans at least its two header bytes, so each pass shortens the rest and the loop
    // ends.
    contents = contents.sliced(field->whole.size());
  }
  return fields;
}

std::optional<Element> FieldWithTag(const QList<Element>& fields, qsizetype index, char tag) {
  if (index >= fields.size() || fields[index].tag != tag) return std::nullopt;
  return fields[index];
}

}  // namespace der
