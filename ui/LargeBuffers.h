// The memory of the large buffers that commands on long texts fill: texts, their display form,
// the memos' documents.
#pragma once

// Sets the allocator up for them, before anything is allocated. By default glibc raises its
// threshold for giving a buffer its own mapping to the size of the last large buffer freed, so
// that after one command the next command's buffers come from the heap: it then copies a buffer
// as it grows and keeps what is freed, and each command left the program larger. Fixed instead,
// every large buffer has its own mapping, grows without a copy and goes back to the system when
// it is freed; the heap keeps the small and middling buffers that each command uses again.
void SetUpAllocatorForLargeBuffers();
