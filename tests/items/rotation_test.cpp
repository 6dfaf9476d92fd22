// Tests of the orientation exports: reading IFD0's Orientation from each
// kind of file, setting it (the tag added when missing), the refusals, and
// that a failed edit leaves the caller's block and the file untouched.
#include <gtest/gtest.h>

#include <vector>

#include "items/item_test_util.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/media_builders.h"

namespace molva {
namespace {

using test::CallerImage;
using test::CameraJpeg;
using test::CameraTiff;
namespace inject = platform::inject;

// The value is written as given, without a range check.
std::vector<uint8_t> JpegWithOrientation(uint16_t orientation) {
  CameraJpeg jpeg;
  jpeg.extra = [orientation](test::TiffBuilder& t) { t.Short(274, orientation); };
  jpeg.dcf_tags = false;  // no Orientation of its own
  return jpeg.Build();
}

// A format-4 TIFF whose Orientation entry (IFD0 has one) holds the value.
std::vector<uint8_t> TiffWithOrientation(uint16_t orientation, ByteOrder order) {
  CameraTiff tiff;
  tiff.order = order;
  std::vector<uint8_t> bytes = tiff.Build();
  const bool little = order == ByteOrder::kLittle;
  // Reads two bytes in the order of the file: 12 01 in a little-endian file and 01 12 in a
  // big-endian one both give 0x0112, which is 274, the Orientation tag.
  auto u16 = [&](size_t at) -> uint16_t {
    return little ? static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8)
                  : static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
  };
  // The header keeps the offset of IFD0 in bytes 4 to 7. Only the low 16 bits are taken, from
  // bytes 4 and 5 or from 6 and 7 depending on the order, so IFD0 must start below 65536.
  const size_t ifd0 = little ? (bytes[4] | bytes[5] << 8) : (bytes[6] << 8 | bytes[7]);
  // A directory is a 2-byte entry count followed by entries of 12 bytes, so the first entry lies
  // at ifd0 + 2.
  for (size_t i = 0, at = ifd0 + 2; i < u16(ifd0); ++i, at += 12) {
    if (u16(at) != 274) continue;
    // The value field starts 8 bytes into the entry, and a SHORT fills its first two bytes in
    // either byte order: 3 becomes 03 00 in a little-endian file, 8 becomes 00 08 in a big-endian
    // one. Without an Orientation entry the bytes would come back unchanged.
    bytes[at + 8] = static_cast<uint8_t>(little ? orientation : orientation >> 8);
    bytes[at + 9] = static_cast<uint8_t>(little ? orientation >> 8 : orientation);
  }
  return bytes;
}

// The output starts at 99, a value no row expects, so the 0 wanted after an error shows that the
// export wrote it.
ResultCode GetRotation(const std::vector<uint8_t>& bytes, uint16_t* orientation) {
  CallerImage image(bytes);
  *orientation = 99;
  return GetXIFRotationMem(image.block(), image.size(), orientation);
}

using Rotation = test::NoLeakTest;

TEST_F(Rotation, GetReadsEachKindOfFile) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    ResultCode result;
    uint16_t orientation;
  };
  // A combined file answers with the orientation of its JPEG part. A JPEG with Exif but no tag
  // gives XIF_ERR_NO_ITEM, which callers can tell from the XIF_ERR_FORMAT of a file that can't
  // hold one.
  const std::vector<Row> rows = {
      {"JPEG", JpegWithOrientation(6), XIF_OK, 6},
      {"JPEG without Orientation", CameraJpeg::Format3().Build(), XIF_ERR_NO_ITEM, 0},
      {"JPEG without Exif",
       [] {
         CameraJpeg j;
         j.exif = false;
         return j.Build();
       }(),
       XIF_ERR_FORMAT, 0},
      {"little-endian TIFF", TiffWithOrientation(3, test::kLittle), XIF_OK, 3},
      {"big-endian TIFF", TiffWithOrientation(8, test::kBig), XIF_OK, 8},
      {"combined file", test::combined::File(test::AsBytes(JpegWithOrientation(5)), test::riff::CameraWave()),
       XIF_OK, 5},
      {"WAVE", test::riff::CameraWave(), XIF_ERR_FORMAT, 0},
      {"unknown bytes", std::vector<uint8_t>(64, 0x33), XIF_ERR_FORMAT, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    uint16_t orientation = 0;
    EXPECT_EQ(GetRotation(row.bytes, &orientation), row.result);
    EXPECT_EQ(orientation, row.orientation);
  }
}

TEST_F(Rotation, GetRefusesBadArguments) {
  CallerImage image(JpegWithOrientation(6));
  uint16_t orientation = 7;
  // One byte more than the stated size is already refused, and the output is still cleared from 7
  // to 0.
  uint32_t too_large = image.stated() + 1;
  EXPECT_EQ(GetXIFRotationMem(image.block(), &too_large, &orientation), XIF_ERR_PARAM);
  EXPECT_EQ(orientation, 0);
  EXPECT_EQ(GetXIFRotationMem(nullptr, image.size(), &orientation), XIF_ERR_PARAM);
  EXPECT_EQ(GetXIFRotationMem(image.block(), image.size(), nullptr), XIF_ERR_PARAM);
  EXPECT_EQ(GetXIFRotationFile("no such file.jpg", &orientation), XIF_ERR_OPEN);
}

TEST_F(Rotation, PutAddsTheTagToAJpegWithoutIt) {
  CallerImage image(CameraJpeg::Format3().Build());
  const MemBlock old = image.handle();
  ASSERT_EQ(PutXIFRotationMem(image.block(), image.size(), 6), XIF_OK);
  // Adding the tag hands the caller a new block: the handle behind image.block() is replaced, so a
  // copy kept from before the call must not be used afterwards.
  EXPECT_NE(image.handle(), old);
  // The stated size of the edited image is a multiple of 1024.
  EXPECT_EQ(image.stated() % 1024, 0u);
  // The result is scanned afresh, to show that the edited file is still well formed and that the
  // tag sits in IFD0, not just that the matching getter can find it.
  test::ScannedJpeg scanned(image.Bytes());
  ASSERT_EQ(scanned.result(), XIF_OK);
  EXPECT_TRUE(HasBit(scanned.scan().Tiff.Ifd0Tags, ifd_tag::kOrientation));
  EXPECT_EQ(scanned.tiff().Ifd0.Orientation, 6);
  EXPECT_EQ(scanned.tiff().Ifd0.MakeLength, 12);  // the other values stay
  uint16_t orientation = 0;
  EXPECT_EQ(GetXIFRotationMem(image.block(), image.size(), &orientation), XIF_OK);
  EXPECT_EQ(orientation, 6);
}

TEST_F(Rotation, PutOnATiffOfFormatType4) {
  for (ByteOrder order : {test::kLittle, test::kBig}) {
    CallerImage image(TiffWithOrientation(1, order));
    ASSERT_EQ(PutXIFRotationMem(image.block(), image.size(), 8), XIF_OK);
    uint16_t orientation = 0;
    EXPECT_EQ(GetXIFRotationMem(image.block(), image.size(), &orientation), XIF_OK);
    EXPECT_EQ(orientation, 8);
    // The strips follow the new head where IFD0 says.
    test::ReadTiff read(image.Bytes());
    ASSERT_EQ(read.result(), XIF_OK);
    const IfdRecord& ifd0 = read.record().Ifd0;
    ASSERT_EQ(ifd0.StripCount, 1u);
    const std::vector<uint8_t> bytes = image.Bytes();
    // The first and last bytes of the strip are checked, so an offset left at its old place after
    // the head changed would be noticed; at() also throws if the offset lies outside the file.
    EXPECT_EQ(bytes.at(ifd0.StripOffsets[0]), 0x80);
    EXPECT_EQ(bytes.at(ifd0.StripOffsets[0] + ifd0.StripByteCounts[0] - 1), 0x80);
  }
}

TEST_F(Rotation, PutRefusals) {
  CameraTiff type7;
  type7.maker_note = "Ll2;Ld2;";  // no "Md49": format type 7
  CameraJpeg no_exif;
  no_exif.exif = false;
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    uint16_t orientation;
    ResultCode result;
  };
  // 0 and 9 lie just outside the accepted range of 1 to 8, and are tried on a JPEG that can
  // otherwise be edited. The combined file can be read, as GetReadsEachKindOfFile shows, but not
  // changed.
  const std::vector<Row> rows = {
      {"orientation 0", JpegWithOrientation(1), 0, XIF_ERR_PARAM},
      {"orientation 9", JpegWithOrientation(1), 9, XIF_ERR_PARAM},
      {"TIFF of format type 7", type7.Build(), 6, XIF_ERR_FORMAT},
      {"JPEG without Exif", no_exif.Build(), 6, XIF_ERR_FORMAT},
      {"combined file", test::combined::File(test::AsBytes(JpegWithOrientation(5)), test::riff::CameraWave()),
       6, XIF_ERR_FORMAT},
      {"WAVE", test::riff::CameraWave(), 6, XIF_ERR_FORMAT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CallerImage image(row.bytes);
    const MemBlock old = image.handle();
    EXPECT_EQ(PutXIFRotationMem(image.block(), image.size(), row.orientation), row.result);
    EXPECT_EQ(image.handle(), old);
    EXPECT_EQ(image.Bytes(), row.bytes);
  }
  CallerImage image(JpegWithOrientation(1));
  uint32_t too_large = image.stated() + 1;
  EXPECT_EQ(PutXIFRotationMem(image.block(), &too_large, 6), XIF_ERR_PARAM);
  EXPECT_EQ(PutXIFRotationMem(nullptr, image.size(), 6), XIF_ERR_PARAM);
}

// Every allocation and lock of the edit failing in turn: 16, the caller's
// block as it was, nothing left allocated.
TEST_F(Rotation, PutFailsCleanlyAtEveryStep) {
  for (bool tiff : {false, true}) {
    const std::vector<uint8_t> bytes = tiff ? TiffWithOrientation(1, test::kLittle) : JpegWithOrientation(1);
    for (inject::Point point : {inject::Point::kAlloc, inject::Point::kLock}) {
      // Fails the first call, then the second, and so on, until the edit makes fewer calls than
      // nth and succeeds. If it made three allocations, nth 1 to 3 would fail and nth 4 would end
      // the loop.
      for (uint32_t nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message()
                     << (tiff ? "TIFF" : "JPEG") << " point " << static_cast<int>(point) << " call " << nth);
        CallerImage image(bytes);
        const MemBlock old = image.handle();
        // Counted after the image is built and before the failure is armed, so the caller's own
        // block is included and only blocks left by the edit would change the number.
        const uint32_t live = platform::MemLiveBlocks();
        inject::FailAt(point, nth);
        const ResultCode result = PutXIFRotationMem(image.block(), image.size(), 3);
        // Disarmed before the checks, so that a failure still pending can't hit the code that
        // reads the image or releases it.
        inject::Reset();
        if (result == XIF_OK) break;
        EXPECT_EQ(result, XIF_ERR_MEMORY);
        EXPECT_EQ(image.handle(), old);
        EXPECT_EQ(image.Bytes(), bytes);
        EXPECT_EQ(platform::MemLiveBlocks(), live);
        // Stops the test if the edit never succeeds, which would otherwise loop for ever.
        ASSERT_LT(nth, 100u);
      }
    }
  }
}

TEST_F(Rotation, FileFormsWriteBackOnlyOnSuccess) {
  test::TempDir dir;
  const std::vector<uint8_t> bytes = JpegWithOrientation(1);
  const std::string file = dir.Write("KIMG0001.JPG", bytes);
  // The bad orientation is refused before anything reaches the disk, so the file must compare
  // equal to what was written.
  EXPECT_EQ(PutXIFRotationFile(file.c_str(), 9), XIF_ERR_PARAM);
  EXPECT_EQ(test::ReadFile(file), bytes);
  ASSERT_EQ(PutXIFRotationFile(file.c_str(), 6), XIF_OK);
  uint16_t orientation = 0;
  EXPECT_EQ(GetXIFRotationFile(file.c_str(), &orientation), XIF_OK);
  EXPECT_EQ(orientation, 6);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"KIMG0001.JPG"});  // no temporary file left

  // With the rename failing, the file must keep the 6 set above and not take the 2: the new
  // content replaces the old only in that last step.
  inject::FailAt(inject::Point::kRename, 1);
  EXPECT_EQ(PutXIFRotationFile(file.c_str(), 2), XIF_ERR_CREATE);
  inject::Reset();
  EXPECT_EQ(GetXIFRotationFile(file.c_str(), &orientation), XIF_OK);
  EXPECT_EQ(orientation, 6);
  EXPECT_EQ(PutXIFRotationFile(dir.File("none.jpg").c_str(), 6), XIF_ERR_OPEN);
}

}  // namespace
}  // namespace molva
