// The window's commands, paste and typing on 10 million characters, in the real window offscreen,
// each against a yardstick measured in the same run: a stock QPlainTextEdit of the memo's size and
// font showing the lined Base64 text of the same 10 million characters (setPlainText until
// painted). The file commands on 10 MB of bytes are measured against the stock memo showing the
// lined Base64 of those bytes. Run it as
//   build/bench/window_bench
// (it sets QT_QPA_PLATFORM=offscreen and a Chinese locale unless they are given). After the usual
// table it prints each case's time as a ratio to the yardstick, the figure to quote, and the peak
// memory each case added, against the UTF-16 size of the text it puts into a memo (or, for a save,
// takes out of one), and the minor page faults of a round: first touches of fresh memory, which
// cost more than the work itself on some machines.
//
// The viewer of decoded bytes: a 6000 × 4000 picture shown, against QImageReader reading it alone,
// and 200 MB of bytes shown in the hex view and scrolled to its end.
//
// The large cases: 加密文件 of a 100 MB file against the stock memo showing its Base64 text, with
// the longest the event loop went without a turn while it ran and when its progress first showed;
// and file to file conversion of 1 GB each way against `cp` of the same file and GNU `base64`, run
// in the same process one after the other, with the peak memory each added.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <cstdio>
#include <memory>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "Choices.h"
#include "CommandRunner.h"
#include "FileActions.h"
#include "LargeBuffers.h"
#include "Memo.h"
#include "Unit1.h"
#include "base64.h"
#include "base64_stream.h"
#include "viewer/Viewer.h"

namespace {

constexpr qsizetype kTextLength = 10'000'000;

// About 10 million characters of mixed Latin and Chinese text, `line_length` characters to a
// line with CR LF between lines.
QString LinedText(qsizetype line_length) {
  const QString words = QStringLiteral("Base64 文本转换 quick brown fox 加密解密 0123456789 ");
  QString text;
  text.reserve(kTextLength + kTextLength / line_length * 2);
  for (qsizetype i = 0; i < kTextLength; ++i) {
    if (i > 0 && i % line_length == 0) text += QStringLiteral("\r\n");
    text += words[i % words.size()];
  }
  return text;
}

// 10 million letters and digits: one paragraph with no break opportunity.
QString Paragraph() {
  QString text(kTextLength, Qt::Uninitialized);
  for (qsizetype i = 0; i < kTextLength; ++i)
    text[i] = QLatin1Char("0123456789abcdefghijXYZ"[i % 23]);
  return text;
}

std::u16string_view View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QString Encoded(const QString& text) {
  return QString::fromStdU16String(codec::EncodeBase64Text(View(text)));
}

constexpr qsizetype kFileBytes = 10'000'000;

// Bytes that are no text: what a photo or an archive holds, as far as Base64 can tell.
QByteArray FileBytes(qsizetype length = kFileBytes) {
  QByteArray bytes(length, Qt::Uninitialized);
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1664525 + 1013904223;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

QString FileBase64(qsizetype length = kFileBytes) {
  const QByteArray bytes = FileBytes(length);
  return QString::fromStdU16String(codec::EncodeBase64Bytes(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), {}));
}

// The bench's own folder for the files it writes and reads.
const QTemporaryDir& Folder() {
  static const QTemporaryDir folder;
  return folder;
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Peak resident memory since the last reset, in bytes, from /proc/self/status.
std::int64_t StatusBytes(const char* field, const char* file = "/proc/self/status") {
  std::ifstream status(file);
  std::string name;
  std::int64_t kilobytes = 0;
  while (status >> name) {
    if (name == field) {
      status >> kilobytes;
      return kilobytes * 1024;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}
void ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

struct Window {
  TForm1 form;
  TMemo* memo1 = form.findChild<TMemo*>(QStringLiteral("Memo1"));
  TMemo* memo2 = form.findChild<TMemo*>(QStringLiteral("Memo2"));
  QPushButton* encode = form.findChild<QPushButton*>(QStringLiteral("Button3"));
  QPushButton* decode = form.findChild<QPushButton*>(QStringLiteral("Button4"));
  Window() { form.show(); }
};

// Made on first use and closed before the application ends: a window must not outlive it.
std::unique_ptr<Window>& WindowSlot() {
  static std::unique_ptr<Window> window;
  return window;
}

Window& TheWindow() {
  std::unique_ptr<Window>& window = WindowSlot();
  if (!window) window = std::make_unique<Window>();
  return *window;
}

void Paint(QWidget* memo) {
  memo->repaint();
  QCoreApplication::processEvents();
}

void Empty(QPlainTextEdit* memo) {
  memo->clear();  // also forgets the undo history, so each round starts alike
  QCoreApplication::processEvents();
}

// How a round starts: from cold memory, with the target emptied and the memory freed so far given
// back to the system; or as a user repeats a command, straight after the last round.
enum class Rounds { Cold, Repeated };

// Runs `action` once per round after `prepare` (untimed), and records the memory that a round adds
// at its peak against the UTF-16 size of the text, and its minor page faults.
template <class Action>
void Measure(benchmark::State& state, QPlainTextEdit* target, qsizetype text_length, Action action,
             Rounds rounds = Rounds::Cold, const std::function<void()>& prepare = {}) {
  std::int64_t peak = 0;
  long faults = 0;
  // Repeated rounds repeat a command that has run once already, for ours and the yardstick alike,
  // rather than taking over whatever the case before left.
  if (rounds == Rounds::Repeated) {
    if (prepare) prepare();
    action();
    if (target != nullptr) Paint(target);
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (prepare) prepare();
    if (rounds == Rounds::Cold) {
      if (target != nullptr) Empty(target);
      malloc_trim(0);  // so that memory a round reuses is counted as it is touched again
    }
    const std::int64_t before = StatusBytes("VmRSS:");
    ResetPeakMemory();
    const long faults_before = MinorFaults();
    state.ResumeTiming();
    action();
    if (target != nullptr) Paint(target);
    state.PauseTiming();
    faults += MinorFaults() - faults_before;
    peak = std::max(peak, StatusBytes("VmHWM:") - before);
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_x_text"] = static_cast<double>(peak) / (2.0 * text_length);
  state.counters["minor_faults"] = static_cast<double>(faults) / state.iterations();
}

// A stock memo of the memo's size and font showing `base64`.
void ShowInStockMemo(benchmark::State& state, const QString& base64, Rounds rounds = Rounds::Cold) {
  QPlainTextEdit stock;
  const TMemo* memo = TheWindow().memo2;
  stock.setFont(memo->font());
  stock.setLineWrapMode(QPlainTextEdit::WidgetWidth);
  stock.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  stock.resize(memo->size());
  stock.show();
  Measure(
      state, &stock, base64.size(), [&] { stock.setPlainText(base64); }, rounds);
}

void Yardstick(benchmark::State& state) {
  ShowInStockMemo(state, Encoded(LinedText(100)));
}

void RepeatedYardstick(benchmark::State& state) {
  ShowInStockMemo(state, Encoded(LinedText(100)), Rounds::Repeated);
}

void FileYardstick(benchmark::State& state) {
  ShowInStockMemo(state, FileBase64());
}

void EncodeFile(benchmark::State& state) {
  Window& w = TheWindow();
  const QString path = Folder().filePath(QStringLiteral("in.bin"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(FileBytes()) != kFileBytes) {
    state.SkipWithError("can't write the file");
    return;
  }
  file.close();
  auto* files = w.form.findChild<TFileActions*>();
  const QString base64 = FileBase64();
  Measure(state, w.memo2, base64.size(), [&] { files->EncodeFile(path); });
  if (w.memo2->ExactText() != base64) state.SkipWithError("encoded text differs");
}

void SaveDecoded(benchmark::State& state) {
  Window& w = TheWindow();
  const QString path = Folder().filePath(QStringLiteral("out.bin"));
  const QString base64 = FileBase64();
  w.memo2->SetExactText(base64);
  auto* files = w.form.findChild<TFileActions*>();
  Measure(state, nullptr, base64.size(), [&] { files->SaveDecodedTo(path); });
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.readAll() != FileBytes()) {
    state.SkipWithError("saved bytes differ");
  }
}

void EncodeLined(benchmark::State& state) {
  Window& w = TheWindow();
  const QString text = LinedText(100);
  w.memo1->SetExactText(text);
  Measure(state, w.memo2, Encoded(text).size(), [&] { w.encode->click(); });
}

// 加密 again and again on texts of one size, as a user works: each round's text differs from the
// last, so that the memo has to take it.
void EncodeLinedRepeated(benchmark::State& state) {
  Window& w = TheWindow();
  const QString texts[] = {LinedText(100), LinedText(100).replace(u'x', u'y')};
  int round = 0;
  Measure(
      state, w.memo2, Encoded(texts[0]).size(), [&] { w.encode->click(); }, Rounds::Repeated,
      [&] { w.memo1->SetExactText(texts[round++ % 2]); });
}

void DecodeLined(benchmark::State& state) {
  Window& w = TheWindow();
  const QString text = LinedText(100);
  w.memo2->SetExactText(Encoded(text));
  Measure(state, w.memo1, text.size(), [&] { w.decode->click(); });
  if (w.memo1->ExactText() != text) state.SkipWithError("decoded text differs");
}

QString OneLineBase64() {
  return Encoded(Paragraph()).remove(QStringLiteral("\r\n"));
}

void PasteLine(benchmark::State& state) {
  Window& w = TheWindow();
  const QString line = OneLineBase64();
  QApplication::clipboard()->setText(line);
  Measure(state, w.memo2, line.size(), [&] { w.memo2->paste(); });
  if (w.memo2->ExactText() != line) state.SkipWithError("pasted text differs");
}

void DecodeParagraph(benchmark::State& state) {
  Window& w = TheWindow();
  w.memo2->SetExactText(OneLineBase64());
  Measure(state, w.memo1, kTextLength, [&] { w.decode->click(); });
  if (w.memo1->ExactText() != Paragraph()) state.SkipWithError("decoded text differs");
}

// About 10 million characters of prose in one paragraph: words and spaces, no line break.
QString ProseParagraph() {
  const QString words = QStringLiteral("the memo wraps a paragraph of words where it likes ");
  QString text;
  text.reserve(kTextLength + words.size());
  while (text.size() < kTextLength)
    text += words;
  return text;
}

// A key typed in the middle of one long paragraph, and the repaint after it.
void TypeInParagraph(benchmark::State& state, const QString& paragraph) {
  Window& w = TheWindow();
  w.memo1->SetExactText(paragraph);
  QTextCursor cursor = w.memo1->textCursor();
  cursor.setPosition(w.memo1->document()->characterCount() / 2);
  w.memo1->setTextCursor(cursor);
  Paint(w.memo1);
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(w.memo1, &press);
    Paint(w.memo1);
  }
}

void KeystrokeInParagraph(benchmark::State& state) {
  TypeInParagraph(state, Paragraph());
}

void KeystrokeInProse(benchmark::State& state) {
  TypeInParagraph(state, ProseParagraph());
}

// 10 million hex digits: one paragraph with no break opportunity, of another mix of widths.
QString HexParagraph() {
  QString text(kTextLength, Qt::Uninitialized);
  std::uint32_t state = 7;
  for (qsizetype i = 0; i < kTextLength; ++i) {
    state = state * 1664525 + 1013904223;
    text[i] = QLatin1Char("0123456789abcdef"[state >> 28]);
  }
  return text;
}

// A replacement of the memo's text with one long line, shown at its top as the memo opens it, then
// Ctrl+End and the paint at the end: the jump a user makes right after 加密, 解密 or a paste.
void JumpToEnd(benchmark::State& state, const QString& line) {
  Window& w = TheWindow();
  const QString other = QStringLiteral("x") + line;
  int round = 0;
  Measure(
      state, nullptr, line.size(),
      [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::sendEvent(w.memo1, &press);
        Paint(w.memo1);
      },
      Rounds::Cold,
      [&] {
        // Each round's text differs from the last, so that the memo takes it anew.
        w.memo1->SetExactText(round++ % 2 == 0 ? line : other);
        Paint(w.memo1);
      });
  if (w.memo1->textCursor().position() != w.memo1->document()->characterCount() - 1)
    state.SkipWithError("the caret is not at the end");
}

// The same replacement, then the idle time until every soft break stands where its line wraps,
// the event loop turning meanwhile: how soon a jump finds the end laid out as a stock editor's.
void SettleLine(benchmark::State& state, const QString& line) {
  Window& w = TheWindow();
  const QString other = QStringLiteral("x") + line;
  int round = 0;
  long turns = 0;
  Measure(
      state, nullptr, line.size(),
      [&] {
        while (!w.memo1->SoftBreaksInPlace()) {
          QCoreApplication::processEvents();
          ++turns;
        }
      },
      Rounds::Cold,
      [&] {
        w.memo1->SetExactText(round++ % 2 == 0 ? line : other);
        Paint(w.memo1);
      });
  state.counters["turns"] = static_cast<double>(turns) / state.iterations();
}

void SettleBase64(benchmark::State& state) {
  SettleLine(state, OneLineBase64().left(kTextLength));
}

void SettleHex(benchmark::State& state) {
  SettleLine(state, HexParagraph());
}

void SettleProse(benchmark::State& state) {
  SettleLine(state, ProseParagraph());
}

void JumpToEndOfBase64(benchmark::State& state) {
  JumpToEnd(state, OneLineBase64().left(kTextLength));
}

void JumpToEndOfHex(benchmark::State& state) {
  JumpToEnd(state, HexParagraph());
}

void JumpToEndOfProse(benchmark::State& state) {
  JumpToEnd(state, ProseParagraph());
}

constexpr qsizetype kLargeFileBytes = 100'000'000;
constexpr qsizetype kHugeFileBytes = 1'000'000'000;

// A file of `length` bytes in the bench's folder, written once.
QString BenchFile(const QString& name, qsizetype length) {
  const QString path = Folder().filePath(name);
  if (QFileInfo(path).size() == length) return path;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  const QByteArray block = FileBytes(1 << 20);
  for (qsizetype written = 0; written < length; written += block.size()) {
    file.write(block.constData(), std::min<qsizetype>(block.size(), length - written));
  }
  return path;
}

// The 1 GB file's Base64 text, written once.
QString HugeBase64File() {
  const QString path = Folder().filePath(QStringLiteral("huge.b64"));
  if (!QFileInfo::exists(path)) {
    const QString source = BenchFile(QStringLiteral("huge.bin"), kHugeFileBytes);
    std::system(qPrintable(QStringLiteral("base64 -w 76 '%1' > '%2'").arg(source, path)));
  }
  return path;
}

// Watches the event loop while a command runs: the longest time between two of its turns, and
// when the progress bar first showed.
class LoopWatch {
 public:
  // With `cancel_after_ms`, the watch clicks "取消" that long after the start.
  explicit LoopWatch(QWidget& form, double cancel_after_ms = -1)
      : progress_(form.findChild<QProgressBar*>(QStringLiteral("Progress"))),
        cancel_(form.findChild<QPushButton*>(QStringLiteral("Cancel"))),
        cancel_after_ms_(cancel_after_ms) {
    turns_.setInterval(0);
    QObject::connect(&turns_, &QTimer::timeout, [this] { Turn(); });
  }
  void Start() {
    clock_.start();
    last_ = 0;
    turns_.start();
  }
  void Stop() {
    Turn();
    turns_.stop();
    if (cancelled_at_ >= 0) cancel_ms = last_ - cancelled_at_;
  }
  double longest_gap_ms = 0;
  double progress_ms = -1;
  // From the click on "取消" to the end of the command.
  double cancel_ms = -1;

 private:
  void Turn() {
    const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
    longest_gap_ms = std::max(longest_gap_ms, now - last_);
    last_ = now;
    if (progress_ms < 0 && progress_->isVisible()) progress_ms = now;
    if (cancel_after_ms_ >= 0 && cancelled_at_ < 0 && now >= cancel_after_ms_) {
      cancelled_at_ = now;
      cancel_->click();
    }
  }

  QProgressBar* progress_;
  QPushButton* cancel_;
  double cancel_after_ms_;
  double cancelled_at_ = -1;
  QTimer turns_;
  QElapsedTimer clock_;
  double last_ = 0;
};

void LargeFileYardstick(benchmark::State& state) {
  ShowInStockMemo(state, FileBase64(kLargeFileBytes));
}

void EncodeLargeFile(benchmark::State& state) {
  Window& w = TheWindow();
  const QString path = BenchFile(QStringLiteral("large.bin"), kLargeFileBytes);
  auto* files = w.form.findChild<TFileActions*>();
  LoopWatch watch(w.form);
  const qsizetype length =
      static_cast<qsizetype>(codec::EncodedLength(static_cast<std::size_t>(kLargeFileBytes)));
  Measure(state, w.memo2, length, [&] {
    watch.Start();
    files->EncodeFile(path);
    watch.Stop();
  });
  state.counters["longest_gap_ms"] = watch.longest_gap_ms;
  state.counters["progress_ms"] = watch.progress_ms;
  if (w.memo2->ExactLength() != length) state.SkipWithError("encoded text differs");
  Empty(w.memo2);
}

// 加密文件 of the 100 MB file into a memo that holds its Base64 text already, cancelled half-way:
// how long the cancel takes to put the old text back, and the longest gap meanwhile.
void CancelLargeFile(benchmark::State& state) {
  Window& w = TheWindow();
  const QString path = BenchFile(QStringLiteral("large.bin"), kLargeFileBytes);
  auto* files = w.form.findChild<TFileActions*>();
  const QString old_text = FileBase64(kLargeFileBytes);
  double longest_gap_ms = 0;
  double cancel_ms = 0;
  Measure(
      state, nullptr, old_text.size(),
      [&] {
        LoopWatch watch(w.form, 3000);
        watch.Start();
        files->EncodeFile(path);
        watch.Stop();
        longest_gap_ms = std::max(longest_gap_ms, watch.longest_gap_ms);
        cancel_ms = std::max(cancel_ms, watch.cancel_ms);
      },
      Rounds::Cold, [&] { w.memo2->SetExactText(old_text); });
  state.counters["longest_gap_ms"] = longest_gap_ms;
  state.counters["cancel_ms"] = cancel_ms;
  if (w.memo2->ExactText() != old_text) state.SkipWithError("the old text did not come back");
  Empty(w.memo2);
}

// Before a round that writes a large file: no round waits for another's writing.
void WrittenBack() {
  // The outputs of the rounds before go, and their pages in the cache with them: a round that
  // has to reclaim memory for its writes from another's output would pay for that one.
  for (const char* output : {"copy.bin", "gnu.b64", "gnu.bin", "ours.b64", "ours.bin"}) {
    QFile::remove(Folder().filePath(QString::fromLatin1(output)));
  }
  sync();
  // The disk may still be taking what sync() handed it: wait until the kernel holds no more than
  // a few megabytes to write, and then a moment more for the disk below it.
  for (int tries = 0; tries < 100 && StatusBytes("Dirty:", "/proc/meminfo") +
                                             StatusBytes("Writeback:", "/proc/meminfo") >
                                         (std::int64_t{16} << 20);
       ++tries) {
    usleep(50'000);
  }
  usleep(500'000);
}

// A shell command on the bench's files, as a yardstick.
void Command(benchmark::State& state, const QString& command) {
  Measure(
      state, nullptr, 0,
      [&] {
        if (std::system(qPrintable(command)) != 0) state.SkipWithError("command failed");
      },
      Rounds::Cold, WrittenBack);
}

void CopyYardstick(benchmark::State& state) {
  const QString source = BenchFile(QStringLiteral("huge.bin"), kHugeFileBytes);
  Command(state, QStringLiteral("cp '%1' '%2'").arg(source, Folder().filePath("copy.bin")));
}

// The same copy made durable, as the program's saves are: they put a file in place only once it
// is on the disk.
void SyncedCopyYardstick(benchmark::State& state) {
  const QString source = BenchFile(QStringLiteral("huge.bin"), kHugeFileBytes);
  const QString copy = Folder().filePath("copy.bin");
  Command(state, QStringLiteral("cp '%1' '%2' && sync '%2'").arg(source, copy));
}

void Base64EncodeYardstick(benchmark::State& state) {
  const QString source = BenchFile(QStringLiteral("huge.bin"), kHugeFileBytes);
  Command(state, QStringLiteral("base64 '%1' > '%2'").arg(source, Folder().filePath("gnu.b64")));
}

void Base64DecodeYardstick(benchmark::State& state) {
  Command(
      state,
      QStringLiteral("base64 -d '%1' > '%2'").arg(HugeBase64File(), Folder().filePath("gnu.bin")));
}

void EncodeFileToFile(benchmark::State& state) {
  const QString source = BenchFile(QStringLiteral("huge.bin"), kHugeFileBytes);
  const QString target = Folder().filePath(QStringLiteral("ours.b64"));
  auto* files = TheWindow().form.findChild<TFileActions*>();
  Measure(
      state, nullptr, 0, [&] { files->EncodeFileToFile(source, target); }, Rounds::Cold,
      WrittenBack);
  if (QFileInfo(target).size() !=
      static_cast<qint64>(codec::EncodedLength(static_cast<std::size_t>(kHugeFileBytes)))) {
    state.SkipWithError("encoded size differs");
  }
}

void DecodeFileToFile(benchmark::State& state) {
  const QString source = HugeBase64File();
  const QString target = Folder().filePath(QStringLiteral("ours.bin"));
  auto* files = TheWindow().form.findChild<TFileActions*>();
  Measure(
      state, nullptr, 0, [&] { files->DecodeFileToFile(source, target); }, Rounds::Cold,
      WrittenBack);
  if (QFileInfo(target).size() != kHugeFileBytes) state.SkipWithError("decoded size differs");
}

// The viewer: a 6000 × 4000 picture against Qt's reader reading it alone, and 200 MB of bytes in
// the hex view (shown, then scrolled to the end), whose target is absolute: 0.3 s.
constexpr const char* kImageYardstick = "Yardstick/image-reader-6000x4000";

const QByteArray& LargePicture() {
  static const QByteArray png = [] {
    QImage image(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        line[x] = qRgb(x % 256, y % 256, (x * y) % 256);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 90);
    return bytes;
  }();
  return png;
}

const QByteArray& ViewerBytes() {
  static const QByteArray bytes = [] {
    QByteArray random(200 * 1000 * 1000, Qt::Uninitialized);
    std::uint64_t state = 1;
    for (char& byte : random) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      byte = static_cast<char>(state >> 56);
    }
    return random;
  }();
  return bytes;
}

TViewer& TheViewer() {
  static TViewer* viewer = [] {
    TForm1& form = TheWindow().form;
    auto* created =
        new TViewer(&form, *form.findChild<TChoices*>(), *form.findChild<TCommandRunner*>(), {});
    created->show();
    return created;
  }();
  return *viewer;
}

void ImageReaderYardstick(benchmark::State& state) {
  Measure(state, nullptr, LargePicture().size() / 2, [] {
    QBuffer buffer(const_cast<QByteArray*>(&LargePicture()));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    benchmark::DoNotOptimize(reader.read().constBits());
  });
}

void ViewImage(benchmark::State& state) {
  Measure(state, nullptr, LargePicture().size() / 2, [] {
    TheViewer().ShowBytes(LargePicture(), {});
    Paint(&TheViewer());
  });
}

// "peak x text" is the memory the view adds against the bytes themselves.
void ViewHex(benchmark::State& state) {
  ViewerBytes();
  Measure(state, nullptr, ViewerBytes().size() / 2, [] {
    TheViewer().ShowBytes(ViewerBytes(), {});
    Paint(&TheViewer());
  });
}

void ScrollHexToEnd(benchmark::State& state) {
  TheViewer().ShowBytes(ViewerBytes(), {});
  auto* hex = TheViewer().findChild<QAbstractScrollArea*>(QStringLiteral("HexView"));
  Measure(
      state, nullptr, ViewerBytes().size() / 2,
      [&] {
        hex->verticalScrollBar()->setValue(hex->verticalScrollBar()->maximum());
        Paint(hex);
      },
      Rounds::Cold, [&] { hex->verticalScrollBar()->setValue(0); });
}

constexpr const char* kTextYardstick = "Yardstick/stock-memo-lined";
constexpr const char* kFileYardstick = "Yardstick/stock-memo-file";
constexpr const char* kRepeatedYardstick = "Yardstick/stock-memo-lined-repeated";
constexpr const char* kLargeFileYardstick = "Yardstick/stock-memo-file-100MB";
constexpr const char* kCopyYardstick = "Yardstick/cp-1GB";
constexpr const char* kSyncedCopyYardstick = "Yardstick/cp-sync-1GB";

// Prints the usual table, then each case's time as a ratio to its yardstick's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
      // "Encode/lined/iterations:3/real_time" is shown as "Encode/lined".
      const std::string name = run.run_name.str();
      Row& row = rows_[name.substr(0, name.find("/iterations"))];
      row.seconds = run.GetAdjustedRealTime() / 1e3;  // the cases report milliseconds
      const auto peak = run.counters.find("peak_x_text");
      if (peak != run.counters.end()) row.peak_x_text = peak->second.value;
      const auto faults = run.counters.find("minor_faults");
      if (faults != run.counters.end()) row.minor_faults = faults->second.value;
      for (const char* counter : {"peak_MB", "longest_gap_ms", "progress_ms", "cancel_ms"}) {
        const auto found = run.counters.find(counter);
        if (found != run.counters.end()) row.extra[counter] = found->second.value;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-36s %10s %12s %14s %14s\n", "case", "ms", "x yardstick", "peak x text",
                "minor faults");
    for (const auto& [name, row] : rows_) {
      if (IsLarge(name)) continue;
      // The file commands are measured against the stock memo showing the file's Base64, the
      // repeated rounds against the stock memo's repeated rounds.
      const char* const own = name.rfind("File/", 0) == 0       ? kFileYardstick
                              : name.rfind("Repeated/", 0) == 0 ? kRepeatedYardstick
                              : name.rfind("Viewer/", 0) == 0   ? kImageYardstick
                                                                : kTextYardstick;
      const double yardstick = rows_[own].seconds;
      std::printf("%-36s %10.1f %12.4f %14.2f %14.0f\n", name.c_str(), row.seconds * 1e3,
                  yardstick > 0 ? row.seconds / yardstick : 0.0, row.peak_x_text, row.minor_faults);
    }
    PrintLarge();
  }

 private:
  struct Row {
    double seconds = 0;
    double peak_x_text = 0;
    double minor_faults = 0;
    std::map<std::string, double> extra;
  };

  static bool IsLarge(const std::string& name) {
    return name.rfind("FileToFile/", 0) == 0 || name.rfind("File100MB/", 0) == 0;
  }

  // The large cases, each against its yardstick and, for the conversions, GNU base64 too.
  void PrintLarge() {
    std::printf("\n%-24s %9s %12s %9s %10s %9s %9s %15s %12s\n", "large case", "ms", "x yardstick",
                "x cp", "x cp+sync", "x base64", "peak MB", "longest gap ms", "progress ms");
    const auto ratio = [this](double seconds, const char* yardstick) {
      const double base = rows_[yardstick].seconds;
      return base > 0 ? seconds / base : 0.0;
    };
    for (const auto& [name, row] : rows_) {
      if (!IsLarge(name)) continue;
      const auto extra = [&row](const char* counter) {
        const auto found = row.extra.find(counter);
        return found == row.extra.end() ? 0.0 : found->second;
      };
      const bool conversion = name.rfind("FileToFile/", 0) == 0;
      const char* gnu = name.find("encode") != std::string::npos ? "Yardstick/base64-encode-1GB"
                                                                 : "Yardstick/base64-decode-1GB";
      std::printf("%-28s %9.1f %12.3f %9.3f %10.3f %9.3f %9.1f %15.1f %12.1f %10.1f\n",
                  name.c_str(), row.seconds * 1e3,
                  conversion ? 0.0 : ratio(row.seconds, kLargeFileYardstick),
                  conversion ? ratio(row.seconds, kCopyYardstick) : 0.0,
                  conversion ? ratio(row.seconds, kSyncedCopyYardstick) : 0.0,
                  conversion ? ratio(row.seconds, gnu) : 0.0, extra("peak_MB"),
                  extra("longest_gap_ms"), extra("progress_ms"), extra("cancel_ms"));
    }
  }
  std::map<std::string, Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  // As the program does.
  SetUpAllocatorForLargeBuffers();
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (std::getenv("LC_ALL") == nullptr) setenv("LC_ALL", "zh_CN.UTF-8", 1);
  QApplication application(argc, argv);
  const auto add = [](const char* name, void (*run)(benchmark::State&), int iterations) {
    benchmark::RegisterBenchmark(name, run)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations)
        ->UseRealTime();
  };
  add(kTextYardstick, Yardstick, 3);
  add("Encode/lined", EncodeLined, 3);
  add("Decode/lined", DecodeLined, 3);
  add("Paste/one-line-base64", PasteLine, 3);
  add("Decode/one-paragraph", DecodeParagraph, 3);
  add("Keystroke/one-paragraph", KeystrokeInParagraph, 20);
  add("Keystroke/one-paragraph-prose", KeystrokeInProse, 20);
  add("JumpToEnd/one-line-base64", JumpToEndOfBase64, 3);
  add("JumpToEnd/one-line-hex", JumpToEndOfHex, 3);
  add("JumpToEnd/one-line-prose", JumpToEndOfProse, 3);
  add("Settle/one-line-base64", SettleBase64, 3);
  add("Settle/one-line-hex", SettleHex, 3);
  add("Settle/one-line-prose", SettleProse, 3);
  add(kRepeatedYardstick, RepeatedYardstick, 3);
  add("Repeated/encode-lined", EncodeLinedRepeated, 3);
  add(kFileYardstick, FileYardstick, 3);
  add("File/encode", EncodeFile, 3);
  add("File/save-decoded", SaveDecoded, 3);
  add(kImageYardstick, ImageReaderYardstick, 3);
  add("Viewer/image-6000x4000", ViewImage, 3);
  add("Viewer/hex-200MB", ViewHex, 3);
  add("Viewer/hex-200MB-scroll-to-end", ScrollHexToEnd, 3);
  add(kLargeFileYardstick, LargeFileYardstick, 1);
  add("File100MB/encode", EncodeLargeFile, 1);
  add("File100MB/cancel-over-100MB", CancelLargeFile, 1);
  add(kCopyYardstick, CopyYardstick, 3);
  add(kSyncedCopyYardstick, SyncedCopyYardstick, 3);
  add("Yardstick/base64-encode-1GB", Base64EncodeYardstick, 1);
  add("Yardstick/base64-decode-1GB", Base64DecodeYardstick, 1);
  add("FileToFile/encode-1GB", EncodeFileToFile, 3);
  add("FileToFile/decode-1GB", DecodeFileToFile, 3);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  WindowSlot().reset();
}
