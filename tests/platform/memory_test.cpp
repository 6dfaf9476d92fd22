// Tests of global memory blocks, run against both backends: lock counts,
// resizing, freeing and handle lifetime.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace molva::platform {
namespace {

TEST(Memory, ZeroInitAndSize) {
  MemBlock b = MemAlloc(kMemDefault, 100);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(MemSize(b), 100u);
  auto* p = static_cast<unsigned char*>(MemLock(b));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0) << i;
  MemUnlock(b);
  EXPECT_EQ(MemFree(b), 0u);
}

// A sparse block behaves as any other: zero-filled, locked, resized (its
// bytes kept) and freed.
TEST(Memory, SparseBlockIsAnOrdinaryBlock) {
  const uint32_t live = MemLiveBlocks();
  const uint32_t size = 8u << 20;
  MemBlock b = MemAllocSparse(size);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(MemSize(b), size);
  auto* p = static_cast<unsigned char*>(MemLock(b));
  ASSERT_NE(p, nullptr);
  for (uint32_t at : {0u, 4095u, 4096u, size / 2, size - 1}) EXPECT_EQ(p[at], 0) << at;
  std::memcpy(p + size - 4, "tail", 4);
  std::memcpy(p, "head", 4);
  MemUnlock(b);
  MemBlock grown = MemReAlloc(b, size + 16, kMemZeroInit);
  ASSERT_NE(grown, 0u);
  p = static_cast<unsigned char*>(MemLock(grown));
  EXPECT_EQ(std::memcmp(p, "head", 4), 0);
  EXPECT_EQ(std::memcmp(p + size - 4, "tail", 4), 0);
  for (uint32_t at = size; at < size + 16; ++at) EXPECT_EQ(p[at], 0) << at;
  MemUnlock(grown);
  EXPECT_EQ(MemFree(grown), 0u);
  EXPECT_EQ(MemLiveBlocks(), live);

  MemBlock shrunk = MemReAlloc(MemAllocSparse(4096), 10, 0);
  ASSERT_NE(shrunk, 0u);
  EXPECT_EQ(MemSize(shrunk), 10u);
  EXPECT_EQ(MemFree(shrunk), 0u);
  EXPECT_EQ(MemLiveBlocks(), live);
}

TEST(Memory, LockCountsNest) {
  MemBlock b = MemAlloc(kMemDefault, 8);
  void* first = MemLock(b);
  void* second = MemLock(b);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(MemUnlock(b));   // still locked once
  EXPECT_FALSE(MemUnlock(b));  // now unlocked
  EXPECT_FALSE(MemUnlock(b));  // not locked at all
  MemFree(b);
}

TEST(Memory, ReAllocKeepsBytesAndZeroFillsGrowth) {
  MemBlock b = MemAlloc(kMemDefault, 4);
  std::memcpy(MemLock(b), "abcd", 4);
  MemUnlock(b);
  MemBlock grown = MemReAlloc(b, 4096, kMemZeroInit);
  ASSERT_NE(grown, 0u);
  EXPECT_EQ(MemSize(grown), 4096u);
  auto* p = static_cast<unsigned char*>(MemLock(grown));
  EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
  for (int i = 4; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
  MemUnlock(grown);
  MemBlock shrunk = MemReAlloc(grown, 2, 0);
  EXPECT_EQ(MemSize(shrunk), 2u);
  EXPECT_EQ(std::memcmp(MemLock(shrunk), "ab", 2), 0);
  MemUnlock(shrunk);
  MemFree(shrunk);
}

TEST(Memory, LockedBlockDoesNotMove) {
  MemBlock b = MemAlloc(kMemDefault, 16);
  void* p = MemLock(b);
  EXPECT_EQ(MemReAlloc(b, 1 << 20, 0), 0u);  // growing would move it
  EXPECT_EQ(MemSize(b), 16u);                // and the block is unchanged
  EXPECT_EQ(MemReAlloc(b, 8, 0), b);         // shrinking in place is fine
  EXPECT_EQ(MemLock(b), p);
  MemUnlock(b);
  MemUnlock(b);
  MemFree(b);
}

TEST(Memory, FreeOfLockedBlockFreesIt) {
  MemBlock b = MemAlloc(kMemDefault, 16);
  ASSERT_NE(MemLock(b), nullptr);
  EXPECT_EQ(MemFree(b), 0u);
  EXPECT_EQ(MemLock(b), nullptr);  // the handle is dead
  EXPECT_EQ(MemSize(b), 0u);
  EXPECT_EQ(MemFree(b), b);  // a second free fails
}

TEST(Memory, ZeroSizedBlockHasNoBytesToLock) {
  // As GlobalAlloc makes it: a handle with size 0 that cannot be locked.
  MemBlock b = MemAlloc(kMemDefault, 0);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(MemSize(b), 0u);
  EXPECT_EQ(MemLock(b), nullptr);
  EXPECT_EQ(MemFree(b), 0u);
}

TEST(Memory, InvalidHandles) {
  EXPECT_EQ(MemLock(0), nullptr);
  EXPECT_EQ(MemSize(0), 0u);
  EXPECT_EQ(MemReAlloc(0, 4, 0), 0u);
  EXPECT_EQ(MemFree(0xDEADBEEF), 0xDEADBEEFu);
}

TEST(Memory, ThreadSafe) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        MemBlock b = MemAlloc(kMemDefault, 64);
        auto* p = static_cast<unsigned char*>(MemLock(b));
        p[0] = 1;
        MemUnlock(b);
        MemFree(b);
      }
    });
  }
  for (auto& t : threads) t.join();
}

TEST(Memory, InjectedFailures) {
  inject::FailAt(inject::Point::kAlloc, 2);
  MemBlock a = MemAlloc(kMemDefault, 4);
  EXPECT_NE(a, 0u);
  EXPECT_EQ(MemAlloc(kMemDefault, 4), 0u);  // the second call fails
  MemBlock c = MemAlloc(kMemDefault, 4);
  EXPECT_NE(c, 0u);  // and only it
  inject::FailAt(inject::Point::kLock, 1);
  EXPECT_EQ(MemLock(a), nullptr);
  EXPECT_NE(MemLock(a), nullptr);
  MemUnlock(a);
  inject::Reset();
  MemFree(a);
  MemFree(c);
}

}  // namespace
}  // namespace molva::platform
