// Runs one big command or paste in the real window and tells how it ended, for running under an
// address-space limit (tests/ui/memory_limits.sh):
//   memory_limit_probe encode|decode|paste|encode-file CHARACTERS
// (encode-file drops a file of CHARACTERS bytes on the upper memo).
// Prints "result" when the command finished with the right text, "out of memory" when it showed
// the "Out of memory." box and left both memos as they were, and "no room to start" when the
// text could not even be put into the window. Exits 1 when the memos hold anything else; a crash
// is the failure this is here to catch.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <new>

#include "Application.h"
#include "LargeBuffers.h"
#include "Memo.h"
#include "ThreadStacks.h"
#include "Unit1.h"
#include "base64.h"
#include "base64_stream.h"
#include "message_box_capture.h"

namespace {

std::u16string_view View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Lines of mixed Latin and Chinese text.
QString SampleText(qsizetype length) {
  const QString words = QStringLiteral("Base64 文本转换 quick brown fox 加密解密 0123456789\r\n");
  QString text(length, Qt::Uninitialized);
  for (qsizetype i = 0; i < length; ++i)
    text[i] = words[i % words.size()];
  return text;
}

int Report(const char* outcome, bool consistent) {
  std::printf("%s\n", consistent ? outcome : "memos changed");
  return consistent ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s encode|decode|paste|encode-file CHARACTERS\n", argv[0]);
    return 2;
  }
  SetUpAllocatorForLargeBuffers();
  SetUpThreadStacks();
  Application application(argc, argv);
  Application::SetTitle(QStringLiteral("Quorvane"));
  const char* what = argv[1];
  const qsizetype length = std::strtoll(argv[2], nullptr, 10);

  TForm1 form;
  form.show();
  auto* memo1 = form.findChild<TMemo*>(QStringLiteral("Memo1"));
  auto* memo2 = form.findChild<TMemo*>(QStringLiteral("Memo2"));
  QString source;
  QTemporaryFile file;
  try {
    if (std::strcmp(what, "encode-file") == 0) {
      if (!file.open() || file.write(QByteArray(length, 'x')) != length || !file.flush()) return 1;
    } else {
      source = SampleText(length);
    }
    if (std::strcmp(what, "decode") == 0) {
      memo2->SetExactText(codec::EncodeBase64Text(View(source)));
    } else if (std::strcmp(what, "encode") == 0) {
      memo1->SetExactText(source);
    } else if (std::strcmp(what, "paste") == 0) {
      QApplication::clipboard()->setText(source);
    }
    QApplication::processEvents();
  } catch (const std::bad_alloc&) {
    std::printf("no room to start\n");
    return 0;
  }
  const qsizetype length1 = memo1->document()->characterCount();
  const qsizetype length2 = memo2->document()->characterCount();

  const auto shown = CaptureMessageBox([&] {
    // Queued, so that the command runs from the event loop and a failure takes the same road to
    // the box as the user's click or paste.
    if (std::strcmp(what, "encode") == 0) {
      QMetaObject::invokeMethod(form.findChild<QPushButton*>(QStringLiteral("Button3")), "click",
                                Qt::QueuedConnection);
    } else if (std::strcmp(what, "decode") == 0) {
      QMetaObject::invokeMethod(form.findChild<QPushButton*>(QStringLiteral("Button4")), "click",
                                Qt::QueuedConnection);
    } else if (std::strcmp(what, "paste") == 0) {
      QMetaObject::invokeMethod(memo2, "paste", Qt::QueuedConnection);
    } else {
      QTimer::singleShot(0, memo1, [&] {
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(file.fileName())});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(memo1->viewport(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo1->viewport(), &drop);
      });
    }
    QApplication::processEvents();
    memo1->repaint();
    memo2->repaint();
    QApplication::processEvents();
  });
  const bool untouched = memo1->document()->characterCount() == length1 &&
                         memo2->document()->characterCount() == length2;
  if (shown.has_value()) {
    return Report("out of memory", shown->text == QStringLiteral("Out of memory.") && untouched);
  }
  // Checked by length: comparing whole texts would need more memory than the limit may allow.
  if (std::strcmp(what, "decode") == 0) {
    qsizetype decoded = 0;
    memo1->ReadExactText([&](QStringView piece) {
      decoded += piece.size();
      return true;
    });
    return Report("result", decoded == source.size());
  }
  if (std::strcmp(what, "encode-file") == 0) {
    // The lines of the Base64 text, each a block: counting them needs no copy of the text.
    const auto lines = static_cast<qsizetype>(codec::EncodedLength(length) / 78);
    return Report("result", memo2->document()->blockCount() >= lines);
  }
  return Report("result", !untouched);
}
