// TCommandRunner, the one runner of the window's long commands (加密, 解密, the file commands, a
// large paste).
//
// A command runs on the window thread, as any handler does, but the reading and converting go to a
// thread of their own (PiecePipe, OffThread) while this thread fills a memo a slice at a time. In
// between it calls Tick(), which turns the event loop at least every few tens of milliseconds, so
// the window repaints, can be moved and shows the command's progress in the status strip, with a
// "取消" button beside it; Esc cancels too. While a command runs, the memos are read-only and the
// other commands disabled, so that nothing else can touch what the command reads or writes; a close
// of the window cancels the command and closes once it has stopped.
//
// Progress and cancel are shared with the worker threads: SetTotal(), Advance() and Cancelled() may
// be called from any thread.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>

class QAction;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QShortcut;
class QStatusBar;
class QWidget;

class TCommandRunner : public QObject {
  Q_OBJECT

 public:
  // The progress bar ("Progress") and the cancel button ("Cancel") go into `strip`.
  TCommandRunner(QWidget* window, QStatusBar* strip);

  // What a running command makes read-only (memos) or disables (buttons, actions).
  void Guard(QPlainTextEdit* memo);
  void Guard(QWidget* control);
  void Guard(QAction* action);

  bool Running() const { return running_; }

  // Runs `command` here, the strip saying `doing` and then showing its progress; returns what it
  // returned, or false when it was cancelled. A command that is already running makes this return
  // false at once.
  bool Run(const QString& doing, const std::function<bool()>& command);

  // How much work the command has in all, and how much of it is done; any thread.
  void SetTotal(qint64 total);
  void Advance(qint64 done);
  // Whether the user cancelled the running command; any thread.
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  // On this thread, between slices: keeps the window answering when it is time to; false once the
  // command is cancelled.
  bool Tick();
  // Runs `work` on a thread of its own while this thread keeps the window answering; returns what
  // it returned, or throws what it threw. `work` sees a cancel through Cancelled() and must touch
  // nothing that this thread touches.
  bool OffThread(const std::function<bool()>& work);

  // Run() of OffThread(`work`), with `total` as the work there is in all.
  bool RunOffThread(const QString& doing, qint64 total, const std::function<bool()>& work);

  // Stops the running command; it leaves everything as it was before it.
  void Cancel();
  // Closes the window once the running command has stopped.
  void CloseWhenDone() { close_when_done_ = true; }

 private:
  void Begin(const QString& doing);
  void End();
  void ShowProgress();

  QWidget* window_;
  QStatusBar* strip_;
  // What the strip showed of the command's "正在…" text.
  QString doing_shown_;
  QProgressBar* progress_;
  QPushButton* cancel_;
  QShortcut* escape_;
  QList<QPointer<QPlainTextEdit>> memos_;
  QList<QPointer<QWidget>> controls_;
  QList<QPointer<QAction>> actions_;
  // What Begin() found, for End() to put back.
  QList<bool> memos_read_only_;
  QList<bool> controls_enabled_;
  QList<bool> actions_enabled_;

  bool running_ = false;
  bool close_when_done_ = false;
  std::atomic<bool> cancelled_ = false;
  std::atomic<qint64> total_ = 0;
  std::atomic<qint64> done_ = 0;
  QElapsedTimer started_;
  qint64 last_tick_ = 0;
};
