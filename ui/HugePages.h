// A hint for a large buffer that is about to be filled: back it with huge pages, so that filling it
// takes one page fault per 2 MiB rather than one per 4 KiB. On virtual machines the first touch of
// a page can cost more than all the work done in it. Where the system offers no such hint, or the
// buffer is too small to hold a whole huge page, it does nothing.
#pragma once

#include <cstddef>

void AdviseHugePages(const void* data, std::size_t bytes);
