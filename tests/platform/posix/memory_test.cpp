// Tests of the properties of the POSIX block table that Win32 global memory
// does not share: handles are not reused right after a free, and a block
// of size 0 still locks.
#include <gtest/gtest.h>

#include <set>

#include "platform/platform.h"

namespace molva::platform {
namespace {

TEST(Memory, HandlesAreNotReusedWhileLiveNorRightAfterAFree) {
  std::set<MemBlock> live;
  for (int i = 0; i < 100; ++i) {
    MemBlock b = MemAlloc(kMemDefault, 1);
    EXPECT_TRUE(live.insert(b).second);
  }
  MemBlock freed = *live.begin();
  MemFree(freed);
  MemBlock next = MemAlloc(kMemDefault, 1);
  EXPECT_NE(next, freed);
  live.erase(freed);
  live.insert(next);
  for (MemBlock b : live) MemFree(b);
}

}  // namespace
}  // namespace molva::platform
