/*
 * Runs a maker of text on a second thread and passes its pieces to the caller's thread through a
 * bounded queue. One mutex guards the queue and the flags, and one condition variable wakes
 * whichever side is waiting: the maker for room, Drain() for a piece or the end. Stop() joins the
 * thread, after which the outcome can be read without the lock.
 */
#include "PiecePipe.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace {

// Pieces waiting for this thread at most: enough to keep both threads busy.
constexpr std::size_t kInFlight = 4;
// How long this thread waits for a piece before it ticks again.
constexpr std::chrono::milliseconds kTickWait{10};

}  // namespace

PiecePipe::PiecePipe(std::function<bool(const Put&)> make) : make_(std::move(make)) {
  try {
    thread_.emplace([this] { Make(); });
  } catch (const std::system_error&) {
    // No thread to be had, as when memory runs short: Drain() makes the pieces itself.
  }
}

PiecePipe::~PiecePipe() {
  Stop();
}

void PiecePipe::Make() {
  bool result = false;
  std::exception_ptr failure;
  try {
    result = make_([this](std::u16string_view piece) {
      std::unique_lock lock(mutex_);
      // With four pieces queued the maker sleeps here; stopping_ must wake it too, or Stop() would
      // wait for ever in join().
      changed_.wait(lock, [this] { return pieces_.size() < kInFlight || stopping_; });
      if (stopping_) return false;
      pieces_.emplace_back(piece);
      changed_.notify_all();
      return true;
    });
  } catch (...) {
    failure = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  result_ = result;
  failure_ = failure;
  done_ = true;
  changed_.notify_all();
}

bool PiecePipe::Drain(const Take& take, const Tick& tick) {
  if (!thread_) {
    return make_([&](std::u16string_view piece) {
      take(piece);
      return !tick || tick();
    });
  }
  bool stopped = false;
  try {
    while (!stopped) {
      std::u16string piece;
      bool have = false;
      {
        std::unique_lock lock(mutex_);
        const auto ready = [this] { return !pieces_.empty() || done_; };
        if (tick) {
          changed_.wait_for(lock, kTickWait, ready);
        } else {
          changed_.wait(lock, ready);
        }
        // Both conditions are needed: pieces still queued when the maker finishes are handed over
        // before the loop ends.
        if (pieces_.empty() && done_) break;
        if (!pieces_.empty()) {
          piece = std::move(pieces_.front());
          pieces_.pop_front();
          have = true;
          changed_.notify_all();
        }
      }
      // Called without the lock, so that the maker can queue its next piece meanwhile.
      if (have) take(piece);
      stopped = tick && !tick();
    }
  } catch (...) {
    Stop();
    throw;
  }
  Stop();
  // A stop asked for by the tick comes before whatever the maker returned or threw.
  if (stopped) return false;
  if (failure_) std::rethrow_exception(failure_);
  return result_;
}

void PiecePipe::Stop() {
  if (!thread_) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  thread_->join();
  thread_.reset();
}
