// The memory of the large buffers that commands on long texts fill: texts, their display form,
// the memos' documents.
#pragma once

#include <cstddef>

// Sets the allocator up for them, before anything is allocated. By default glibc raises its
// threshold for giving a buffer its own mapping to the size of the last large buffer freed, so
// that after one command the next command's buffers come from the heap: it then copies a buffer
// as it grows and keeps what is freed, and each command left the program larger. Fixed instead,
// every large buffer has its own mapping, grows without a copy and goes back to the system when
// it is freed; the heap keeps the small and middling buffers that each command uses again.
void SetUpAllocatorForLargeBuffers();

// A hint for a large buffer that is about to be filled: back it with huge pages, so that filling it
// takes one page fault per 2 MiB rather than one per 4 KiB. On virtual machines the first touch of
// a page can cost more than all the work done in it. Where the system offers no such hint, or the
// buffer is too small to hold a whole huge page, it does nothing.
void AdviseHugePages(const void* data, std::size_t bytes);
