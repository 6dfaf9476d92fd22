// Tests of the rebuild steps the setters share: a rebuilt Exif head keeps
// the bytes of IFD0's free area (the maker's segments and the free-area
// items) readable whatever the byte order of the file it came from, and
// the file form leaves a file it could not edit alone.
#include "items/item_edit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "items/item_test_util.h"
#include "molva.h"
#include "support/kmeta_builder.h"
#include "support/media_builders.h"

namespace molva {
namespace {

using test::Bytes;
using test::CallerImage;
using test::CameraJpeg;
using test::CameraTiff;

using Edit = test::NoLeakTest;

// The free area of the fixtures: a user comment item, the leading APP5
// segment of the maker's TIFF bytes and a KINFO segment with a maker-note
// chunk, with item sizes in the file's byte order.
Bytes FreeArea(bool little) {
  return Bytes()
      .Append(test::FreeItem(little, "ucmt", Bytes().Str("ASCII").Zeros(3).Str("kept")))
      .Append(test::TiffLeadingSegment())
      .Append(test::KInfoSegment(test::FreeItem(little, "mnrt", Bytes().Str("NOTE"))))
      .Zeros(6);
}

TEST_F(Edit, RebuiltHeadsKeepTheFreeAreaReadable) {
  for (ByteOrder order : {ByteOrder::kLittle, ByteOrder::kBig}) {
    const bool little = order == ByteOrder::kLittle;
    const Bytes area = FreeArea(little);
    CameraTiff tiff;
    tiff.order = order;
    tiff.extra = [&](test::TiffBuilder& t) { t.FreeArea(area); };
    CameraJpeg jpeg;
    jpeg.order = order;
    jpeg.extra = [&](test::TiffBuilder& t) { t.FreeArea(area); };
    // The orientation setter on both, and the clip setter (which builds its
    // APP1 on its own) on the JPEG file.
    for (int edit : {0, 1, 2}) {
      const bool is_tiff = edit == 0;
      SCOPED_TRACE(testing::Message()
                   << (little ? "II " : "MM ") << (is_tiff ? "TIFF" : "JPEG") << " edit " << edit);
      CallerImage image(is_tiff ? tiff.Build() : jpeg.Build());
      if (edit == 2) {
        uint32_t length = 4;
        ASSERT_EQ(PutXIFClipImageMem(image.block(), image.size(), &length,
                                     reinterpret_cast<const uint8_t*>("CLIP")),
                  XIF_OK);
      } else {
        ASSERT_EQ(PutXIFRotationMem(image.block(), image.size(), 3), XIF_OK);
      }
      // The new head is big-endian: the item sizes are rewritten for it.
      const FreeAreaItems* items = nullptr;
      std::unique_ptr<test::ReadTiff> read;
      std::unique_ptr<test::ScannedJpeg> scanned;
      if (is_tiff) {
        read = std::make_unique<test::ReadTiff>(image.Bytes());
        ASSERT_EQ(read->result(), XIF_OK);
        items = &read->record().Ifd0.FreeArea;
        ASSERT_EQ(read->record().Ifd0.FreeByteCounts, area.size());
      } else {
        scanned = std::make_unique<test::ScannedJpeg>(image.Bytes());
        ASSERT_EQ(scanned->result(), XIF_OK);
        items = &scanned->tiff().Ifd0.FreeArea;
      }
      EXPECT_STREQ(items->UserComment, "kept");
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(items->KMeta.KInfo.ChunkData), 4), "NOTE");
      EXPECT_EQ(items->KMeta.KInfo.ChunkSize, 4u);
    }
  }
}

TEST_F(Edit, FileFormLeavesTheFileAloneOnFailure) {
  test::TempDir dir;
  const std::vector<uint8_t> bytes = test::riff::CameraWave();
  const std::string file = dir.Write("KSOU0001.WAV", bytes);
  bool called = false;
  EXPECT_EQ(EditImageFile(file.c_str(),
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
