// Tests of the rebuild steps the setters share: a TIFF head rebuilt keeps
// the bytes of IFD0's free area (the maker's segments and the free-area
// items), and the file form leaves a file it could not edit alone.
#include "items/edit.h"

#include <gtest/gtest.h>

#include <vector>

#include "items/item_test_util.h"
#include "molva.h"
#include "support/kmeta_builder.h"
#include "support/media_builders.h"

namespace molva {
namespace {

using test::Bytes;
using test::CallerImage;
using test::CameraTiff;

using Edit = test::NoLeakTest;

TEST_F(Edit, TiffRebuildCarriesTheFreeArea) {
  for (ByteOrder order : {ByteOrder::kLittle, ByteOrder::kBig}) {
    SCOPED_TRACE(order == ByteOrder::kLittle ? "II" : "MM");
    const bool little = order == ByteOrder::kLittle;
    const Bytes area = Bytes()
                           .Append(test::FreeItem(little, "ucmt", Bytes().Str("ASCII").Zeros(3).Str("kept")))
                           .Append(test::TiffLeadingSegment())
                           .Append(test::KInfoSegment(test::FreeItem(little, "mnrt", Bytes().Str("NOTE"))))
                           .Zeros(6);
    CameraTiff tiff;
    tiff.order = order;
    tiff.extra = [&](test::TiffBuilder& t) { t.FreeArea(area); };
    CallerImage image(tiff.Build());
    ASSERT_EQ(PutXIFRotationMem(image.block(), image.size(), 3), XIF_OK);

    test::ReadTiff read(image.Bytes());
    ASSERT_EQ(read.result(), XIF_OK);
    const IfdRecord& ifd0 = read.record().Ifd0;
    ASSERT_EQ(ifd0.FreeByteCounts, area.size());
    EXPECT_EQ(test::Slice(image.Bytes(), ifd0.FreeOffsets + 4, 4), (std::vector<uint8_t>{0, 0, 0, 12}));
    // The new head is big-endian: the item's size is rewritten for it.
    EXPECT_STREQ(ifd0.FreeArea.UserComment, "kept");
    MemBlock note = 0;
    uint32_t note_size = 0, note_offset = 0;
    ASSERT_EQ(GetXIFMakerNoteMem(image.block(), image.size(), &note, &note_size, &note_offset), XIF_OK);
    EXPECT_EQ(test::BlockBytes(note, note_size), test::Text("NOTE"));
    platform::MemFree(note);
  }
}

TEST_F(Edit, FileFormLeavesTheFileAloneOnFailure) {
  test::TempDir dir;
  const std::vector<uint8_t> bytes = test::riff::CameraWave();
  const std::string file = dir.Write("KSOU0001.WAV", bytes);
  bool called = false;
  EXPECT_EQ(EditFile(file.c_str(),
                     [&](MemBlock*, uint32_t*) {
                       called = true;
                       return XIF_ERR_FORMAT;
                     }),
            XIF_ERR_FORMAT);
  EXPECT_TRUE(called);
  EXPECT_EQ(test::ReadFile(file), bytes);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"KSOU0001.WAV"});
}

}  // namespace
}  // namespace molva
