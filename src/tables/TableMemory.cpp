#include "tables/TableMemory.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14
#endif

namespace hero {

void PrefaultForWrite(void* data, size_t bytes) {
    // Below this the call costs about what the faults would.
    constexpr size_t MIN_BYTES = size_t(64) << 10;
    if (!data || bytes < MIN_BYTES)
        return;
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Whole pages inside the range only: the pages at its ends may belong to other allocations,
    // which the call would merely touch, but there is no need to.
    uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin)
        (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

} // namespace hero
