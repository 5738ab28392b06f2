#include "LargeBuffers.h"

// Any C library header defines __GLIBC__ when the library is glibc.
#include <cstdlib>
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
  // Every thread would get a heap of its own, each reserving 64 MB of address space, for the few
  // small buffers a worker or a painting thread asks for: under an address-space limit those
  // reservations alone crowd out a large text, and a painting thread that cannot get its heap
  // leaves Qt waiting on it. One heap for all keeps the program's size what its buffers need.
  mallopt(M_ARENA_MAX, 1);
#endif
}
