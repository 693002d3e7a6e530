#pragma once
#include <cstddef>

namespace hero {

// Asks the kernel to back [data, data + bytes) with pages now, in one call, before a table's rows
// are written there: a start-up load fills megabytes of fresh memory, and taking its pages one
// fault at a time was most of the load's cost. Only a hint: small ranges, and kernels without
// the call, take their faults as usual.
void PrefaultForWrite(void* data, size_t bytes);

} // namespace hero
