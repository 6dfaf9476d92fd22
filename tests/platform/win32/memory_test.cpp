// Tests of Win32 global memory as the backend hands it on: what differs
// from the POSIX block table, and the count of live blocks.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace molva::platform {
namespace {

TEST(Memory, LiveBlocksCountAllocationsAndFrees) {
  uint32_t before = MemLiveBlocks();
  MemBlock a = MemAlloc(kMemDefault, 10);
  MemBlock b = MemAlloc(kMemDefault, 10);
  EXPECT_EQ(MemLiveBlocks(), before + 2);
  MemBlock grown = MemReAlloc(a, 100000, 0);  // the handle stays the same block
  ASSERT_NE(grown, 0u);
  EXPECT_EQ(MemLiveBlocks(), before + 2);
  MemFree(grown);
  MemFree(b);
  EXPECT_EQ(MemFree(b), b);  // a second free fails and is not counted
  EXPECT_EQ(MemLiveBlocks(), before);
}

}  // namespace
}  // namespace molva::platform
