// Tests of Win32 global memory as the backend hands it on: what differs
// from the POSIX block table, and the count of live blocks.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace molva::platform {
namespace {

TEST(Memory, ZeroSizedBlockIsDiscardedAndDoesNotLock) {
  // GlobalAlloc makes a movable block of size 0 as a discarded block: it
  // has a handle and size 0, but no bytes to lock (POSIX locks it).
  MemBlock b = MemAlloc(kMemDefault, 0);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(MemSize(b), 0u);
  EXPECT_EQ(MemLock(b), nullptr);
  EXPECT_EQ(MemFree(b), 0u);
}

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
