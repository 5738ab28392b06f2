// What decoded bytes are, named by the shared MIME database (freedesktop.org's shared-mime-info,
// which Qt reads): its types, their descriptions in the user's language and their file suffixes.
// The program keeps no table of signatures of its own.
#pragma once

#include <QMimeType>
#include <QString>
#include <cstdint>
#include <span>

#include "base64_wrappers.h"

// The type of bytes that start with `head`: the one their wrapper names when the database knows
// it, otherwise the one their content shows (application/octet-stream when it shows none).
QMimeType ContentType(std::span<const std::uint8_t> head, const codec::Base64Wrappers& wrappers);
// The type of a file's bytes, by its name and its content.
QMimeType FileContentType(const QString& path, std::span<const std::uint8_t> head);

// "PNG 图像": the database's description, or "二进制数据" for a type it does not know.
QString TypeDescription(const QMimeType& type);
// "12 345 字节", digits grouped in threes.
QString ByteCountText(std::size_t count);
// "PNG 图像，12 345 字节".
QString BytesDescription(const QMimeType& type, std::size_t count);
// The suffix a file of this type takes, without the dot: "png", or "bin" for an unknown type.
QString FileSuffix(const QMimeType& type);
