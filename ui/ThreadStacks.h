// The stacks of the threads the program starts: its workers and Qt's own.
#pragma once

// Sets up the stacks of every later thread, before any is started. A thread maps its whole stack
// when it starts, and glibc gives each as much as the main thread may grow to (8 MB). Qt's
// painting splits a large fill over a pool of up to eight threads and waits for them with no way
// back when one cannot be started, so where memory runs short the window would hang. So every
// thread gets a megabyte, what Windows gives each, ample for the program's threads; and a dozen
// threads are started and ended at once here, so that glibc keeps their stacks for the threads
// started later, which then need no new mapping however short memory is.
void SetUpThreadStacks();
