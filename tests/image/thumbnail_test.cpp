// thumbnail_test.cpp - ReadThumbnailMemToDIB, ReadThumbnailFileToDIB and
// ChangeThumbnailDIBFromMem: the kinds of thumbnail and their routes, the
// files without one, the format-type table, and that every call frees
// what it made.
#include "image/thumbnail.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/blocks.h"
#include "image/codec/codec.h"
#include "image/drivers.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/media_builders.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva::image {
namespace {

namespace inject = platform::inject;
using test::Bytes;
using test::CameraJpeg;

// The DIB is copied out of its block here, so a test can compare pixels after the block is gone. A
// failed call leaves dib empty.
struct Thumb {
  ResultCode result = XIF_OK;
  uint16_t orientation = 0;
  std::vector<uint8_t> dib;
  uint32_t left_allocated = 0;  // blocks the call left beyond the DIB
};

// Turns the raw record into a Thumb and takes over the DIB block. The count in before must be read
// after the input block exists and before the call under test, so that the input cancels out of
// the difference.
Thumb Finish(ResultCode result, const ThumbDesc& desc, uint32_t before) {
  Thumb t;
  t.result = result;
  t.orientation = desc.Orientation;
  const uint32_t after = test::LiveBlocks();
  OwnedBlock dib(desc.Dib);
  // The DIB itself is allowed, so success with one new block gives 1 - 1 = 0, and failure with
  // none gives 0 - 0 = 0. The arithmetic is unsigned: a call that wrongly released the input would
  // give 4294967295, which still fails a comparison with 0.
  t.left_allocated = after - before - (dib ? 1 : 0);
  if (dib) t.dib = test::BlockBytes(dib.get());
  // The record's other bytes stay zero.
  EXPECT_EQ(test::Text(desc.Reserved, sizeof desc.Reserved), std::string(sizeof desc.Reserved, '\0'));
  return t;
}

Thumb FromFile(const std::vector<uint8_t>& file) {
  OwnedBlock block(test::MakeBlock(file));
  ThumbDesc desc{};
  const uint32_t before = test::LiveBlocks();
  const ResultCode result = ReadThumbnailMemToDIB(block.get(), static_cast<uint32_t>(file.size()), &desc);
  return Finish(result, desc, before);
}

// No byte count goes to the call, unlike in FromFile, so the length must come from the block. The
// tests that cut one byte off depend on this.
Thumb FromBytes(uint16_t format_type, const std::vector<uint8_t>& bytes) {
  OwnedBlock block(test::MakeBlock(bytes));
  ThumbDesc desc{};
  const uint32_t before = test::LiveBlocks();
  const ResultCode result = ChangeThumbnailDIBFromMem(format_type, block.get(), &desc);
  return Finish(result, desc, before);
}

// Reads a little-endian field of the DIB header; offset 4 is the width and 8 the height. The top
// byte is widened first because shifting a value of 128 or more by 24 would not fit a signed int.
// There is no bounds check, so callers first assert that the call gave a DIB.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The expected DIB comes from the same two drivers, raster first and DIB second. Comparing with it
// shows that a thumbnail call chose the right stream and route; it is no independent check of the
// decoder's pixels.
std::vector<uint8_t> DecodedStream(const std::vector<uint8_t>& jpeg) {
  OwnedBlock block(test::MakeBlock(jpeg)), raster, dib;
  const ReadOptions full{8, 8, 0};
  EXPECT_EQ(
      JpegToYccRaster(block.get(), static_cast<uint32_t>(jpeg.size()), raster.Receive(), &full, nullptr),
      XIF_OK);
  EXPECT_EQ(YccRasterToDib(raster.get(), dib.Receive(), nullptr, nullptr), XIF_OK);
  return test::BlockBytes(dib.get());
}

// The BGR pixels of 4:2:2 units of an even width, each unit two pixels.
std::vector<uint8_t> BgrOfUnits(const std::vector<uint8_t>& units) {
  // A unit holds two luma bytes and then the chroma pair both pixels share. The unit 100 110 120
  // 130 becomes the pixels 100 120 130 and 110 120 130.
  std::vector<uint8_t> ycc;
  for (size_t u = 0; u + 4 <= units.size(); u += 4) {
    ycc.insert(ycc.end(), {units[u], units[u + 2], units[u + 3], units[u + 1], units[u + 2], units[u + 3]});
  }
  std::vector<uint8_t> bgr(ycc.size());
  // The whole picture is converted as one long row. That works because the units carry no padding
  // between rows when the width is even.
  codec::YccToBgrRow(bgr.data(), ycc.data(), static_cast<uint32_t>(ycc.size() / 3));
  return bgr;
}

std::vector<uint8_t> Units(uint32_t width, uint32_t height) {
  return test::YccUnitsOfDib(test::NaturalDib(width, height));
}

// A camera JPEG whose IFD1 holds an uncompressed 4:2:2 thumbnail.
CameraJpeg WithUncompressedThumbnail(const std::vector<uint8_t>& units, uint32_t width, uint32_t height) {
  // The builder's own thumbnail is switched off so that IFD1 holds just the entries added below.
  CameraJpeg j;
  j.thumbnail = false;
  // The capture is by value because the builder runs this function later, in Build, when the
  // caller's units may no longer exist.
  j.extra = [=](test::TiffBuilder& t) {
    t.Ifd1().Long(256, width).Long(257, height).Short(259, 1).Short(262, 6).Strips({units});
  };
  return j;
}

// An orientation other than the usual 1 shows that the value is taken from the camera file. The
// pixel check relies on the builder embedding this same 160 x 120 stream by default.
TEST(ReadThumbnailMemToDIB, JpegThumbnailWithTheFilesOrientation) {
  CameraJpeg camera;
  camera.orientation = 8;
  const Thumb t = FromFile(camera.Build());
  ASSERT_EQ(t.result, XIF_OK);
  EXPECT_EQ(t.orientation, 8);
  EXPECT_EQ(t.dib, DecodedStream(test::MinimalJpeg(160, 120)));
  EXPECT_EQ(t.left_allocated, 0u);
}

TEST(ReadThumbnailMemToDIB, UncompressedThumbnailOfUnits) {
  const std::vector<uint8_t> units = Units(80, 60);
  // 80 x 60 pixels at two bytes each.
  ASSERT_EQ(units.size(), 9600u);
  const Thumb t = FromFile(WithUncompressedThumbnail(units, 80, 60).Build());
  ASSERT_EQ(t.result, XIF_OK);
  EXPECT_EQ(Le32(t.dib, 4), 80u);
  EXPECT_EQ(Le32(t.dib, 8), 60u);
  EXPECT_EQ(test::DibPixels(t.dib), BgrOfUnits(units));
  // One byte short of 80 x 60 x 2.
  std::vector<uint8_t> cut(units.begin(), units.end() - 1);
  EXPECT_EQ(FromFile(WithUncompressedThumbnail(cut, 80, 60).Build()).result, XIF_ERR_PARAM);
  // An odd width holds whole units a row: 3 pixels need 2 units.
  const std::vector<uint8_t> odd = Units(3, 2);
  // Two units of 4 bytes in each of 2 rows make 16 bytes, where 3 x 2 x 2 would give just 12.
  ASSERT_EQ(odd.size(), 16u);
  const Thumb three = FromFile(WithUncompressedThumbnail(odd, 3, 2).Build());
  ASSERT_EQ(three.result, XIF_OK);
  // The DIB keeps the width of 3; the padding pixel of the second unit does not widen it to 4.
  EXPECT_EQ(Le32(three.dib, 4), 3u);
}

TEST(ReadThumbnailMemToDIB, TiffRgbThumbnailTakesTheRgbRoute) {
  test::CameraTiff tiff;
  tiff.kind = test::CameraTiffKind::kRgb;  // its IFD1: 8 x 4 chunky RGB of 0x40
  const Thumb t = FromFile(tiff.Build());
  ASSERT_EQ(t.result, XIF_OK);
  EXPECT_EQ(Le32(t.dib, 4), 8u);
  EXPECT_EQ(Le32(t.dib, 8), 4u);
  EXPECT_EQ(test::DibPixels(t.dib), std::vector<uint8_t>(8 * 4 * 3, 0x40));
  EXPECT_EQ(t.orientation, 1);
}

// The AVI's thumbnail is compared with the decoded stream put into it. The combined file must give
// the same DIB as its image part read alone, and that image's orientation of 3.
TEST(ReadThumbnailMemToDIB, AviAndCombinedFiles) {
  const std::vector<uint8_t> jpeg = test::JpegOfDib(test::NaturalDib(160, 120));
  const Thumb avi = FromFile(test::riff::CameraAvi(test::riff::kMuLaw8k, Bytes(), Bytes(jpeg)).data());
  ASSERT_EQ(avi.result, XIF_OK);
  EXPECT_EQ(avi.dib, DecodedStream(jpeg));
  EXPECT_EQ(avi.orientation, 1);
  // A combined file's image gives its thumbnail.
  CameraJpeg camera;
  camera.orientation = 3;
  const Thumb combined = FromFile(
      test::combined::File(test::combined::PadTo1024(Bytes(camera.Build())), test::riff::CameraWave())
          .data());
  ASSERT_EQ(combined.result, XIF_OK);
  EXPECT_EQ(combined.orientation, 3);
  EXPECT_EQ(combined.dib, FromFile(camera.Build()).dib);
}

// XIF_ERR_NO_THUMBNAIL is kept for a camera file that simply has none; an unusable Compression or
// another kind of file gives XIF_ERR_FORMAT. In each case the orientation stays 0 and no block is
// left.
TEST(ReadThumbnailMemToDIB, FilesWithoutAThumbnailTheyCanGive) {
  CameraJpeg no_compression;  // IFD1's Compression twice: read as absent
  no_compression.extra = [](test::TiffBuilder& t) { t.Ifd1().Short(259, 6); };
  CameraJpeg no_exif;
  no_exif.exif = false;
  CameraJpeg no_thumbnail;
  no_thumbnail.thumbnail = false;
  CameraJpeg other_kind;  // Compression three times, the last 7: a kind the reader does not know
  other_kind.extra = [](test::TiffBuilder& t) { t.Ifd1().Short(259, 6).Short(259, 7); };
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    ResultCode expected;
  };
  const Case cases[] = {
      {"no IFD1 Compression", no_compression.Build(), XIF_ERR_FORMAT},
      {"no Exif: 37, not 42", no_exif.Build(), XIF_ERR_FORMAT},
      {"no thumbnail", no_thumbnail.Build(), XIF_ERR_NO_THUMBNAIL},
      {"IFD1 Compression 7", other_kind.Build(), XIF_ERR_FORMAT},
      {"WAVE", test::riff::CameraWave().data(), XIF_ERR_FORMAT},
      {"another RIFF form", test::riff::File("RMID", Bytes()).data(), XIF_ERR_FORMAT},
      {"not a camera file", {'P', 'K', 3, 4, 0, 0, 0, 0}, XIF_ERR_FORMAT},
  };
  for (const Case& c : cases) {
    const Thumb t = FromFile(c.file);
    EXPECT_EQ(t.result, c.expected) << c.name;
    EXPECT_TRUE(t.dib.empty()) << c.name;
    EXPECT_EQ(t.orientation, 0) << c.name;
    EXPECT_EQ(t.left_allocated, 0u) << c.name;
  }
}

TEST(ReadThumbnailMemToDIB, ArgumentsAndTheFileForm) {
  const std::vector<uint8_t> jpeg = CameraJpeg().Build();
  OwnedBlock block(test::MakeBlock(jpeg));
  ThumbDesc desc;
  // The record starts full of 0xAB, so the zeros found after the failed call prove that the call
  // cleared it before returning.
  std::memset(&desc, 0xAB, sizeof desc);
  EXPECT_EQ(ReadThumbnailMemToDIB(block.get(), static_cast<uint32_t>(jpeg.size()) + 1, &desc), XIF_ERR_PARAM);
  EXPECT_EQ(test::Text(&desc, sizeof desc), std::string(sizeof desc, '\0'));
  EXPECT_EQ(ReadThumbnailMemToDIB(block.get(), static_cast<uint32_t>(jpeg.size()), nullptr), XIF_ERR_PARAM);
  test::TempDir dir;
  const std::string name = dir.Write("t.jpg", jpeg);
  ASSERT_EQ(ReadThumbnailFileToDIB(name.c_str(), &desc), XIF_OK);
  EXPECT_EQ(test::BlockBytes(desc.Dib), FromFile(jpeg).dib);
  // The caller owns the returned DIB. The handle stays in desc after this, so the failing open
  // below also has to reset a stale value to 0.
  platform::MemFree(desc.Dib);
  EXPECT_EQ(ReadThumbnailFileToDIB(dir.File("none.jpg").c_str(), &desc), XIF_ERR_OPEN);
  EXPECT_EQ(desc.Dib, 0u);
}

TEST(ChangeThumbnailDIBFromMem, FormatTypeTable) {
  const std::vector<uint8_t> units = Units(80, 60);
  struct Case {
    uint16_t format_type;
    ResultCode expected;
  };
  // The input is raw units throughout, so types 5 and 256 reach the decoder and fail there, while
  // type 4 accepts the 9600 bytes. Types 7 and 8 are covered in the next test.
  const Case cases[] = {{0, XIF_ERR_FORMAT_TYPE},  {1, XIF_ERR_FORMAT_TYPE},   {2, XIF_ERR_FORMAT_TYPE},
                        {3, XIF_ERR_UNSUPPORTED},  {6, XIF_ERR_FORMAT_TYPE},   {9, XIF_ERR_FORMAT_TYPE},
                        {10, XIF_ERR_FORMAT_TYPE}, {257, XIF_ERR_FORMAT_TYPE}, {4, XIF_OK},
                        {5, XIF_ERR_DECODER},  // always a JPEG stream
                        {256, XIF_ERR_DECODER}};
  for (const Case& c : cases) {
    const Thumb t = FromBytes(c.format_type, units);
    EXPECT_EQ(t.result, c.expected) << c.format_type;
    EXPECT_EQ(t.left_allocated, 0u) << c.format_type;
  }
  ThumbDesc desc{};
  EXPECT_EQ(ChangeThumbnailDIBFromMem(4, 0, &desc), XIF_ERR_PARAM);
  EXPECT_EQ(ChangeThumbnailDIBFromMem(4, 0, nullptr), XIF_ERR_PARAM);
}

TEST(ChangeThumbnailDIBFromMem, UnitsRgbAndJpegBytes) {
  // Format type 4: 9600 bytes of units are 80 x 60.
  const std::vector<uint8_t> units = Units(80, 60);
  Thumb t = FromBytes(4, units);
  ASSERT_EQ(t.result, XIF_OK);
  EXPECT_EQ(Le32(t.dib, 4), 80u);
  EXPECT_EQ(Le32(t.dib, 8), 60u);
  EXPECT_EQ(test::DibPixels(t.dib), BgrOfUnits(units));
  EXPECT_EQ(t.orientation, 1);
  EXPECT_EQ(FromBytes(4, std::vector<uint8_t>(units.begin(), units.end() - 1)).result, XIF_ERR_PARAM);
  // Format type 7: 160 x 120 of units.
  const std::vector<uint8_t> big_units = Units(160, 120);
  t = FromBytes(7, big_units);
  ASSERT_EQ(t.result, XIF_OK);
  EXPECT_EQ(test::DibPixels(t.dib), BgrOfUnits(big_units));
  // Format type 8: 57600 bytes of RGB, red and blue swapped into the DIB's
  // order, the first row on top.
  std::vector<uint8_t> rgb(160 * 120 * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = 200;
    // A row is 160 x 3 = 480 bytes, so green runs from 0 in the top row to 57597 / 480 = 119 in
    // the last and shows whether the rows were flipped.
    rgb[i + 1] = static_cast<uint8_t>(i / 480);  // the row
    rgb[i + 2] = 10;
  }
  t = FromBytes(8, rgb);
  ASSERT_EQ(t.result, XIF_OK);
  const std::vector<uint8_t> pixels = test::DibPixels(t.dib);
  EXPECT_EQ(pixels[0], 10);   // blue
  EXPECT_EQ(pixels[1], 0);    // the first row
  EXPECT_EQ(pixels[2], 200);  // red
  // The second byte from the end is the green of the last pixel, so it carries the last row's
  // number.
  EXPECT_EQ(pixels[pixels.size() - 2], 119);
  EXPECT_EQ(Le32(t.dib, 8), 120u);  // bottom-up
  EXPECT_EQ(FromBytes(8, std::vector<uint8_t>(rgb.begin(), rgb.end() - 1)).result, XIF_ERR_PARAM);
  // A JPEG stream is decoded whatever its size, under each type that takes
  // one.
  const std::vector<uint8_t> jpeg = test::JpegOfDib(test::NaturalDib(72, 40));
  // The 72 x 40 picture matches none of the raw sizes used above, so its dimensions must come from
  // the stream. Types 5 and 256 succeed here though they refuse raw units.
  for (uint16_t type : {4, 5, 7, 8, 256}) {
    t = FromBytes(type, jpeg);
    ASSERT_EQ(t.result, XIF_OK) << type;
    EXPECT_EQ(t.dib, DecodedStream(jpeg)) << type;
  }
}

// Fails the first allocation, then the second and so on until a run finishes without reaching the
// chosen one, and then does the same for locks. Each injected failure must give XIF_ERR_MEMORY, no
// DIB and an unchanged block count.
TEST(Thumbnails, AllocationAndLockFailuresAtEveryStep) {
  struct Case {
    const char* name;
    std::function<ResultCode(MemBlock, ThumbDesc*)> run;
    std::vector<uint8_t> input;
  };
  const std::vector<uint8_t> jpeg_file = CameraJpeg().Build();
  const std::vector<uint8_t> units_file = WithUncompressedThumbnail(Units(80, 60), 80, 60).Build();
  test::CameraTiff rgb;
  rgb.kind = test::CameraTiffKind::kRgb;
  const std::vector<uint8_t> tiff_file = rgb.Build();
  auto mem = [](const std::vector<uint8_t>& file) {
    // Just the size is captured, by value, so the returned function does not depend on the vector
    // staying alive.
    return [size = static_cast<uint32_t>(file.size())](MemBlock b, ThumbDesc* d) {
      return ReadThumbnailMemToDIB(b, size, d);
    };
  };
  const Case cases[] = {
      {"JPEG thumbnail", mem(jpeg_file), jpeg_file},
      {"units", mem(units_file), units_file},
      {"RGB", mem(tiff_file), tiff_file},
      {"units given", [](MemBlock b, ThumbDesc* d) { return ChangeThumbnailDIBFromMem(4, b, d); },
       Units(80, 60)},
  };
  for (const Case& c : cases) {
    for (inject::Point point : {inject::Point::kAlloc, inject::Point::kLock}) {
      for (uint32_t nth = 1;; ++nth) {
        // A bound on the open-ended loop, in case the injected failure were reached at every
        // count.
        ASSERT_LT(nth, 40u) << c.name;
        // The input is made before the failure is armed, so its own allocation is not counted as a
        // step of the call.
        OwnedBlock block(test::MakeBlock(c.input));
        ThumbDesc desc{};
        const uint32_t before = test::LiveBlocks();
        inject::FailAt(point, nth);
        const ResultCode result = c.run(block.get(), &desc);
        // Pending reaches 0 once the failure has struck. It has to be read before Reset, which
        // disarms the injection so that later blocks are unaffected.
        const bool happened = inject::Pending(point) == 0;
        inject::Reset();
        OwnedBlock dib(desc.Dib);
        // Here the call ran to its normal end with fewer than nth steps, so the checks below do
        // not apply, and dib releases the picture it made.
        if (!happened) break;
        EXPECT_EQ(result, XIF_ERR_MEMORY) << c.name << " call " << nth;
        EXPECT_FALSE(dib) << c.name;
        EXPECT_EQ(test::LiveBlocks(), before) << c.name << " call " << nth;
      }
    }
  }
}

}  // namespace
}  // namespace molva::image
