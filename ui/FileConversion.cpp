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

// Large enough that reading and writing go at the disk's pace, small enough to stay in the cache.
constexpr qint64 kPieceBytes = qint64{1} << 20;
// A text with a wrapper is read whole; beyond this it would take more memory than a conversion
// may, and wrapped Base64 (PEM, data URIs, escaped strings) is never that large in practice.
constexpr qint64 kWholeTextLimit = qint64{32} << 20;

// Hands `source`'s bytes from where it stands to `take` a piece at a time, counting them as done;
// false when the command is cancelled or `take` returns false.
template <class Take>
bool ReadPieces(QFile& source, const QString& name, TCommandRunner& runner, Take take) {
  codec::Bytes piece(kPieceBytes);
  for (;;) {
    const qint64 got = source.read(reinterpret_cast<char*>(piece.data()), kPieceBytes);
    if (got < 0) throw FileRefused(name, source.errorString());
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
  codec::Base64FileEncoder encoder(format);
  {
    WriteBehind writer(save);
    const bool read = ReadPieces(source, name, runner, [&](std::span<const std::uint8_t> bytes) {
      result.written.Add(bytes);
      writer.Write(encoder.Add(bytes));
      return true;
    });
    if (!read) return false;
    writer.Write(encoder.Finish());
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
    streamed = ReadPieces(source, name, runner, [&](std::span<const std::uint8_t> text) {
      if (!decoder.Add(text)) return false;
      result.written.Add(decoder.Decoded());
      writer.Write(decoder.Decoded());
      return true;
    });
    if (streamed) {
      decoder.Finish();
      result.written.Add(decoder.Decoded());
      writer.Write(decoder.Decoded());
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
