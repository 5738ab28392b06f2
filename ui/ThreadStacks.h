// The stacks of the threads the program starts: its workers and Qt's own.
#pragma once

// Sets the stack every later thread gets, before any is started. A thread maps its whole stack
// when it starts, and glibc gives each as much as the main thread may grow to (8 MB). Qt's
// painting splits a large fill over a pool of up to eight threads and waits for them with no way
// back when one cannot be started, so where memory runs short the window would hang for want of
// eight times 8 MB. A megabyte, what Windows gives every thread, is ample for the program's
// threads and leaves a thread's start little to fail on.
void SetUpThreadStacks();
