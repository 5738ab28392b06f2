// Pieces of text made on a thread of their own while this thread takes them, so that reading one
// memo and converting its text overlaps filling the other memo's document, which only this thread
// may touch. A few pieces are in flight at a time, so the memory stays that of a few pieces.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

class PiecePipe {
 public:
  // Takes a piece; false when the taker has stopped, and the maker should too.
  using Put = std::function<bool(std::u16string_view)>;
  using Take = std::function<void(std::u16string_view)>;
  // Called on this thread between pieces and while waiting for one, so that the window can go on
  // answering; false stops the making, and Drain() then returns false.
  using Tick = std::function<bool()>;
  // `make` hands each piece it makes to the Put it is given, and returns whether it went to the
  // end. It must touch nothing that this thread touches until Drain() returns.
  explicit PiecePipe(std::function<bool(const Put&)> make);
  // Stops the making, if it is still going, and waits for it.
  ~PiecePipe();
  PiecePipe(const PiecePipe&) = delete;
  PiecePipe& operator=(const PiecePipe&) = delete;

  // Hands every piece to `take`, in order, on this thread; returns what `make` returned, or
  // throws what it threw. Where no thread can be had, `make` runs here.
  bool Drain(const Take& take, const Tick& tick = {});

 private:
  void Make();
  void Stop();

  std::function<bool(const Put&)> make_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::u16string> pieces_;
  bool done_ = false;
  bool stopping_ = false;
  bool result_ = false;
  std::exception_ptr failure_;
  std::optional<std::thread> thread_;
};
