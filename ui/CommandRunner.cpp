#include "CommandRunner.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "StatusStrip.h"

namespace {

// The longest the window goes without turning its event loop, less the time of one slice.
constexpr qint64 kTickMilliseconds = 30;
// Commands shorter than this show no progress, so that quick ones don't flicker.
constexpr qint64 kShowProgressAfter = 250;
// The progress bar's range: fine enough for a smooth bar, small enough for an int.
constexpr int kProgressSteps = 1000;

}  // namespace

TCommandRunner::TCommandRunner(QWidget* window, QStatusBar* strip)
    : QObject(window),
      window_(window),
      strip_(strip),
      progress_(new QProgressBar(strip)),
      cancel_(new QPushButton(QStringLiteral("取消"), strip)),
      escape_(new QShortcut(QKeySequence(Qt::Key_Escape), window)) {
  // Made here rather than in the form's layout: the strip places only the widgets added to it.
  progress_->setObjectName(QStringLiteral("Progress"));
  progress_->setRange(0, kProgressSteps);
  progress_->setMaximumWidth(160);
  progress_->setMaximumHeight(16);
  progress_->setTextVisible(true);
  cancel_->setObjectName(QStringLiteral("Cancel"));
  cancel_->setAutoDefault(false);
  cancel_->setMaximumHeight(18);
  strip_->addPermanentWidget(progress_);
  strip_->addPermanentWidget(cancel_);
  progress_->hide();
  cancel_->hide();
  escape_->setContext(Qt::WindowShortcut);
  escape_->setEnabled(false);
  connect(cancel_, &QPushButton::clicked, this, &TCommandRunner::Cancel);
  connect(escape_, &QShortcut::activated, this, &TCommandRunner::Cancel);
}

void TCommandRunner::Guard(QPlainTextEdit* memo) {
  memos_ << memo;
}

void TCommandRunner::Guard(QWidget* control) {
  controls_ << control;
}

void TCommandRunner::Guard(QAction* action) {
  actions_ << action;
}

bool TCommandRunner::Run(const QString& doing, const std::function<bool()>& command) {
  if (running_) return false;
  Begin(doing);
  bool result = false;
  try {
    result = command();
  } catch (...) {
    End();
    throw;
  }
  End();
  return result && !Cancelled();
}

void TCommandRunner::Begin(const QString& doing) {
  running_ = true;
  cancelled_ = false;
  total_ = 0;
  done_ = 0;
  memos_read_only_.clear();
  controls_enabled_.clear();
  actions_enabled_.clear();
  for (const QPointer<QPlainTextEdit>& memo : memos_) {
    memos_read_only_ << (memo && memo->isReadOnly());
    if (memo) memo->setReadOnly(true);
  }
  for (const QPointer<QWidget>& control : controls_) {
    controls_enabled_ << (control && control->isEnabled());
    if (control) control->setEnabled(false);
  }
  for (const QPointer<QAction>& action : actions_) {
    actions_enabled_ << (action && action->isEnabled());
    if (action) action->setEnabled(false);
  }
  escape_->setEnabled(true);
  ShowOnStrip(*strip_, doing);
  doing_shown_ = strip_->currentMessage();
  strip_->setToolTip(doing);
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  started_.start();
  // The first tick turns the loop at once, so that the window shows the command has begun.
  last_tick_ = -kTickMilliseconds;
}

void TCommandRunner::End() {
  QGuiApplication::restoreOverrideCursor();
  // A command that says nothing when done (the viewer's) must not leave "正在…" behind; one that
  // does says it next.
  if (strip_->currentMessage() == doing_shown_) ShowOnStrip(*strip_, QString());
  progress_->hide();
  cancel_->hide();
  escape_->setEnabled(false);
  for (qsizetype i = 0; i < memos_.size(); ++i) {
    if (memos_[i]) memos_[i]->setReadOnly(memos_read_only_[i]);
  }
  for (qsizetype i = 0; i < controls_.size(); ++i) {
    if (controls_[i]) controls_[i]->setEnabled(controls_enabled_[i]);
  }
  for (qsizetype i = 0; i < actions_.size(); ++i) {
    if (actions_[i]) actions_[i]->setEnabled(actions_enabled_[i]);
  }
  running_ = false;
  if (close_when_done_) {
    close_when_done_ = false;
    QTimer::singleShot(0, window_, &QWidget::close);
  }
}

void TCommandRunner::SetTotal(qint64 total) {
  total_.store(total, std::memory_order_relaxed);
}

void TCommandRunner::Advance(qint64 done) {
  done_.fetch_add(done, std::memory_order_relaxed);
}

void TCommandRunner::Cancel() {
  if (running_) cancelled_ = true;
}

bool TCommandRunner::Tick() {
  if (!running_) return true;
  const qint64 now = started_.elapsed();
  if (now - last_tick_ >= kTickMilliseconds) {
    last_tick_ = now;
    if (now >= kShowProgressAfter) ShowProgress();
    QCoreApplication::processEvents();
  }
  return !Cancelled();
}

void TCommandRunner::ShowProgress() {
  const qint64 total = total_.load(std::memory_order_relaxed);
  const qint64 done = std::min(done_.load(std::memory_order_relaxed), total);
  if (total > 0) {
    progress_->setRange(0, kProgressSteps);
    progress_->setValue(static_cast<int>(done * kProgressSteps / total));
  } else {
    progress_->setRange(0, 0);  // how much there is to do is not known: a busy bar
  }
  if (!progress_->isVisible()) {
    progress_->show();
    cancel_->show();
  }
}

bool TCommandRunner::RunOffThread(const QString& doing, qint64 total,
                                  const std::function<bool()>& work) {
  return Run(doing, [&] {
    SetTotal(total);
    return OffThread(work);
  });
}

bool TCommandRunner::OffThread(const std::function<bool()>& work) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool result = false;
  std::exception_ptr failure;
  const auto run = [&] {
    bool ok = false;
    std::exception_ptr caught;
    try {
      ok = work();
    } catch (...) {
      caught = std::current_exception();
    }
    std::lock_guard lock(mutex);
    result = ok;
    failure = caught;
    done = true;
    finished.notify_all();
  };
  std::thread thread;
  try {
    thread = std::thread(run);
  } catch (const std::system_error&) {
    // No thread to be had, as when memory runs short: the work is done here, the window waiting.
    run();
  }
  for (;;) {
    {
      std::unique_lock lock(mutex);
      if (finished.wait_for(lock, std::chrono::milliseconds(10), [&] { return done; })) break;
    }
    Tick();
  }
  if (thread.joinable()) thread.join();
  if (failure) std::rethrow_exception(failure);
  return result;
}
