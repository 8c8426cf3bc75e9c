#pragma once
// Memory this process frees stays with it for the next allocation.

#include <cstddef>

namespace platform::os {

// The largest block the process keeps after freeing it instead of handing it back to the system.
constexpr std::size_t kKeptFreedBytes = std::size_t(64) << 20;

// A list view keeps one entry per row of its model (its row header's table): on a vessel with 100,000 data
// sets every "Open data set" frees and takes again a block of about a megabyte. Handed back to the system
// at each close, the block must be mapped page by page again at each opening, which costs more than all the
// dialog's other work. Called once at the start, before the allocations it should cover.
void keepFreedMemory();

} // namespace platform::os
