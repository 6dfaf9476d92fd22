// Tests of GetXIFDistortionInfo: the distortion values of a maker note
// handed over as a block, and its failures.
#include <gtest/gtest.h>

#include <vector>

#include "molva.h"
#include "platform/platform.h"
#include "support/maker_note_builder.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;
using test::TaggedBlock;
namespace inject = platform::inject;

// The note is built for this position and the export is told the same number, although the block
// itself starts at the note. The two must agree.
constexpr uint32_t kNoteAt = 0x2A0;

// A block is unlocked when one more lock and unlock leave it unlocked.
bool IsUnlocked(MemBlock block) {
  // With no lock held, the final unlock returns false. A lock left behind by an export would make
  // it return true. The pair leaves the lock state as it was, but needs a real block.
  platform::MemLock(block);
  return !platform::MemUnlock(block);
}

TEST(GetXIFDistortionInfo, ReadsTheMakerNoteAndItsCameraInformation) {
  // ValueA comes from entry 3 of the note itself. The other values come from the nested camera
  // information: entry 10 gives the fraction 1000/3 and entry 17 the pair 3, 7.
  const Bytes note = TaggedBlock::MakerNote()
                         .Long(3, 1234)
                         .Data(5, 7, Bytes().Str("SN0123456789ABCD"))
                         .Nested(0x2001, TaggedBlock::CameraInfo().Rational(10, 1000, 3).Shorts(17, 3, 7))
                         .Build(kNoteAt);
  MemBlock block = test::MakeBlock(Bytes(note).Zeros(5));  // a block larger than the note
  // The size passed is the note's, not the block's; a size smaller than the block is accepted.
  uint32_t size = static_cast<uint32_t>(note.size());
  uint32_t offset = kNoteAt;
  DistortionInfo info{};
  ASSERT_EQ(GetXIFDistortionInfo(&block, &size, &offset, &info), XIF_OK);
  EXPECT_EQ(info.ValueA, 1234u);
  // The first short forms the upper half: 3 * 65536 + 7 = 196615.
  EXPECT_EQ(info.ValueB, 3u * 65536 + 7);
  EXPECT_EQ(info.Numerator, 1000u);
  EXPECT_EQ(info.Denominator, 3u);
  EXPECT_TRUE(IsUnlocked(block));
  platform::MemFree(block);
}

TEST(GetXIFDistortionInfo, AbsentTagsGiveZeros) {
  // The explicit length of 6 keeps the zero byte in the header string. The one entry present
  // supplies none of the four values.
  const Bytes note = TaggedBlock::MakerNote(std::string("Knote\0", 6)).Long(0x1002, 1).Build(kNoteAt);
  MemBlock block = test::MakeBlock(note);
  uint32_t size = static_cast<uint32_t>(note.size());
  uint32_t offset = kNoteAt;
  // Nonzero start values prove that the zeros are written by the call.
  DistortionInfo info{1, 2, 3, 4};
  ASSERT_EQ(GetXIFDistortionInfo(&block, &size, &offset, &info), XIF_OK);
  EXPECT_EQ(info.ValueA, 0u);
  EXPECT_EQ(info.ValueB, 0u);
  EXPECT_EQ(info.Numerator, 0u);
  EXPECT_EQ(info.Denominator, 0u);
  platform::MemFree(block);
}

TEST(GetXIFDistortionInfo, Failures) {
  const Bytes good = TaggedBlock::MakerNote().Long(3, 1).Build(kNoteAt);
  // Differs from the good note only in its header, so the header alone causes the refusal.
  const Bytes foreign = TaggedBlock::MakerNote(std::string("Other\0", 6)).Long(3, 1).Build(kNoteAt);
  MemBlock good_block = test::MakeBlock(good);
  MemBlock foreign_block = test::MakeBlock(foreign);
  const uint32_t good_size = static_cast<uint32_t>(good.size());
  const struct {
    const char* name;
    MemBlock block;
    uint32_t size;
    uint32_t offset;
    bool lock_fails;
    ResultCode expected;
  } cases[] = {
      {"size beyond the block", good_block, good_size + 1, kNoteAt, false, XIF_ERR_PARAM},
      {"no block", 0, 0, kNoteAt, false, XIF_ERR_PARAM},
      {"lock fails", good_block, good_size, kNoteAt, true, XIF_ERR_MEMORY},
      {"not the cameras' note", foreign_block, static_cast<uint32_t>(foreign.size()), kNoteAt, false,
       XIF_ERR_NO_ITEM},
      {"note cut before its count", good_block, 9, kNoteAt, false, XIF_ERR_NO_ITEM},
  };
  // The export takes its arguments by pointer, so each row is copied into locals first.
  for (const auto& c : cases) {
    MemBlock block = c.block;
    uint32_t size = c.size;
    uint32_t offset = c.offset;
    DistortionInfo info{1, 2, 3, 4};
    if (c.lock_fails) inject::FailAt(inject::Point::kLock, 1);
    EXPECT_EQ(GetXIFDistortionInfo(&block, &size, &offset, &info), c.expected) << c.name;
    // Must come before IsUnlocked, which takes a lock itself.
    inject::Reset();
    // The fields start with a sum of 10, so 0 means the failed call cleared them.
    EXPECT_EQ(info.ValueA + info.ValueB + info.Numerator + info.Denominator, 0u) << c.name;
    // The row without a block has nothing to lock.
    if (block != 0) {
      EXPECT_TRUE(IsUnlocked(block)) << c.name;
    }
  }

  MemBlock block = good_block;
  uint32_t size = good_size;
  uint32_t offset = kNoteAt;
  DistortionInfo info{1, 2, 3, 4};
  // The output is cleared even when the block pointer itself is missing.
  EXPECT_EQ(GetXIFDistortionInfo(nullptr, &size, &offset, &info), XIF_ERR_PARAM);
  EXPECT_EQ(info.ValueA, 0u);
  EXPECT_EQ(GetXIFDistortionInfo(&block, nullptr, &offset, &info), XIF_ERR_PARAM);
  EXPECT_EQ(GetXIFDistortionInfo(&block, &size, nullptr, &info), XIF_ERR_PARAM);
  EXPECT_EQ(GetXIFDistortionInfo(&block, &size, &offset, nullptr), XIF_ERR_PARAM);
  // Several rows share the good block, so both blocks are freed only after the last use.
  platform::MemFree(good_block);
  platform::MemFree(foreign_block);
}

}  // namespace
}  // namespace molva
