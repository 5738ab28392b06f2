// Bytes written to a save on a thread of their own, while the caller reads and converts the next
// ones: the disk and the codec work at the same time. A few pieces are in flight at most, so the
// memory stays that of a few pieces.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

class TSafeSave;

class WriteBehind {
 public:
  explicit WriteBehind(TSafeSave& save);
  // Stops writing; what was not written yet is dropped, as the save is then given up.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Copies the bytes for writing; waits while all pieces are in flight. Throws what the writing
  // threw.
  void Write(std::span<const std::uint8_t> bytes);
  // Waits until everything is written; throws what the writing threw.
  void Flush();

 private:
  void Run();
  void RethrowFailure();

  TSafeSave& save_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::uint8_t>> pending_;
  std::vector<std::vector<std::uint8_t>> free_;
  bool writing_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};
