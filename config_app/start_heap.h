#pragma once

#include <cstddef>

// Building the window touches several megabytes of fresh heap, a page fault for each 4 KiB
// page, and a fault is costly, on virtual machines above all. This takes the heap from the
// system in one piece of the given size and asks for it to be backed by huge pages (granted
// where transparent huge pages are on, or on request as most distributions have them), so the
// start faults a few times instead of thousands. Without glibc it does nothing.
void reserveStartHeap(std::size_t bytes);
