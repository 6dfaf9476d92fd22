// tiff_pixels_test.cpp - the reduction grid of 4:2:2 units and the record
// snapshot, the two pieces the DIB writers take over from the readers.
#include "image/tiff_pixels.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/blocks.h"
#include "image/snapshot.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace molva::image {
namespace {

TEST(YccUnitGrid, WholeGroupsOf32PixelsAcrossUnlessTheStepIs1) {
  struct Case {
    uint32_t width, height, sx, sy;
    uint32_t units, pixels, rows;
  };
  const Case cases[] = {
      {1000, 8, 8, 8, 62, 124, 1},   // 31 groups of 32 pixels, 2 units of 16 a group
      {1000, 8, 4, 4, 124, 248, 2},  // 31 groups, 4 units a group: 248 pixels, not 250
      {1024, 8, 8, 1, 64, 128, 8},   // a multiple of 32: the whole row
      {1280, 960, 16, 16, 40, 80, 60}, {640, 480, 8, 8, 40, 80, 60},
      {1000, 7, 1, 8, 500, 1000, 0},  // step 1 across: every unit; no row at an eighth of 7
      {15, 3, 1, 1, 8, 15, 3},        // an odd width: 8 units, the last one's second pixel unused
      {31, 4, 8, 1, 0, 0, 4},         // less than one group
  };

  for (const Case& c : cases) {
    const UnitGrid grid = YccUnitGrid(c.width, c.height, Steps{c.sx, c.sy});
    const std::string name = std::to_string(c.width) + " by " + std::to_string(c.sx);
    EXPECT_EQ(grid.units, c.units) << name;
    EXPECT_EQ(grid.pixels, c.pixels) << name;
    EXPECT_EQ(grid.rows, c.rows) << name;
    EXPECT_EQ(grid.unit_stride, 4 * c.sx) << name;
    EXPECT_EQ(grid.row_bytes, (c.width + 1) / 2 * 4u) << name;
  }
}

TEST(YccUnitsToRaster, ShortDataAndNoPixelGive37) {
  const std::vector<uint8_t> units(8 * 4 * 2, 0x80);  // 16 x 2 pixels
  MemBlock raster = 0;
  EXPECT_EQ(YccUnitsToRaster(units.data(), units.size() - 1, 16, 2, Steps{}, 0, 0, &raster), XIF_ERR_FORMAT);
  EXPECT_EQ(YccUnitsToRaster(units.data(), units.size(), 16, 2, Steps{8, 1}, 0, 0, &raster), XIF_ERR_FORMAT);
  EXPECT_EQ(raster, 0u);
  ASSERT_EQ(YccUnitsToRaster(units.data(), units.size(), 16, 2, Steps{}, 123, 456, &raster), XIF_OK);
  const std::vector<uint8_t> bytes = test::BlockBytes(raster);
  platform::MemFree(raster);
  EXPECT_EQ(bytes.size(), 40u + 2 * 48);
  EXPECT_EQ(bytes[24] | (bytes[25] << 8), 123);  // the pixels per meter given
}

TEST(RecordSnapshot, CarriesTheRecordsWithoutTheirBlocks) {
  auto jpeg = std::make_unique<JpegSnapshot>();
  jpeg->Scan.Jpeg.SoiSeen = 1;
  jpeg->Record.Tiff.Ifd0.Orientation = 6;
  jpeg->Record.Tiff.ThumbnailBlock = 1234;
  jpeg->Record.Tiff.ThumbnailSize = 77;
  jpeg->Record.Tiff.MakerNoteCopyBuffer = 99;
  OwnedBlock block;
  ASSERT_EQ(MakeSnapshot(jpeg->Scan, jpeg->Record, block.Receive()), XIF_OK);
  EXPECT_EQ(platform::MemSize(block.get()), 43360u);
  auto back = std::make_unique<JpegSnapshot>();
  ASSERT_EQ(LoadSnapshot(block.get(), &back->Scan, &back->Record), XIF_OK);
  EXPECT_EQ(back->Scan.Jpeg.SoiSeen, 1u);
  EXPECT_EQ(back->Record.Tiff.Ifd0.Orientation, 6);
  EXPECT_EQ(back->Record.Tiff.ThumbnailBlock, 0u);
  EXPECT_EQ(back->Record.Tiff.MakerNoteCopyBuffer, 0u);
  EXPECT_EQ(back->Record.Tiff.ThumbnailSize, 77u);

  auto tiff = std::make_unique<TiffSnapshot>();
  tiff->Record.Ifd0.ImageWidth = 1280;
  tiff->Record.ThumbnailBlock = 5;
  ASSERT_EQ(MakeSnapshot(tiff->Scan, tiff->Record, block.Receive()), XIF_OK);
  EXPECT_EQ(platform::MemSize(block.get()), 33332u);
  auto tiff_back = std::make_unique<TiffSnapshot>();
  ASSERT_EQ(LoadSnapshot(block.get(), &tiff_back->Scan, &tiff_back->Record), XIF_OK);
  EXPECT_EQ(tiff_back->Record.Ifd0.ImageWidth, 1280u);
  EXPECT_EQ(tiff_back->Record.ThumbnailBlock, 0u);
  // A TIFF snapshot is too short to be a JPEG one.
  EXPECT_EQ(LoadSnapshot(block.get(), &back->Scan, &back->Record), XIF_ERR_PARAM);
  EXPECT_EQ(back->Record.Tiff.Ifd0.Orientation, 6);  // untouched
}

}  // namespace
}  // namespace molva::image
