#include "Writeback.h"

#include <fcntl.h>

namespace {

// Steps of tens of megabytes: each call costs a pass over the pages it names.
constexpr qint64 kStep = qint64{32} << 20;
// A step of a caller that waits: about a millisecond of the system's work.
constexpr qint64 kIdleStep = qint64{8} << 20;

}  // namespace

void TWriteback::Written(qint64 written) {
  Start(written, kStep);
}

void TWriteback::WrittenWhileIdle(qint64 written) {
  Start(written, kIdleStep);
}

void TWriteback::Start(qint64 written, qint64 step) {
#ifdef __linux__
  if (written - started_ < step) return;
  static_cast<void>(
      ::sync_file_range(descriptor_, started_, written - started_, SYNC_FILE_RANGE_WRITE));
  started_ = written;
#else
  static_cast<void>(written);
  static_cast<void>(step);
#endif
}
