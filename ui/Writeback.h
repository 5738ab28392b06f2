// The disk's writing of a file started as the file grows, so that a large file goes to the disk
// while it is written rather than all at once in the sync that ends its save, which then has
// little left to wait for. Only a hint to the system: what it says is left to the sync.
#pragma once

#include <QtGlobal>

class TWriteback {
 public:
  explicit TWriteback(int descriptor) : descriptor_(descriptor) {}
  // The file has `written` bytes now: starts the writing of those not started yet, once there
  // are enough of them.
  void Written(qint64 written);
  // The same for a caller that would otherwise wait: it starts the writing in smaller steps, so
  // that each takes little time away from what it waits for.
  void WrittenWhileIdle(qint64 written);
  // For a file emptied to be written again.
  void Restart() { started_ = 0; }

 private:
  void Start(qint64 written, qint64 step);

  int descriptor_;
  qint64 started_ = 0;
};
