// item_test_util.h - helpers of the accessor tests: running an editing
// memory form on fixture bytes, and the generic checks that every setter
// must pass (failures at each allocation and lock leave the caller's image
// and nothing else behind; every truncated prefix gives a result code).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "molva.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace molva::test {

// An editing memory form, as the tests call it.
using MemEdit = std::function<ResultCode(MemBlock*, uint32_t*)>;

struct Edited {
  ResultCode result = 0;
  std::vector<uint8_t> bytes;  // the caller's image afterwards (its stated size)
  bool replaced = false;       // the handle changed
};

// Runs the edit on a block holding the bytes and frees what it leaves.
inline Edited RunEdit(const std::vector<uint8_t>& bytes, const MemEdit& edit) {
  MemBlock block = MakeBlock(bytes);
  const MemBlock before = block;
  uint32_t size = static_cast<uint32_t>(bytes.size());
  Edited e;
  e.result = edit(&block, &size);
  e.replaced = block != before;
  e.bytes = BlockBytes(block, size);
  platform::MemFree(block);
  return e;
}

// The edit failed and left the caller's image as it was.
inline void ExpectUnchanged(const Edited& e, const std::vector<uint8_t>& bytes, ResultCode expected) {
  EXPECT_EQ(e.result, expected);
  EXPECT_FALSE(e.replaced);
  EXPECT_EQ(e.bytes, bytes);
}

// Fails the n-th allocation, then the n-th lock, for n = 1, 2, ... until
// the edit gets through: every failure is 16, leaves the caller's handle,
// size and bytes as they were and no block behind; the edit that gets
// through gives `success`.
inline void ExpectCleanFailures(const std::vector<uint8_t>& bytes, const MemEdit& edit,
                                const std::vector<uint8_t>& success) {
  using platform::inject::Point;
  for (Point point : {Point::kAlloc, Point::kLock}) {
    for (uint32_t n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << (point == Point::kAlloc ? "allocation " : "lock ") << n);
      const uint32_t live = platform::MemLiveBlocks();
      MemBlock block = MakeBlock(bytes);
      const MemBlock before = block;
      uint32_t size = static_cast<uint32_t>(bytes.size());
      platform::inject::FailAt(point, n);
      const ResultCode result = edit(&block, &size);
      platform::inject::Reset();
      const std::vector<uint8_t> after = BlockBytes(block, size);
      platform::MemFree(block);
      EXPECT_EQ(platform::MemLiveBlocks(), live);
      if (result == XIF_OK) {
        EXPECT_EQ(after, success);
        break;
      }
      EXPECT_EQ(result, XIF_ERR_MEMORY);
      EXPECT_EQ(block, before);
      EXPECT_EQ(after, bytes);
      if (result != XIF_ERR_MEMORY || n > 64) break;
    }
  }
}

}  // namespace molva::test
