// File to file through the codec, a piece at a time: a file's Base64 text into a file, and a
// Base64 text file's bytes into a file. Memory stays a few pieces whatever the size, and the target
// is written atomically, so that a failure or a cancel leaves no file and an existing one as it
// was. Runs on any thread; the runner (CommandRunner.h) gets the progress and says when to stop.
#pragma once

#include <QFile>
#include <QString>
#include <cstdint>
#include <span>

#include "base64_format.h"
#include "base64_wrappers.h"
#include "byte_sample.h"

class TCommandRunner;

// What a conversion wrote: the bytes' first part and count, and the wrappers read around them.
struct ConversionResult {
  codec::ByteSample written;
  codec::Base64Wrappers wrappers;
  // What the save has to say besides "saved" (TSafeSave::Note()).
  QString note;
};

// The Base64 text of `source`'s bytes, in `format`, into `target`. False when cancelled; throws
// TSaveError (SafeSave.h) when the target can't be written and FileRefused (RegularFile.h) when the
// source can't be read.
// (`name` names the source in messages.)
bool EncodeFileInto(QFile& source, const QString& name, const QString& target,
                    const codec::Base64Format& format, TCommandRunner& runner,
                    ConversionResult& result);
// The bytes of `source`'s Base64 text, its wrappers read as 解密 reads them, into `target`.
bool DecodeFileInto(QFile& source, const QString& name, const QString& target,
                    codec::Base64Format::Alphabet alphabet, TCommandRunner& runner,
                    ConversionResult& result);

// The first bytes of `source`'s Base64 text, enough to tell what they are; `source` is read from
// its start and left there.
codec::Bytes DecodedFileStart(QFile& source, codec::Base64Format::Alphabet alphabet,
                              codec::Base64Wrappers* wrappers);
