// Tests of the bounded reader and writer: every read is checked in
// subtraction form, failed reads consume nothing, searches stay inside.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/bytes.h"

namespace molva {
namespace {

// Five different bytes, so a wrong offset or byte order shows up in the value read. A four-byte
// read fits at offsets 0 and 1 only.
const std::vector<uint8_t> kBytes = {0x12, 0x34, 0x56, 0x78, 0x9A};

TEST(ByteView, ReadsInBothOrders) {
  ByteView v(kBytes.data(), kBytes.size());
  uint16_t s = 0;
  uint32_t l = 0;
  ASSERT_TRUE(v.U16Big(0, &s));
  EXPECT_EQ(s, 0x1234);
  ASSERT_TRUE(v.U16Little(0, &s));
  EXPECT_EQ(s, 0x3412);
  ASSERT_TRUE(v.U32Big(1, &l));
  EXPECT_EQ(l, 0x3456789Au);
  ASSERT_TRUE(v.U32Little(1, &l));
  EXPECT_EQ(l, 0x9A785634u);
}

TEST(ByteView, ReadsOutsideFailAndLeaveOutputUntouched) {
  ByteView v(kBytes.data(), kBytes.size());
  // The outputs start at 7 so that a failed read that still wrote something would be noticed
  // below.
  uint32_t l = 7;
  uint16_t s = 7;
  uint8_t b = 7;
  EXPECT_FALSE(v.U32Big(2, &l));
  EXPECT_FALSE(v.U16Big(4, &s));
  EXPECT_FALSE(v.U8(5, &b));
  // On wrapping, SIZE_MAX - 1 + 4 becomes 2, which a check by addition would accept as inside the
  // five bytes.
  EXPECT_FALSE(v.U32Big(SIZE_MAX - 1, &l));  // offset + 4 would wrap
  EXPECT_FALSE(v.U32Big(0xFFFFFFFFu, &l));
  EXPECT_EQ(l, 7u);
  EXPECT_EQ(s, 7);
  EXPECT_EQ(b, 7);
  uint8_t buffer[8] = {};
  EXPECT_FALSE(v.Copy(1, SIZE_MAX, buffer));
  // Unlike Copy, CopyUpTo shortens the request: from offset 3 only two of the 100 bytes exist, and
  // from 9 none.
  EXPECT_EQ(v.CopyUpTo(3, 100, buffer), 2u);
  EXPECT_EQ(v.CopyUpTo(9, 100, buffer), 0u);
}

TEST(ByteView, SubViewsAreChecked) {
  ByteView v(kBytes.data(), kBytes.size());
  ByteView sub;
  ASSERT_TRUE(v.Sub(1, 3, &sub));
  EXPECT_EQ(sub.size(), 3u);
  EXPECT_EQ(sub.OffsetIn(v), 1u);
  EXPECT_FALSE(v.Sub(3, 3, &sub));
  EXPECT_FALSE(v.Sub(SIZE_MAX, 2, &sub));
  EXPECT_TRUE(v.Sub(5, 0, &sub));  // an empty view at the end is inside
  EXPECT_TRUE(v.FromOrEmpty(9).empty());
  EXPECT_EQ(v.FirstUpTo(99).size(), 5u);
  ByteView other(kBytes.data() + 1, 4);
  // other starts one byte after v, so v does not lie inside it and has no offset there.
  EXPECT_EQ(v.OffsetIn(other), kNotFound);
}

TEST(ByteView, FindPairStaysInside) {
  std::vector<uint8_t> data = {0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xD9, 0xFF};
  ByteView v(data.data(), data.size());
  // The 0xFF at 3 is followed by another 0xFF, which must itself be tried as the start of the pair
  // to find 4.
  EXPECT_EQ(v.FindPair(0, 0xFF, 0xD9), 4u);
  EXPECT_EQ(v.FindPair(5, 0xFF, 0xD9), kNotFound);  // a lone 0xFF at the end
  EXPECT_EQ(v.Find(2, 0xFF), 3u);
  EXPECT_EQ(v.Find(7, 0xFF), kNotFound);
}

TEST(ByteCursor, FailedReadConsumesNothing) {
  ByteView v(kBytes.data(), kBytes.size());
  ByteCursor c(v, ByteOrder::kLittle);
  uint32_t l = 0;
  ASSERT_TRUE(c.ReadU32(&l));
  EXPECT_EQ(l, 0x78563412u);
  uint16_t s = 0;
  // One byte is left and two are needed. The position must stay at 4, or the Skip(1) below could
  // not reach the end exactly.
  EXPECT_FALSE(c.ReadU16(&s));
  EXPECT_EQ(c.position(), 4u);
  EXPECT_EQ(c.remaining(), 1u);
  EXPECT_FALSE(c.Skip(2));
  EXPECT_TRUE(c.Skip(1));
  EXPECT_EQ(c.remaining(), 0u);
}

TEST(ByteWriter, RecordsOverflowWithoutWriting) {
  std::vector<uint8_t> out(6, 0xEE);
  ByteWriter w(MutableByteView(out.data(), out.size()), ByteOrder::kBig);
  w.U16(0x4D4D);
  w.U32(0x002A0008);
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(out, (std::vector<uint8_t>{0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x08}));
  // The two writes above filled all six bytes, so this one has no room and must turn ok() false.
  w.U8(1);
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(out.size(), 6u);
}

TEST(MutableByteView, PutAndMove) {
  std::vector<uint8_t> out(8, 0);
  MutableByteView m(out.data(), out.size());
  EXPECT_TRUE(m.PutU32(0, ByteOrder::kLittle, 0x04030201));
  // The arguments are destination, source and length. The ranges overlap at offsets 2 and 3, so a
  // plain front-to-back byte copy would give 1 2 1 2 1 2 instead.
  EXPECT_TRUE(m.Move(2, 0, 4));
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 1, 2, 3, 4, 0, 0}));
  EXPECT_FALSE(m.Move(6, 0, 4));
  EXPECT_FALSE(m.PutU16(7, ByteOrder::kBig, 1));
  EXPECT_TRUE(m.Fill(6, 2, 0x1A));
  EXPECT_EQ(out[7], 0x1A);
}

}  // namespace
}  // namespace molva
