// The unsupported exports answer XIF_ERR_UNSUPPORTED whatever they are
// given; they take plain 32-bit values, so they can write nothing.
#include <gtest/gtest.h>

#include "molva.h"

namespace {

// The arguments mix zeros and small numbers because none of them should matter. Each export is
// called once with its full argument list, so a changed parameter count stops the build here.
TEST(Stubs, AnswerUnsupported) {
  EXPECT_EQ(WriteAPP1Mem(1, 2, 3), XIF_ERR_UNSUPPORTED);
  EXPECT_EQ(GetXIFDirPrefix(0, 0, 0), XIF_ERR_UNSUPPORTED);
  EXPECT_EQ(ReadAPP1Mem(1, 2, 3, 4), XIF_ERR_UNSUPPORTED);
  EXPECT_EQ(GetXIFFilePrefix(0, 0, 0, 0), XIF_ERR_UNSUPPORTED);
  EXPECT_EQ(PutXIFFilePrefix(0, 0, 0, 0), XIF_ERR_UNSUPPORTED);
  EXPECT_EQ(WriteXIFFileFromDIB0(0, 0, 0, 0), XIF_ERR_UNSUPPORTED);
  EXPECT_EQ(GetMaxDCF98DirNumber(0, 0, 0, 0), XIF_ERR_UNSUPPORTED);
  EXPECT_EQ(WriteHeadMem(0, 0, 0, 0, 0), XIF_ERR_UNSUPPORTED);
  EXPECT_EQ(GetMaxDCF98FileNumber(0, 0, 0, 0, 0), XIF_ERR_UNSUPPORTED);
  EXPECT_EQ(WriteXIFFileFromDIB1(0, 0, 0, 0, 0), XIF_ERR_UNSUPPORTED);
  EXPECT_EQ(WriteXIFMemFromDIB0(0, 0, 0, 0, 0), XIF_ERR_UNSUPPORTED);
  EXPECT_EQ(ReadHeadMem(0, 0, 0, 0, 0, 0), XIF_ERR_UNSUPPORTED);
  // The largest 32-bit value goes in as the first argument, to show that even an extreme value
  // does not alter the answer.
  EXPECT_EQ(PutXIFKMetaRelationMem(0xFFFFFFFF, 0, 0, 0, 0, 0), XIF_ERR_UNSUPPORTED);
  EXPECT_EQ(WriteXIFMemFromDIB1(0, 0, 0, 0, 0, 0), XIF_ERR_UNSUPPORTED);
}

TEST(MemBlockExports, FollowTheGlobalMemorySemantics) {
  MemBlock b = MemBlockAlloc(MEMBLOCK_DEFAULT, 32);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(MemBlockSize(b), 32u);
  ASSERT_NE(MemBlockLock(b), nullptr);
  EXPECT_EQ(MemBlockUnlock(b), 0);
  // Resizing may hand back a different handle, so from here on only `grown` is used and freed.
  // Freeing `b` as well could release the same block twice.
  MemBlock grown = MemBlockReAlloc(b, 64, MEMBLOCK_ZEROINIT);
  ASSERT_NE(grown, 0u);
  EXPECT_EQ(MemBlockSize(grown), 64u);
  EXPECT_EQ(MemBlockFree(grown), 0u);
}

}  // namespace
