#include "ThreadStacks.h"

// Any C library header defines __GLIBC__ when the library is glibc.
#include <cstddef>
#if defined(__GLIBC__)
#include <pthread.h>
#endif

void SetUpThreadStacks() {
#if defined(__GLIBC__)
  constexpr std::size_t kThreadStack = std::size_t{1} << 20;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  if (pthread_attr_setstacksize(&attributes, kThreadStack) == 0)
    pthread_setattr_default_np(&attributes);
  pthread_attr_destroy(&attributes);
#endif
}
