#include "Writeback.h"

#include <fcntl.h>

void TWriteback::Written(qint64 written) {
#ifdef __linux__
  // Steps of tens of megabytes: each call costs a pass over the pages it names.
  constexpr qint64 kStep = qint64{32} << 20;
  if (written - started_ < kStep) return;
  static_cast<void>(
      ::sync_file_range(descriptor_, started_, written - started_, SYNC_FILE_RANGE_WRITE));
  started_ = written;
#else
  static_cast<void>(written);
#endif
}
