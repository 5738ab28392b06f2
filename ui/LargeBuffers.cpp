#include "LargeBuffers.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void SetUpAllocatorForLargeBuffers() {
#if defined(__GLIBC__)
  // Above the pieces a command works in (64 K characters, their bytes and display text) and the
  // collected start of a text, below every whole text worth keeping apart.
  constexpr int kOwnMappingFrom = 4 << 20;
  // Freed heap memory stays for the next command up to this much, rather than each piece's
  // buffers going back to the system and being touched afresh.
  constexpr int kKeptFreeHeap = 64 << 20;
  mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeHeap);
#endif
}

void AdviseHugePages(const void* data, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  // Only the whole huge pages inside the buffer: the pages around it may belong to others.
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t to = (begin + bytes) & ~(kHugePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}
