// How a memo's document holds the kind of each block separator: in the separator's own character
// format. Each separator is a character of the document with a format of its own: removing one
// takes its kind with it, the others keep theirs whatever blocks are split or merged, and undo
// brings formats back with the characters. (A block format would not do: a block merged with an
// empty one before it takes the format of the block after.)
#pragma once

#include <QString>
#include <QStringView>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <vector>

#include "MemoText.h"

// The format a separator of `kind` is inserted with.
QTextCharFormat FormatFor(BreakKind kind);

// The kind of the separator before `block`: the block's char format is the separator's.
BreakKind BreakBefore(const QTextBlock& block);

// The kinds of the separators from document position `from` up to `to`, in order.
std::vector<BreakKind> BreaksBetween(const QTextDocument& document, int from, int to);

// A QString over characters that outlive it, so that handing a slice of a 10 MB text to the
// document, which copies it anyway, makes no copy of its own.
inline QString RawString(QStringView view) {
  return QString::fromRawData(view.data(), view.size());
}
