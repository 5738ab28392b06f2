// Views between Qt's text and byte types and the codec's, without a copy: both sides hold UTF-16
// units and plain bytes.
#pragma once

#include <QByteArray>
#include <QStringView>
#include <cstdint>
#include <span>
#include <string_view>

#include "byte_sample.h"

inline std::u16string_view CodecView(QStringView text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

inline QStringView QtView(std::u16string_view text) {
  return {text.data(), static_cast<qsizetype>(text.size())};
}

// A QByteArray over bytes that outlive it.
inline QByteArray RawBytes(std::span<const std::uint8_t> bytes) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                 static_cast<qsizetype>(bytes.size()));
}

inline std::span<const std::uint8_t> CodecBytes(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
          static_cast<std::size_t>(bytes.size())};
}

// The start and count of `bytes`, which is what judging their type and encoding reads.
inline codec::ByteSample SampleOf(const QByteArray& bytes) {
  codec::ByteSample sample;
  sample.Add(CodecBytes(bytes));
  return sample;
}
