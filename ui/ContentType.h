// What decoded bytes are, named by the shared MIME database (freedesktop.org's shared-mime-info,
// which Qt reads): its types, their descriptions in the user's language and their file suffixes.
// The program keeps no table of signatures of its own. What the database cannot see is read by
// the codec: certificates, keys and their containers have no magic number (der_kind.h), and a
// tar inside a gzip needs inflating to be seen (inflate.h).
#pragma once

#include <QMimeType>
#include <QString>
#include <cstdint>
#include <span>

#include "base64_wrappers.h"
#include "byte_sample.h"

// The type of bytes that start with `head`: the one their wrapper names when the database knows
// it, otherwise the one their content shows (application/octet-stream when it shows none).
QMimeType ContentType(std::span<const std::uint8_t> head, const codec::Base64Wrappers& wrappers);
// The type of a file's bytes, by its name and its content.
QMimeType FileContentType(const QString& path, std::span<const std::uint8_t> head);

// "PNG 图像": the database's description, a short Chinese one of ours for the types met most
// where the database has none in Chinese ("X.509 证书"; "PNG 文件" for the others), or "二进制数据"
// for a type it does not know.
QString TypeDescription(const QMimeType& type);
// As TypeDescription, with what the bytes add: "公钥" for a public key, which has no type of
// its own, and how many certificates a bundle holds, "X.509 证书 ×144" ("×40+" when the head
// of the bytes holds 40 and the rest may hold more).
QString TypeDescription(const QMimeType& type, const codec::ByteSample& bytes);
// "12 345 字节", digits grouped in threes.
QString ByteCountText(std::size_t count);
// "PNG 图像，12 345 字节".
QString BytesDescription(const QMimeType& type, std::size_t count);
// "X.509 证书 ×3，2 345 字节": TypeDescription(type, bytes) and their count.
QString BytesDescription(const QMimeType& type, const codec::ByteSample& bytes);
// The suffix a file of this type takes, without the dot: "png", "key" for a private key, or "bin"
// for an unknown type.
QString FileSuffix(const QMimeType& type);
