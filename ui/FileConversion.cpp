#include "FileConversion.h"

#include <QFileInfo>
#include <QSaveFile>
#include <utility>

#include "CodecViews.h"
#include "CommandRunner.h"
#include "MemoLimits.h"
#include "RegularFile.h"
#include "SafeSave.h"
#include "WriteBehind.h"
#include "base64_files.h"
#include "private_key.h"

namespace {

// Pieces of whole lines, 16384 of them: 912 KiB of bytes, or 1248 KiB of their lined Base64 text.
// Both are whole pages, so that every read and every write of a conversion in the usual format
// starts and ends on a page of the file; the page cache takes such writes a third faster than
// ones that cut pages. Large enough that reading and writing go at the disk's pace, small enough
// to stay in the cache.
constexpr qint64 kLinesPerPiece = 16384;
constexpr qint64 kBytePieceBytes = kLinesPerPiece * qint64{codec::kBytesPerLine};
constexpr qint64 kTextPieceBytes = kLinesPerPiece * qint64{codec::kLineLength + 2};
static_assert(kBytePieceBytes % 4096 == 0 && kTextPieceBytes % 4096 == 0);
// A text with a wrapper is read whole; beyond this it would take more memory than a conversion
// may, and wrapped Base64 (PEM, data URIs, escaped strings) is never that large in practice.
constexpr qint64 kWholeTextLimit = qint64{32} << 20;

// Fills `piece` from `source`, short only at the end of the file; a read may give less than asked
// anywhere, and the pieces then would no longer be whole lines.
qint64 ReadPiece(QFile& source, const QString& name, codec::Bytes& piece) {
  qint64 got = 0;
  const qint64 size = static_cast<qint64>(piece.size());
  while (got < size) {
    const qint64 n = source.read(reinterpret_cast<char*>(piece.data()) + got, size - got);
    if (n < 0) throw FileRefused(name, source.errorString());
    if (n == 0) break;
    got += n;
  }
  return got;
}

// Hands `source`'s bytes from where it stands to `take` in pieces of `piece_bytes`, counting them
// as done; false when the command is cancelled or `take` returns false.
template <class Take>
bool ReadPieces(QFile& source, const QString& name, qint64 piece_bytes, TCommandRunner& runner,
                Take take) {
  codec::Bytes piece(static_cast<std::size_t>(piece_bytes));
  for (;;) {
    const qint64 got = ReadPiece(source, name, piece);
    if (got == 0) return true;
    runner.Advance(got);
    if (!take(std::span<const std::uint8_t>(piece.data(), static_cast<std::size_t>(got))) ||
        runner.Cancelled()) {
      return false;
    }
  }
}

codec::Bytes ReadWhole(QFile& source, const QString& name) {
  if (source.size() > kWholeTextLimit) {
    throw FileRefused(name, QStringLiteral("文件中的 Base64 文本带有包装（PEM、data: URI 或转义"
                                           "字符），这样的文件最多只能解密 %1")
                                .arg(ReadableSize(kWholeTextLimit)));
  }
  source.seek(0);
  const QByteArray all = source.readAll();
  if (source.error() != QFileDevice::NoError) throw FileRefused(name, source.errorString());
  return {all.begin(), all.end()};
}

}  // namespace

bool EncodeFileInto(QFile& source, const QString& name, const QString& target,
                    const codec::Base64Format& format, TCommandRunner& runner,
                    ConversionResult& result) {
  TSafeSave save(target);
  save.Reserve(static_cast<qint64>(
      codec::EncodedLength(static_cast<std::size_t>(source.size() - source.pos()), format.lines)));
  codec::Base64FileEncoder encoder(format);
  {
    WriteBehind writer(save);
    const bool read =
        ReadPieces(source, name, kBytePieceBytes, runner, [&](std::span<const std::uint8_t> bytes) {
          result.written.Add(bytes);
          codec::ByteStream text = writer.Buffer();
          encoder.Add(bytes, text);
          writer.Write(std::move(text));
          return true;
        });
    if (!read) return false;
    codec::ByteStream text = writer.Buffer();
    encoder.Finish(text);
    writer.Write(std::move(text));
    writer.Flush();
  }
  save.Commit();
  result.note = save.Note();
  return true;
}

bool DecodeFileInto(QFile& source, const QString& name, const QString& target,
                    codec::Base64Format::Alphabet alphabet, TCommandRunner& runner,
                    ConversionResult& result) {
  codec::Base64Wrappers wrappers;
  const codec::Bytes start = DecodedFileStart(source, alphabet, &wrappers);
  TSafeSave save(target, codec::IsPrivateKey(start, wrappers) ? TSafeSave::Readers::OwnerOnly
                                                              : TSafeSave::Readers::Usual);
  codec::Base64FileDecoder decoder(alphabet);
  bool streamed = false;
  {
    WriteBehind writer(save);
    const auto write = [&](codec::ByteStream bytes) {
      result.written.Add(bytes.Content());
      writer.Write(std::move(bytes));
    };
    streamed =
        ReadPieces(source, name, kTextPieceBytes, runner, [&](std::span<const std::uint8_t> text) {
          codec::ByteStream bytes = writer.Buffer();
          if (!decoder.Add(text, bytes)) {
            writer.Write(std::move(bytes));
            return false;
          }
          write(std::move(bytes));
          return true;
        });
    if (streamed) {
      codec::ByteStream bytes = writer.Buffer();
      decoder.Finish(bytes);
      write(std::move(bytes));
    }
    writer.Flush();
  }
  if (runner.Cancelled()) return false;
  if (!streamed) {
    // A wrapper: the whole text is read and unwrapped, and what was written goes.
    save.Restart();
    result = {};
    const codec::Bytes bytes =
        codec::DecodeBase64FileBytes(ReadWhole(source, name), alphabet, &result.wrappers);
    result.written.Add(bytes);
    save.Write(bytes);
  }
  save.Commit();
  result.note = save.Note();
  return true;
}

codec::Bytes DecodedFileStart(QFile& source, codec::Base64Format::Alphabet alphabet,
                              codec::Base64Wrappers* wrappers) {
  // Base64 text enough for the bytes that tell what the bytes are, with room for a wrapper.
  constexpr qint64 kStartBytes = 96 * 1024;
  const qint64 at = source.pos();
  const QByteArray start = source.read(kStartBytes);
  source.seek(at);
  return codec::DecodeBase64FileBytes(std::span(reinterpret_cast<const std::uint8_t*>(start.data()),
                                                static_cast<std::size_t>(start.size())),
                                      alphabet, wrappers);
}
