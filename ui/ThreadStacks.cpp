#include "ThreadStacks.h"

// Any C library header defines __GLIBC__ when the library is glibc.
#include <cstddef>
#if defined(__GLIBC__)
#include <pthread.h>

#include <array>
#include <barrier>
#include <thread>
#endif

void SetUpThreadStacks() {
#if defined(__GLIBC__)
  constexpr std::size_t kThreadStack = std::size_t{1} << 20;
  // Qt's painting pool, the workers of a command and Qt's own helpers, with room to spare; well
  // below the stacks glibc keeps (40 MB).
  constexpr std::size_t kKeptStacks = 12;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  const bool set = pthread_attr_setstacksize(&attributes, kThreadStack) == 0 &&
                   pthread_setattr_default_np(&attributes) == 0;
  pthread_attr_destroy(&attributes);
  if (!set) return;
  // All alive at once, so that each has a stack of its own to leave behind.
  std::barrier all_started(kKeptStacks);
  std::array<std::thread, kKeptStacks> threads;
  for (std::thread& thread : threads)
    thread = std::thread([&] { all_started.arrive_and_wait(); });
  for (std::thread& thread : threads)
    thread.join();
#endif
}
