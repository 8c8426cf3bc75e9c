#include "platform/os/FreedMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <malloc.h>
#include <memory>

namespace platform::os {
namespace {

// A block of several megabytes, as a long list's row header takes (and larger than any block this test
// program frees before, which would raise the allocator's own limits): freed, it stays with the process, so
// taking it again maps no page anew. By default it would be a mapping of its own, unmapped when freed.
TEST(FreedMemoryTest, ABlockOfSeveralMegabytesStaysWithTheProcessWhenFreed) {
    keepFreedMemory();
    constexpr std::size_t size = std::size_t(16) << 20;
    static_assert(size < kKeptFreedBytes);
    const struct mallinfo2 before = mallinfo2();
    {
        std::unique_ptr<char[]> block(new char[size]);
        std::memset(block.get(), 1, size);
        const struct mallinfo2 held = mallinfo2();
        EXPECT_EQ(held.hblkhd, before.hblkhd) << "the block was mapped on its own";
        EXPECT_GE(held.uordblks, before.uordblks + size);
    }
    const struct mallinfo2 freed = mallinfo2();
    EXPECT_GE(freed.fordblks, size) << "the freed block went back to the system";
    EXPECT_GE(freed.arena, before.arena + size - before.fordblks);
}

} // namespace
} // namespace platform::os
