// Tests of ModifyXIFMem: a format type 4 image turned into a format type 3
// image (the maker note marked, the thumbnail removed, the image cut behind
// its EOI and padded), the size limits by source size, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "molva.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/jpeg_builder.h"
#include "support/parse_support.h"
#include "support/test_support.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using test::CameraJpeg;
namespace inject = platform::inject;

// A 640 x 480 format-4 JPEG with a thumbnail, the given maker note and
// scan_bytes bytes of scan data; `tail` bytes of zeros follow EOI.
std::vector<uint8_t> Format4(const std::string& note = "Ll2;Ld2;Md4920:", size_t scan_bytes = 64,
                             bool thumbnail = true, size_t tail = 0) {
  CameraJpeg jpeg = CameraJpeg::Format4();
  jpeg.width = 640;
  jpeg.height = 480;
  jpeg.maker_note = note;
  jpeg.scan_bytes = scan_bytes;
  const auto format4_tags = jpeg.extra;
  jpeg.extra = [format4_tags, thumbnail](test::TiffBuilder& t) {
    format4_tags(t);
    if (thumbnail) {
      t.Ifd1()
          .Short(259, 6)
          .Rational(282, 72, 1)
          .Rational(283, 72, 1)
          .Short(296, 2)
          .JpegThumbnail(test::MinimalJpeg(160, 120));
    }
  };
  std::vector<uint8_t> bytes = jpeg.Build();
  bytes.resize(bytes.size() + tail, 0);
  return bytes;
}

struct Modified {
  ResultCode result = XIF_OK;
  uint16_t flag = 9;
  std::vector<uint8_t> bytes;
};

Modified Modify(const std::vector<uint8_t>& source, uint32_t mode = 48) {
  MemBlock block = test::MakeBlock(source);
  Modified m;
  MemBlock out = 7;
  uint32_t size = 7;
  m.result = ModifyXIFMem(mode, block, static_cast<uint32_t>(source.size()), &m.flag, &out, &size);
  EXPECT_EQ(test::BlockBytes(block), source) << "the source is not changed";
  platform::MemFree(block);
  if (m.result == XIF_OK) {
    EXPECT_EQ(platform::MemSize(out), size);
    m.bytes = test::BlockBytes(out, size);
    platform::MemFree(out);
  } else {
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(m.flag, 0);
  }
  return m;
}

// The end of the main image: behind the last FF D9 before the padding.
size_t EndOfImage(const std::vector<uint8_t>& bytes) {
  size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == 0x1A) --end;
  return end;
}

std::string MakerNoteOf(const std::vector<uint8_t>& jpeg) {
  test::ScannedJpeg scanned(jpeg);
  const ExifIfdRecord& exif = scanned.tiff().ExifIfd;
  return std::string(reinterpret_cast<const char*>(exif.MakerNote), exif.MakerNoteLength);
}

using ModifyFormat = test::NoLeakTest;

TEST_F(ModifyFormat, RemovesTheThumbnailAndCutsBehindEoi) {
  const std::vector<uint8_t> source = Format4("Ll2;Ld2;Md4920:", 64, true, 3000);
  const Modified m = Modify(source);
  ASSERT_EQ(m.result, XIF_OK);
  EXPECT_EQ(m.flag, 1);
  EXPECT_EQ(m.bytes.size() % 1024, 0u);
  const size_t end = EndOfImage(m.bytes);
  EXPECT_EQ(test::Be16(m.bytes, end - 2), 0xFFD9);
  // The APP1 segment ends where IFD1 started, and IFD0 names no next IFD.
  test::ScannedJpeg before(source);
  const uint32_t ifd1 = before.tiff().Ifd0.NextIfdOffset;
  ASSERT_NE(ifd1, 0u);
  EXPECT_EQ(test::Be16(m.bytes, 4), ifd1 + 8);
  test::ScannedJpeg after(m.bytes);
  ASSERT_EQ(after.result(), XIF_OK);
  EXPECT_EQ(after.tiff().Ifd0.NextIfdOffset, 0u);
  EXPECT_EQ(after.tiff().ThumbnailSize, 0u);
  EXPECT_EQ(after.tiff().Ifd0.Orientation, 1);  // the other values stay
  // The rest of the image moved down unchanged.
  EXPECT_EQ(test::Slice(m.bytes, 4 + ifd1 + 8, end - (4 + ifd1 + 8)),
            test::Slice(source, 4 + test::Be16(source, 4), end - (4 + ifd1 + 8)));
  // The result passes the format-3 rules (and, its note still holding
  // "Md49", the format-4 rules, which detection tries first).
  MemBlock block = test::MakeBlock(m.bytes);
  uint16_t kind = 0;
  uint32_t warnings = 0;
  EXPECT_EQ(CheckXIFLoadableMem(block, static_cast<uint32_t>(m.bytes.size()), 3, &warnings, &kind), XIF_OK);
  platform::MemFree(block);
}

TEST_F(ModifyFormat, MarksTheMakerNote) {
  const std::string filler(64, 'x');
  struct Row {
    const char* name;
    std::string note;
    std::string marked;
  };
  const std::vector<Row> rows = {
      {"Md49 and two characters", "Ll2;Ld2;Md4920:", "Ll2;Ld2;Md4921:"},
      {"three letters and a colon", "Abc:" + filler + "Md4920",
       std::string("AbcMD4921:\0", 11) + filler.substr(7) + "Md4920"},
      {"neither within the first 64 bytes", filler + "Md4920",
       std::string("MD4921:\0", 8) + filler.substr(8) + "Md4920"},
      {"Md49 at the end of the note", filler.substr(0, 10) + "Md49", filler.substr(0, 10) + "Md49"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string stored = MakerNoteOf(Format4(row.note));  // the note with its padding byte, if any
    const Modified m = Modify(Format4(row.note));
    ASSERT_EQ(m.result, XIF_OK);
    std::string expected = row.marked;
    expected.resize(stored.size(), '\0');
    EXPECT_EQ(MakerNoteOf(m.bytes), expected);
  }
}

TEST_F(ModifyFormat, AFormat3ImageIsCopied) {
  const std::vector<uint8_t> source = CameraJpeg::Format3().Build();
  const Modified m = Modify(source);
  ASSERT_EQ(m.result, XIF_OK);
  EXPECT_EQ(m.flag, 0);
  EXPECT_EQ(m.bytes, source);
}

TEST_F(ModifyFormat, WithoutThumbnailTheFlagStaysZero) {
  const Modified m = Modify(Format4("Ll2;Ld2;Md4920:", 64, false));
  ASSERT_EQ(m.result, XIF_OK);
  EXPECT_EQ(m.flag, 0);
}

// The raw result (behind EOI) of a format-4 image with `scan_bytes` of scan
// data: the thumbnail and the tail do not count.
size_t RawResult(size_t scan_bytes) {
  const Modified m = Modify(Format4("Ll2;Ld2;Md4920:", scan_bytes, true, 0));
  EXPECT_EQ(m.result, XIF_OK);
  return EndOfImage(m.bytes);
}

TEST_F(ModifyFormat, LimitsBySourceSize) {
  const size_t base = RawResult(64);
  // Scan data that makes the result exactly `result` bytes.
  auto scan_for = [&](size_t result) { return 64 + result - base; };
  struct Row {
    const char* name;
    size_t result;
    size_t source;
    ResultCode expected;
  };
  const std::vector<Row> rows = {
      {"56 KB source, 40 KB result", 40960, 57344, XIF_OK},
      {"56 KB source, one byte more", 40961, 57344, XIF_ERR_FORMAT},
      {"just above 56 KB, up to 80 KB", 45000, 57345, XIF_OK},
      {"90000-byte source, 80 KB result", 81920, 90000, XIF_OK},
      {"90000-byte source, result 82000", 82000, 90000, XIF_ERR_FORMAT},
      {"above 96 KB, up to 160 KB", 82000, 98305, XIF_OK},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> source = Format4("Ll2;Ld2;Md4920:", scan_for(row.result), true, 0);
    ASSERT_LE(source.size(), row.source);
    source.resize(row.source, 0);
    const Modified m = Modify(source);
    EXPECT_EQ(m.result, row.expected);
    if (m.result == XIF_OK) {
      EXPECT_EQ(EndOfImage(m.bytes), row.result);
    }
  }
}

TEST_F(ModifyFormat, Refusals) {
  CameraJpeg no_exif = CameraJpeg::Format3();
  no_exif.exif = false;
  struct Row {
    const char* name;
    std::vector<uint8_t> source;
    uint32_t mode;
    ResultCode result;
  };
  const std::vector<Row> rows = {
      {"mode 47", Format4(), 47, XIF_ERR_PARAM},
      {"format type 7", CameraJpeg().Build(), 48, XIF_ERR_PARAM},
      {"format type 4 at 1280 x 960", CameraJpeg::Format4().Build(), 48, XIF_ERR_FORMAT},
      {"no Exif", no_exif.Build(), 48, XIF_ERR_FORMAT},
      {"TIFF of format type 7", test::CameraTiff().Build(), 48, XIF_ERR_PARAM},
      {"no EOI",
       [] {
         std::vector<uint8_t> b = Format4();
         b.resize(b.size() - 2);
         return b;
       }(),
       48, XIF_ERR_FORMAT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Modify(row.source, row.mode).result, row.result);
  }
  uint16_t flag = 0;
  MemBlock out = 0;
  uint32_t size = 0;
  EXPECT_EQ(ModifyXIFMem(48, 0, 0, nullptr, &out, &size), XIF_ERR_PARAM);
  EXPECT_EQ(ModifyXIFMem(48, 0, 10, &flag, &out, &size), XIF_ERR_PARAM);
}

// IFD1 named where the Exif IFD or IFD0 itself lies: cutting the segment
// there would lose them, so nothing is cut.
TEST_F(ModifyFormat, AThumbnailIfdInsideTheStructureIsRefused) {
  CameraJpeg jpeg = CameraJpeg::Format4();
  jpeg.width = 640;
  jpeg.height = 480;
  const auto format4_tags = jpeg.extra;
  jpeg.extra = [format4_tags](test::TiffBuilder& t) {
    format4_tags(t);
    t.Ifd0().NextIfd(8);
  };
  EXPECT_EQ(Modify(jpeg.Build()).result, XIF_ERR_FORMAT);
}

TEST_F(ModifyFormat, FailsCleanlyAtEveryStep) {
  const std::vector<uint8_t> source = Format4();
  for (inject::Point point : {inject::Point::kAlloc, inject::Point::kLock}) {
    for (uint32_t nth = 1;; ++nth) {
      SCOPED_TRACE(testing::Message() << "point " << static_cast<int>(point) << " call " << nth);
      MemBlock block = test::MakeBlock(source);
      const uint32_t live = platform::MemLiveBlocks();
      uint16_t flag = 9;
      MemBlock out = 7;
      uint32_t size = 7;
      inject::FailAt(point, nth);
      const ResultCode result =
          ModifyXIFMem(48, block, static_cast<uint32_t>(source.size()), &flag, &out, &size);
      inject::Reset();
      if (result == XIF_OK) {
        platform::MemFree(out);
        platform::MemFree(block);
        break;
      }
      EXPECT_EQ(result, XIF_ERR_MEMORY);
      EXPECT_EQ(out, 0u);
      EXPECT_EQ(platform::MemLiveBlocks(), live);
      platform::MemFree(block);
      ASSERT_LT(nth, 100u);
    }
  }
}

}  // namespace
}  // namespace molva
