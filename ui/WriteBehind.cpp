/*
 * Hands pieces of bytes from the calling thread to a worker thread, which writes them to the save
 * in order. Write queues a copy in pending_, Run takes it out and gives its buffer back through
 * free_, and Flush waits until nothing is queued or being written. mutex_ guards this shared
 * state; an exception from a write is kept in failure_ and thrown again in the caller's thread.
 */
#include "WriteBehind.h"

#include "SafeSave.h"

namespace {

// Pieces waiting for the disk at most: enough that neither side waits for the other.
constexpr std::size_t kInFlight = 4;

}  // namespace

// thread_ is the last member declared, so the mutex and the queues exist before Run uses them.
WriteBehind::WriteBehind(TSafeSave& save) : save_(save), thread_([this] { Run(); }) {}

WriteBehind::~WriteBehind() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  thread_.join();
}

void WriteBehind::Write(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  std::vector<std::uint8_t> piece;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_.size() < kInFlight || failure_; });
    RethrowFailure();
    if (!free_.empty()) {
      piece = std::move(free_.back());
      free_.pop_back();
    }
  }
  // Copied outside the lock, into memory a written piece gave back.
  piece.assign(bytes.begin(), bytes.end());
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(piece));
  changed_.notify_all();
}

void WriteBehind::Flush() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return (pending_.empty() && !writing_) || failure_; });
  RethrowFailure();
}

void WriteBehind::RethrowFailure() {
  if (failure_) std::rethrow_exception(failure_);
}

void WriteBehind::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !pending_.empty() || stopping_; });
    if (stopping_ || failure_) return;
    std::vector<std::uint8_t> piece = std::move(pending_.front());
    pending_.pop_front();
    writing_ = true;
    // The slow write runs unlocked, so Write can queue more meanwhile; writing_ tells Flush that
    // this piece is still under way.
    lock.unlock();
    std::exception_ptr failure;
    try {
      save_.Write(piece);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    writing_ = false;
    failure_ = failure;
    free_.push_back(std::move(piece));
    changed_.notify_all();
  }
}
