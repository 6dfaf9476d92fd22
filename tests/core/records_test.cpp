// Tests of the record clearing rules.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/records.h"
#include "core/tag_bits.h"
#include "platform/platform.h"

namespace molva {
namespace {

// Checks which fields survive the clearing done before a parse, and that releasing a record frees
// its thumbnail block. The clearing tests first fill the whole structure with 0x55, so a zero
// afterwards shows that a field was cleared and a remaining 0x55 that it was kept. Values set by
// hand stand for caller input that must outlive the clear.
TEST(Records, JpegClearKeepsTheCallerSetUp) {
  auto parse = std::make_unique<JpegParse>();
  std::memset(parse.get(), 0x55, sizeof *parse);
  ScanState& scan = parse->Scan;
  ImageRecord& record = parse->Record;
  scan.KMetaOptions = kmeta_option::kCollect;
  scan.KInfoFlags = 0x21;
  // All bits are set so the check after the clear can tell a masked word from one kept whole or
  // zeroed.
  scan.Tiff.ExifTags[1] = 0xFFFFFFFF;
  record.KMeta.Area.RequestedRelation = 3;
  record.Tiff.CallerWord = 77;
  record.Tiff.MakerNoteCopyBuffer = 12;
  record.Tiff.MakerNoteCopySize = 5;

  ClearForJpegParse(scan, record);

  EXPECT_EQ(scan.KMetaOptions, kmeta_option::kCollect);
  EXPECT_EQ(scan.KInfoFlags, 0x21u);
  EXPECT_EQ(scan.Tiff.ExifTags[1], exif_tag::kMakerNoteCopyRequest.mask);  // only the request bit
  EXPECT_EQ(scan.Jpeg.SoiSeen, 0u);
  EXPECT_EQ(record.KMeta.Area.RequestedRelation, 3);
  EXPECT_EQ(record.KMeta.Area.Names[0], 0x55);  // the whole run is kept
  EXPECT_EQ(record.Tiff.CallerWord, 77u);
  EXPECT_EQ(record.Tiff.MakerNoteCopyBuffer, 12u);
  EXPECT_EQ(record.Tiff.MakerNoteCopySize, 5u);
  EXPECT_EQ(record.Tiff.Ifd0.ImageWidth, 0u);
  EXPECT_EQ(record.Jpeg.FrameWidth, 0);
  EXPECT_EQ(record.ScanDataLength, 0u);
  EXPECT_EQ(record.Tiff.ThumbnailBlock, 0u);
}

TEST(Records, TiffClearKeepsTheFreeAreaOptions) {
  auto snapshot = std::make_unique<TiffSnapshot>();
  std::memset(snapshot.get(), 0x55, sizeof *snapshot);
  // These two options live in words of the Ifd0Tags array itself, so the clear has to spare them
  // while zeroing others such as word 0.
  snapshot->Scan.Ifd0Tags[ifd_tag::kFreeAreaKMetaOptionsWord] = kmeta_option::kCollect;
  snapshot->Scan.Ifd0Tags[ifd_tag::kFreeAreaKInfoFlagsWord] = 1;

  ClearForTiffParse(snapshot->Scan, snapshot->Record);

  EXPECT_EQ(snapshot->Scan.Ifd0Tags[ifd_tag::kFreeAreaKMetaOptionsWord], kmeta_option::kCollect);
  EXPECT_EQ(snapshot->Scan.Ifd0Tags[ifd_tag::kFreeAreaKInfoFlagsWord], 1u);
  EXPECT_EQ(snapshot->Scan.Ifd0Tags[0], 0u);
  EXPECT_EQ(snapshot->Scan.TiffHeaderBits, 0u);
  EXPECT_EQ(snapshot->Record.Ifd0.FreeArea.KMeta.Area.Names[0], 0x55);
  // UserComment shares FreeArea with the kept KMeta run, yet is zeroed.
  EXPECT_EQ(snapshot->Record.Ifd0.FreeArea.UserComment[0], 0);
  EXPECT_EQ(snapshot->Record.Ifd0.ImageWidth, 0u);
}

TEST(Records, ReleaseFreesTheThumbnail) {
  TiffRecord record{};
  uint32_t before = platform::MemLiveBlocks();
  record.ThumbnailBlock = platform::MemAlloc(platform::kMemDefault, 10);
  ReleaseRecord(record);
  // The zeroed handle is what the second release below meets, so the block is not freed twice.
  EXPECT_EQ(record.ThumbnailBlock, 0u);
  EXPECT_EQ(platform::MemLiveBlocks(), before);
  ReleaseRecord(record);  // a second release does nothing
}

}  // namespace
}  // namespace molva
