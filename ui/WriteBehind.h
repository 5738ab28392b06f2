// Bytes written to a save on a thread of their own, while the caller reads and converts the next
// ones: the disk and the codec work at the same time. A few pieces are in flight at most, so the
// memory stays that of a few pieces; their buffers go round, so no piece takes fresh memory.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "Writeback.h"
#include "byte_stream.h"

class TSafeSave;

class WriteBehind {
 public:
  explicit WriteBehind(TSafeSave& save);
  // Stops writing; what was not written yet is dropped, as the save is then given up.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // An empty buffer for the caller to fill and hand to Write(): the memory of a piece written
  // already, when there is one, so that the codec writes straight into what goes to the disk.
  // Waits while all pieces are in flight; throws what the writing threw.
  codec::ByteStream Buffer();
  // Hands the bytes over for writing; throws what the writing threw.
  void Write(codec::ByteStream piece);
  // Waits until everything is written; throws what the writing threw.
  void Flush();

 private:
  void Run();
  // Starts the disk's writing of what the thread wrote so far, in the time either thread would
  // otherwise wait for the other (`idle`), or in larger steps behind a caller that keeps the
  // writing thread busy; `lock` holds mutex_, and is let go meanwhile.
  void StartWriteback(std::unique_lock<std::mutex>& lock, bool idle);
  void RethrowFailure();

  TSafeSave& save_;
  // A descriptor of the save's file of its own, which stays open whatever the save does with its
  // own, to start the disk's writing on.
  int descriptor_;
  std::mutex writeback_mutex_;
  TWriteback writeback_;
  std::atomic<qint64> written_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<codec::Bytes> pending_;
  std::vector<codec::Bytes> free_;
  // Pieces handed out by Buffer() and not yet back through Write(), the ones pending and the one
  // being written: never more than kInFlight.
  std::size_t in_flight_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};
