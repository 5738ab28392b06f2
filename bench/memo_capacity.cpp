// How far a memo goes: fills the lower memo of the real window (offscreen) with CHARACTERS
// characters of lined Base64 text, the way the commands fill it, with the memo's character limit
// lifted (its memory checks stay), then does what a user does with the text and tells which steps
// worked. Run one size per process, one at a time, as
//   build/bench/memo_capacity CHARACTERS
// e.g. 536870912 (2^29, the limit the program sets) or 2170000000, where Qt's document crashes
// while it takes the text. A text of N characters needs about 3.7 N bytes resident at its peak
// (8 GB at 2^31): watch the run's memory and stop it before the machine runs short.
//
// It prints one line, a step at a time so that a crash shows how far it got:
//   characters, fill (the memo takes the text a piece at a time), paint, scroll (the scroll bar set
//   to its maximum shows the last line), end (Ctrl+End puts the cursor at the end, in view), type
//   (a character typed there), read (the exact text read back a piece at a time has the right
//   length and ends with the typed character), select (Ctrl+A selects every character), then the
//   seconds each took, the scroll bar's maximum, and the peak resident memory (VmHWM).
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <new>
#include <string>

#include "Application.h"
#include "LargeBuffers.h"
#include "Memo.h"
#include "Unit1.h"

namespace {

// A piece of lines of 76 Base64 characters each, with CR LF between them, as the encoder writes
// them; its length is a whole number of lines.
QString LinedPiece() {
  const QString alphabet =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
  constexpr int kLines = 840;
  QString piece;
  piece.reserve(kLines * 78);
  for (int line = 0; line < kLines; ++line) {
    for (int i = 0; i < 76; ++i)
      piece += alphabet[(line + i) % alphabet.size()];
    piece += QStringLiteral("\r\n");
  }
  return piece;
}

long PeakResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
  }
  return 0;
}

void Paint(QWidget* memo) {
  memo->repaint();
  QApplication::processEvents();
}

void Press(QWidget* memo, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(memo, &press);
  Paint(memo);
}

// Runs the steps in order, each after the one before worked, and prints each outcome at once.
class Steps {
 public:
  template <class Step>
  void Run(const char* name, Step step) {
    if (!failed_) {
      QElapsedTimer timer;
      timer.start();
      bool worked = false;
      try {
        worked = step();
      } catch (const std::exception& failure) {
        std::printf("[%s: %s] ", name, failure.what());
      }
      failed_ = !worked;
      times_ += QStringLiteral(" %1=%2").arg(QString::fromUtf8(name)).arg(timer.elapsed() / 1e3);
      std::printf("%s=%s ", name, worked ? "ok" : "FAIL");
    } else {
      std::printf("%s=- ", name);
    }
    std::fflush(stdout);
  }
  const QString& Times() const { return times_; }

 private:
  bool failed_ = false;
  QString times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CHARACTERS\n", argv[0]);
    return 2;
  }
  SetUpAllocatorForLargeBuffers();
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application application(argc, argv);
  const qsizetype length = std::strtoll(argv[1], nullptr, 10);

  TForm1 form;
  form.show();
  auto* memo = form.findChild<TMemo*>(QStringLiteral("Memo2"));
  memo->SetCharacterLimit(std::numeric_limits<qsizetype>::max());
  Paint(memo);
  QScrollBar* scroll_bar = memo->verticalScrollBar();
  const QRect view = memo->viewport()->rect();
  std::printf("N=%lld memo=%dx%d ", static_cast<long long>(length), memo->width(), memo->height());

  Steps steps;
  steps.Run("fill", [&] {
    const QString piece = LinedPiece();
    return memo->WriteExactText([&](const TMemo::PieceWriter& write) {
      for (qsizetype at = 0; at < length; at += piece.size())
        write(QStringView(piece).first(std::min(piece.size(), length - at)));
      return true;
    });
  });
  steps.Run("paint", [&] {
    Paint(memo);
    return true;
  });
  steps.Run("scroll", [&] {
    scroll_bar->setValue(scroll_bar->maximum());
    Paint(memo);
    // The line at the bottom of the view is the document's last.
    const QTextBlock bottom = memo->cursorForPosition(QPoint(1, view.height() - 2)).block();
    return scroll_bar->value() == scroll_bar->maximum() && bottom == memo->document()->lastBlock();
  });
  steps.Run("end", [&] {
    Press(memo, Qt::Key_End, Qt::ControlModifier);
    return memo->textCursor().atEnd() && view.contains(memo->cursorRect().center());
  });
  steps.Run("type", [&] {
    const int before = memo->document()->characterCount();
    Press(memo, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    return memo->document()->characterCount() == before + 1 && memo->textCursor().atEnd();
  });
  steps.Run("read", [&] {
    qsizetype read = 0;
    QChar last;
    memo->ReadExactText([&](QStringView piece) {
      read += piece.size();
      last = piece.back();
      return true;
    });
    return read == length + 1 && last == u'x';
  });
  steps.Run("select", [&] {
    Press(memo, Qt::Key_A, Qt::ControlModifier);
    const QTextCursor cursor = memo->textCursor();
    return cursor.selectionStart() == 0 &&
           cursor.selectionEnd() == memo->document()->characterCount() - 1;
  });
  // The block at the top of the view, after the scroll to the end.
  const int top = memo->cursorForPosition(QPoint(1, 1)).blockNumber();
  std::printf("|%s doc_chars=%d blocks=%d scroll_max=%d top_block=%d peak_rss_mb=%ld\n",
              qPrintable(steps.Times()), memo->document()->characterCount(),
              memo->document()->blockCount(), scroll_bar->maximum(), top, PeakResidentMegabytes());
}
