#include "start_heap.h"

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#endif

void reserveStartHeap(std::size_t bytes)
{
#ifdef __GLIBC__
    // The heap grows by the whole piece at its next growth and keeps it when blocks are freed;
    // blocks up to a few MiB come from it too instead of mappings of their own.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TOP_PAD, int(bytes));
    mallopt(M_TRIM_THRESHOLD, int(bytes));
    // A block larger than what is left on top of the heap makes that growth happen now.
    void* probe = std::malloc(mallinfo2().keepcost + 4096);
    if (!probe)
        return;
    const auto pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto from = (std::uintptr_t(probe) + pageSize - 1) & ~(pageSize - 1);
    const auto to = std::uintptr_t(sbrk(0));
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    std::free(probe);
#else
    (void)bytes;
#endif
}
