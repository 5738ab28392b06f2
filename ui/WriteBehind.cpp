#include "WriteBehind.h"

#include <fcntl.h>
#include <unistd.h>

#include "SafeSave.h"

namespace {

// Pieces in flight at most, the one being filled among them: enough that neither side waits for
// the other.
constexpr std::size_t kInFlight = 4;

}  // namespace

WriteBehind::WriteBehind(TSafeSave& save)
    : save_(save),
      descriptor_(::fcntl(save.Descriptor(), F_DUPFD_CLOEXEC, 0)),
      writeback_(descriptor_),
      thread_([this] { Run(); }) {}

WriteBehind::~WriteBehind() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  thread_.join();
  if (descriptor_ >= 0) ::close(descriptor_);
}

codec::ByteStream WriteBehind::Buffer() {
  std::unique_lock lock(mutex_);
  if (in_flight_ >= kInFlight && !failure_) StartWriteback(lock, true);
  changed_.wait(lock, [this] { return in_flight_ < kInFlight || failure_; });
  RethrowFailure();
  ++in_flight_;
  if (free_.empty()) return {};
  codec::ByteStream piece(std::move(free_.back()));
  free_.pop_back();
  piece.Clear();
  return piece;
}

void WriteBehind::Write(codec::ByteStream piece) {
  std::lock_guard lock(mutex_);
  if (piece.Size() == 0) {
    free_.push_back(std::move(piece).TakeContent());
    --in_flight_;
  } else {
    pending_.push_back(std::move(piece).TakeContent());
  }
  changed_.notify_all();
  RethrowFailure();
}

void WriteBehind::Flush() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return in_flight_ == 0 || failure_; });
  RethrowFailure();
}

void WriteBehind::RethrowFailure() {
  if (failure_) std::rethrow_exception(failure_);
}

void WriteBehind::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (pending_.empty() && !stopping_ && !failure_) StartWriteback(lock, true);
    changed_.wait(lock, [this] { return !pending_.empty() || stopping_; });
    if (stopping_ || failure_) return;
    codec::Bytes piece = std::move(pending_.front());
    pending_.pop_front();
    lock.unlock();
    std::exception_ptr failure;
    try {
      save_.Append(piece);
      written_.fetch_add(static_cast<qint64>(piece.size()), std::memory_order_relaxed);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    --in_flight_;
    failure_ = failure;
    free_.push_back(std::move(piece));
    changed_.notify_all();
    // Behind a caller that keeps this thread busy, the writing is started in the usual steps,
    // once the caller has its buffer back.
    if (!failure) StartWriteback(lock, false);
  }
}

void WriteBehind::StartWriteback(std::unique_lock<std::mutex>& lock, bool idle) {
  // Without a descriptor of its own (none left), the sync at the end writes everything.
  if (descriptor_ < 0) return;
  lock.unlock();
  {
    // One thread at a time; the other has better things to do than wait for it.
    const std::unique_lock writeback(writeback_mutex_, std::try_to_lock);
    const qint64 written = written_.load(std::memory_order_relaxed);
    if (writeback && idle) {
      writeback_.WrittenWhileIdle(written);
    } else if (writeback) {
      writeback_.Written(written);
    }
  }
  lock.lock();
}
