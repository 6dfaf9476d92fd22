// Tests of GatherTiffStrips and ReplaceTiffHead, alone and together with the
// TIFF head the serialiser builds: every strip must end up where the new
// head's StripOffsets point.
#include <gtest/gtest.h>

#include <vector>

#include "core/tag_bits.h"
#include "platform/platform.h"
#include "support/test_support.h"
#include "write/exif_writer.h"
#include "write/splice.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using test::Bytes;

class TiffSplice : public test::NoLeakTest {};

// A TIFF image whose IFD0 record lists the strips: strip i is filled with
// byte i + 1 and stored in reverse order behind a 100-byte head, so that
// the gathering has to follow the offsets.
struct StripImage {
  std::vector<uint8_t> bytes;
  std::unique_ptr<test::TiffParts> parts = test::NewParts();

  // Fills the record by hand, without a parse. The head's 0xEE differs from the strip bytes and
  // from the zeros behind gathered strips, so copying from a wrong place is noticed.
  explicit StripImage(const std::vector<uint32_t>& counts) {
    bytes.assign(100, 0xEE);
    IfdRecord& ifd0 = parts->record.Ifd0;
    ifd0.StripCount = static_cast<uint32_t>(counts.size());
    // Counts down with an unsigned index: the test comes before the decrement, so the loop ends
    // after k = 0. For 8192, 8192 and 1000 bytes, strip 2 is stored at 100, strip 1 at 1100 and
    // strip 0 at 9292.
    for (size_t k = counts.size(); k-- > 0;) {
      ifd0.StripOffsets[k] = static_cast<uint32_t>(bytes.size());
      ifd0.StripByteCounts[k] = counts[k];
      bytes.insert(bytes.end(), counts[k], static_cast<uint8_t>(k + 1));
    }
    // The gathering gets the record alone; the bits are for BuildExifBlock, which is also given
    // the scan state.
    SetBit(parts->scan.Ifd0Tags, ifd_tag::kStripOffsets);
    SetBit(parts->scan.Ifd0Tags, ifd_tag::kStripByteCounts);
  }
};

struct Gathered {
  ResultCode result = XIF_OK;
  MemBlock block = 0;
  uint32_t size = 0;
};

Gathered Gather(const StripImage& image) {
  Gathered g;
  // Both outputs start at a value that is not zero, so a zero after a refusal must have been
  // stored by the call.
  g.block = 7;
  g.size = 7;
  g.result = GatherTiffStrips(ByteView(image.bytes.data(), image.bytes.size()), image.parts->record, &g.block,
                              &g.size);
  return g;
}

TEST_F(TiffSplice, StripsOneAfterAnother) {
  // In these rows the size is the larger of two numbers: the first strip's length times the number
  // of strips, and the sum of the lengths. The first gives 3 * 8192 = 24576 in rows one and two;
  // in row three 3 * 1000 is less than the sum, 19000. The strips themselves follow each other
  // without gaps, so the third one of row two starts at 8192 + 9000 = 17192.
  struct Row {
    std::vector<uint32_t> counts;
    uint32_t size;
    std::vector<uint32_t> at;
  };
  // The usual layout (a shorter last strip keeps zeros behind it), a longer
  // middle strip, a shorter first strip.
  for (const Row& row :
       {Row{{8192, 8192, 1000}, 24576, {0, 8192, 16384}}, Row{{8192, 9000, 1000}, 24576, {0, 8192, 17192}},
        Row{{1000, 9000, 9000}, 19000, {0, 1000, 10000}}, Row{{7}, 7, {0}}}) {
    StripImage image(row.counts);
    Gathered g = Gather(image);
    test::BlockFree free(g.block);
    ASSERT_EQ(g.result, XIF_OK);
    ASSERT_EQ(g.size, row.size);
    const std::vector<uint8_t> bytes = test::BlockBytes(g.block, g.size);
    // After the loop this is the end of the last strip. In the first row it is 16384 + 1000 =
    // 17384, which leaves 7192 zeros; in the last two rows nothing is left and two empty vectors
    // are compared.
    size_t end = 0;
    for (size_t i = 0; i < row.counts.size(); ++i) {
      EXPECT_EQ(test::Slice(bytes, row.at[i], row.counts[i]),
                std::vector<uint8_t>(row.counts[i], static_cast<uint8_t>(i + 1)))
          << "strip " << i;
      end = row.at[i] + row.counts[i];
    }
    EXPECT_EQ(test::Slice(bytes, end, g.size - end), std::vector<uint8_t>(g.size - end, 0));
  }
}

TEST_F(TiffSplice, GatherRefusals) {
  StripImage beyond({100, 100});
  // The file has 300 bytes, so the strip starts at 201 and would end at 301, one byte too far.
  beyond.parts->record.Ifd0.StripOffsets[1] = static_cast<uint32_t>(beyond.bytes.size() - 99);
  StripImage wrapping({100, 100});  // offset + count would wrap in 32 bits
  // 0x20 + 0xFFFFFFF0 is 0x10 in 32 bits, which lies inside the file. The end therefore has to be
  // checked without that wrap.
  wrapping.parts->record.Ifd0.StripOffsets[1] = 0x20;
  wrapping.parts->record.Ifd0.StripByteCounts[1] = 0xFFFFFFF0u;
  StripImage too_many({1});
  // The count must be checked before the loop over the strips, as the record's arrays have no
  // entry for this one.
  too_many.parts->record.Ifd0.StripCount = kMaxStrips + 1;
  for (StripImage* image : {&beyond, &wrapping, &too_many}) {
    Gathered g = Gather(*image);
    EXPECT_EQ(g.result, XIF_ERR_FORMAT);
    EXPECT_EQ(g.block, 0u);
    EXPECT_EQ(g.size, 0u);
  }
  // No strips is a valid case: the result is success with no block, and ReplaceTiffHead accepts
  // zero for it.
  StripImage none({});
  Gathered g = Gather(none);
  EXPECT_EQ(g.result, XIF_OK);
  EXPECT_EQ(g.block, 0u);
}

// Gather, build the head, splice: the strips are found where the head says.
TEST_F(TiffSplice, StripsLandWhereTheNewHeadPoints) {
  for (const std::vector<uint32_t>& counts :
       {std::vector<uint32_t>{8192, 8192, 1000}, std::vector<uint32_t>{8192, 9000, 1000},
        std::vector<uint32_t>{1000, 9000, 9000}}) {
    StripImage image(counts);
    Gathered g = Gather(image);
    test::BlockFree strips(g.block);
    ASSERT_EQ(g.result, XIF_OK);
    MemBlock head = 0;
    uint32_t head_size = 0;
    // The record still has the offsets of the old image. The head must get new ones, counted from
    // its own length on in the order in which the strips were gathered.
    ASSERT_EQ(
        BuildExifBlock(&head, &head_size, kExifTiffHeadMode, image.parts->scan, image.parts->record, 0, 0),
        XIF_OK);
    test::BlockFree head_free(head);
    MemBlock out = 0;
    uint32_t size = 0;
    ASSERT_EQ(ReplaceTiffHead(g.block, g.size, head, head_size, &out, &size), XIF_OK);
    test::BlockFree out_free(out);
    const std::vector<uint8_t> file = test::BlockBytes(out, size);

    // The file is filled up to a multiple of 1024 bytes; the end of the test checks the filling.
    EXPECT_EQ(size % 1024, 0u);
    EXPECT_EQ(test::Slice(file, 0, head_size), test::BlockBytes(head, head_size));
    // IFD0 starts at 8, right behind the TIFF header.
    const test::IfdView ifd0 = test::ReadIfd(file, 0, 8);
    const test::EntryView* offsets = ifd0.Find(273);
    ASSERT_NE(offsets, nullptr);
    for (size_t i = 0; i < counts.size(); ++i) {
      // Three LONG values take 12 bytes and do not fit into the entry, so its value is the
      // position of the array. Offset i is 4 * i bytes further on, in big-endian order.
      const uint32_t at = test::Be32(file, offsets->value + 4 * i);
      EXPECT_EQ(test::Slice(file, at, counts[i]),
                std::vector<uint8_t>(counts[i], static_cast<uint8_t>(i + 1)))
          << "strip " << i;
    }
    // Head and gathered block, with the zeros at its end, are followed by 0x1A up to the end of
    // the file.
    const size_t end = head_size + g.size;
    EXPECT_EQ(test::Slice(file, end, size - end), std::vector<uint8_t>(size - end, 0x1A));
  }
}

TEST_F(TiffSplice, ReplaceTiffHeadBlocks) {
  test::BlockFree head(test::MakeBlock({'M', 'M', 0, 42}));
  test::BlockFree strips(test::MakeBlock({1, 2, 3}));
  MemBlock out = 7;
  uint32_t size = 7;
  // The strip block has 3 bytes and 4 are claimed. The output handle goes from 7 to zero on this
  // refusal.
  EXPECT_EQ(ReplaceTiffHead(strips.get(), 4, head.get(), 4, &out, &size), XIF_ERR_PARAM);
  EXPECT_EQ(out, 0u);
  platform::inject::FailAt(platform::inject::Point::kAlloc, 1);
  EXPECT_EQ(ReplaceTiffHead(strips.get(), 3, head.get(), 4, &out, &size), XIF_ERR_MEMORY);
  platform::inject::Reset();
  // With zero for block and size the file is the head alone: 4 bytes, filled up to 1024, with the
  // filling starting directly at byte 4.
  ASSERT_EQ(ReplaceTiffHead(0, 0, head.get(), 4, &out, &size), XIF_OK);  // no strips
  test::BlockFree out_free(out);
  EXPECT_EQ(size, 1024u);
  EXPECT_EQ(test::Slice(test::BlockBytes(out, size), 0, 5), (std::vector<uint8_t>{'M', 'M', 0, 42, 0x1A}));
}

}  // namespace
}  // namespace molva
