// How much text a memo may hold, checked before any of it goes in.
//
// Qt's text document counts positions in int: bench/memo_capacity filled a memo with 2.12 billion
// characters and used it as a user would, while 2.14 billion crashed inside the document
// (QTextDocumentPrivate::unite, as a 2 GB file's Base64 text did). A memo holds at most a quarter
// of that, 2^29 characters (a 380 MB file's Base64 text), which is also far more than anyone reads
// in a text box; larger texts go to files. Memory is the other limit: the machine must have room
// for the text, the document's copy of it and the text kept for undo before the first character
// goes in, since the system would rather end the program than fail an allocation once memory is
// overcommitted.
#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <stdexcept>

inline constexpr qsizetype kMemoCharacterLimit = qsizetype{1} << 29;

// A text that a memo can't hold; the message says why, in the program's language.
class TextTooLarge : public std::runtime_error {
 public:
  explicit TextTooLarge(const QString& message);
  QString Message() const { return QString::fromUtf8(what()); }
};

// The memory the system can still give without swapping, when it says.
std::optional<qint64> AvailableMemory();

// Throws TextTooLarge when `characters` pass `limit`, or when taking `more` of them into a memo
// would need more memory than the system has to give (looked at only when `more` is a million or
// more).
// `available` is what the system has to give, when it says.
void CheckRoomForText(qsizetype characters, qsizetype more, qsizetype limit,
                      const std::function<std::optional<qint64>()>& available = AvailableMemory);

// A size in bytes as people read it: "1.5 GB", "300 MB", "12 KB".
QString ReadableSize(qint64 bytes);
