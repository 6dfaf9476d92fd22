// read_dib_test.cpp - ReadXIFMemToDIB and ReadXIFFileToDIB: the options,
// each branch (Exif JPEG, the three TIFF kinds, the AVI frame, combined
// files) with the records it hands over, the sizes the header describes,
// and what a failure, a cancel or a failed allocation leaves.
#include "image/read_dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/blocks.h"
#include "image/codec/codec.h"
#include "image/drivers.h"
#include "image/snapshot.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/media_builders.h"
#include "support/mmr_builder.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva::image {
namespace {

namespace inject = platform::inject;
using test::Bytes;
using test::CameraJpeg;
using test::CameraTiff;
using test::CameraTiffKind;

// One call of the memory form, its outputs copied and its blocks freed.
struct Read {
  ResultCode result = XIF_OK;
  uint16_t format_type = 0;
  ImageDesc desc{};
  // Stays empty when the call hands over no block, so the tests read an empty vector as "no
  // picture".
  std::vector<uint8_t> dib;
  std::vector<uint8_t> snapshot;
  uint32_t left_allocated = 0;  // blocks the call left beyond Dib and Snapshot
};

// Both blocks are owned by local guards and freed on return, so desc.Dib and desc.Snapshot in the
// result are handles of freed blocks. Tests must use the copied vectors and may read only the
// plain fields of desc.
Read ReadMem(const std::vector<uint8_t>& file, ReadOptions options = {8, 8, 0},
             const ProgressRecord* progress = nullptr) {
  Read r;
  OwnedBlock block(test::MakeBlock(file));
  // Counted after the input block is made, so that block is in both counts and cancels out.
  const uint32_t before = test::LiveBlocks();
  r.result = ReadXIFMemToDIB(block.get(), static_cast<uint32_t>(file.size()), &r.desc, &r.format_type,
                             &options, const_cast<ProgressRecord*>(progress));
  const uint32_t after = test::LiveBlocks();
  OwnedBlock dib(r.desc.Dib), snapshot(r.desc.Snapshot);
  // With 1 block before and 3 after, a Dib and a Snapshot give 3 - 1 - 1 - 1 = 0. The arithmetic
  // is unsigned: a call that freed a block it did not own would wrap to a huge number, which the
  // tests' comparison with 0 catches too.
  r.left_allocated = after - before - (dib ? 1 : 0) - (snapshot ? 1 : 0);
  if (dib) r.dib = test::BlockBytes(dib.get());
  if (snapshot) r.snapshot = test::BlockBytes(snapshot.get());
  return r;
}

// Reads four bytes, lowest first: 18 2E 00 00 gives 0x2E18 = 11800. The top byte is widened before
// its shift because 0x80 or more shifted by 24 would not fit an int. There is no bounds check, so
// the vector must reach at + 4.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// These three read the BITMAPINFOHEADER at the start of the block (biWidth at 4, biHeight at 8,
// biBitCount at 14). They need a non-empty DIB, which is why the tests assert XIF_OK before
// calling them.
uint32_t Width(const std::vector<uint8_t>& dib) { return Le32(dib, 4); }
uint32_t Height(const std::vector<uint8_t>& dib) { return Le32(dib, 8); }
uint32_t Bits(const std::vector<uint8_t>& dib) { return dib[14] | (dib[15] << 8); }

// The DIB of a bare JPEG stream through the two decode drivers.
std::vector<uint8_t> DecodedStream(const std::vector<uint8_t>& jpeg, ReadOptions options = {8, 8, 0}) {
  // Gives the expected picture without going through ReadXIFMemToDIB, so a wrong stream position
  // or scale in the read shows as a difference.
  OwnedBlock block(test::MakeBlock(jpeg)), raster, dib;
  EXPECT_EQ(
      JpegToYccRaster(block.get(), static_cast<uint32_t>(jpeg.size()), raster.Receive(), &options, nullptr),
      XIF_OK);
  EXPECT_EQ(YccRasterToDib(raster.get(), dib.Receive(), nullptr, nullptr), XIF_OK);
  return test::BlockBytes(dib.get());
}

// A camera JPEG whose scan is a real picture of width x height.
CameraJpeg JpegOfPicture(uint16_t width, uint16_t height, CameraJpeg jpeg = CameraJpeg()) {
  // The size fields and the scan are set together so that the camera data and the stream agree.
  // The builder comes in by value, so a preset such as Format3 keeps its other fields.
  jpeg.width = width;
  jpeg.height = height;
  jpeg.stream = test::JpegOfDib(test::NaturalDib(width, height));
  return jpeg;
}

// The BGR pixels, top row first, of YCbCr triplets through the library's
// colour converter.
std::vector<uint8_t> BgrOf(const std::vector<uint8_t>& ycc) {
  std::vector<uint8_t> bgr(ycc.size());
  // Three bytes go in and three come out for each pixel, so the output has the input's size and
  // the length must be a multiple of 3.
  codec::YccToBgrRow(bgr.data(), ycc.data(), static_cast<uint32_t>(ycc.size() / 3));
  return bgr;
}

// The 1-bit pixels of a DIB, top row first, one byte each (1 white).
std::vector<uint8_t> BilevelPixels(const std::vector<uint8_t>& dib) {
  // Rows are padded to whole 32-bit words: 33 pixels give (33 + 31) / 32 * 4 = 8 bytes, and 32
  // pixels give 4.
  const uint32_t w = Width(dib), h = Height(dib), stride = (w + 31) / 32 * 4;
  std::vector<uint8_t> pixels;
  for (uint32_t y = 0; y < h; ++y) {
    // The pixels start at 48, behind the 40-byte header and two colour entries of 4 bytes. Rows
    // are stored bottom first, so the top row, y = 0, is the last one in memory.
    const uint8_t* row = dib.data() + 48 + size_t{h - 1 - y} * stride;
    // The leftmost pixel is the highest bit of its byte: x = 9 is bit 6 of byte 1.
    for (uint32_t x = 0; x < w; ++x) pixels.push_back((row[x / 8] >> (7 - x % 8)) & 1);
  }
  return pixels;
}

// ---------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------

TEST(ReadXIFMemToDIB, RefusesBadOptionsAndSizesWithZeroOutputs) {
  // One readable JPEG serves every case, so a refusal can only come from the argument that the
  // case changes.
  const std::vector<uint8_t> jpeg = JpegOfPicture(16, 16).Build();
  OwnedBlock block(test::MakeBlock(jpeg));
  const auto size = static_cast<uint32_t>(jpeg.size());
  ProgressRecord record{};
  struct Case {
    const char* name;
    ReadOptions options;
    uint32_t size;
    ProgressRecord* progress;
  };
  const Case cases[] = {
      {"scales 4", {4, 4, 0}, size, nullptr},
      {"scale 0 across", {0, 8, 0}, size, nullptr},
      {"scale 3 down", {8, 3, 0}, size, nullptr},
      {"progress mode 4", {8, 8, 4}, size, &record},
      {"callback without a record", {8, 8, 1}, size, nullptr},
      {"dialog without a record", {8, 8, 2}, size, nullptr},
      {"size beyond the block", {8, 8, 0}, size + 1, nullptr},
  };
  for (const Case& c : cases) {
    ImageDesc desc;
    // Both outputs start with a pattern that is not zero, so the zeros checked below must have
    // been written by the refused call itself.
    std::memset(&desc, 0xAB, sizeof desc);
    uint16_t format_type = 0xABAB;
    EXPECT_EQ(ReadXIFMemToDIB(block.get(), c.size, &desc, &format_type, &c.options, c.progress),
              XIF_ERR_PARAM)
        << c.name;
    EXPECT_EQ(format_type, 0) << c.name;
    EXPECT_EQ(test::Text(&desc, sizeof desc), std::string(sizeof desc, '\0')) << c.name;
  }
  // With options that are accepted, each required pointer is null in turn: the description, the
  // format type, then the options.
  const ReadOptions ok{8, 8, 0};
  uint16_t format_type = 0;
  EXPECT_EQ(ReadXIFMemToDIB(block.get(), size, nullptr, &format_type, &ok, nullptr), XIF_ERR_PARAM);
  ImageDesc desc{};
  EXPECT_EQ(ReadXIFMemToDIB(block.get(), size, &desc, nullptr, &ok, nullptr), XIF_ERR_PARAM);
  EXPECT_EQ(ReadXIFMemToDIB(block.get(), size, &desc, &format_type, nullptr, nullptr), XIF_ERR_PARAM);
  // The high bit of the progress byte is not part of the mode.
  const ReadOptions high{8, 8, 0x80};
  // Without a record the call would be refused if 0x80 counted as a mode, so XIF_OK shows that
  // only the lower bits select it.
  EXPECT_EQ(ReadXIFMemToDIB(block.get(), size, &desc, &format_type, &high, nullptr), XIF_OK);
  // A successful call hands both blocks to the caller, who frees each of them.
  platform::MemFree(desc.Dib);
  platform::MemFree(desc.Snapshot);
}

// Three contents are refused: a GIF signature, a lone WAVE file, and a combined file whose image
// part is an AVI. There is no snapshot here, unlike the TIFFs that are recognised first and
// refused later.
TEST(ReadXIFMemToDIB, ContentItDoesNotTakeGives37) {
  const Bytes wave = test::riff::CameraWave();
  const Bytes avi_in_combined = test::combined::File(test::riff::CameraAvi(), Bytes());
  for (const std::vector<uint8_t>& file :
       {std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 0, 0}, wave.data(), avi_in_combined.data()}) {
    const Read r = ReadMem(file);
    EXPECT_EQ(r.result, XIF_ERR_FORMAT);
    EXPECT_TRUE(r.dib.empty());
    EXPECT_TRUE(r.snapshot.empty());
    EXPECT_EQ(r.left_allocated, 0u);
  }
}

TEST(ReportedJpegFormatType, MapsTheDetectedType) {
  // 4, 5 and 7 keep their number, 3 becomes 1 and 256 becomes 10, while 0, 8 and 9 are all
  // reported as 3. This is why the format 3 pictures below are expected to report 1.
  const std::pair<uint16_t, uint16_t> rows[] = {{0, 3}, {3, 1}, {4, 4}, {5, 5},
                                                {7, 7}, {8, 3}, {9, 3}, {256, 10}};
  for (const auto& [detected, reported] : rows)
    EXPECT_EQ(ReportedJpegFormatType(detected), reported) << detected;
}

// ---------------------------------------------------------------------------
// JPEG
// ---------------------------------------------------------------------------

TEST(ReadXIFMemToDIB, JpegGivesThePictureAndItsRecords) {
  CameraJpeg camera = JpegOfPicture(64, 48);
  camera.orientation = 6;
  camera.x_resolution = 300;
  const std::vector<uint8_t> file = camera.Build();
  const Read r = ReadMem(file);
  ASSERT_EQ(r.result, XIF_OK);
  EXPECT_EQ(r.format_type, 7);  // the DCF JPEG of the camera builder
  EXPECT_EQ(r.desc.CommentCode, XIF_MEMO_ASCII);
  EXPECT_EQ(test::FieldText(r.desc.CommentText), "memo text");
  EXPECT_EQ(r.desc.Orientation, 6);
  EXPECT_EQ(r.desc.LdDigit, 2);
  // The picture is the stream's, behind its Exif head; 300 dpi.
  std::vector<uint8_t> expected = DecodedStream(camera.stream);
  // Size and pixels are compared instead of the whole DIB because the headers differ: the
  // resolution from the Exif data is at offsets 24 and 28, where the bare stream has 0.
  ASSERT_EQ(r.dib.size(), expected.size());
  EXPECT_EQ(test::DibPixels(r.dib), test::DibPixels(expected));
  EXPECT_EQ(Bits(r.dib), 24u);
  // The product is cut to a whole number before the factor 100: 118.11 becomes 118, then 11800 and
  // not 11811.
  EXPECT_EQ(Le32(r.dib, 24), 11800u);  // 300 x 0.3937 = 118.1, times 100
  EXPECT_EQ(Le32(r.dib, 28), 11800u);
  EXPECT_EQ(r.left_allocated, 0u);
  // The snapshot: the parse's records, without the thumbnail copy.
  ASSERT_EQ(r.snapshot.size(), kJpegSnapshotSize);
  // LoadSnapshot takes a block, and ReadMem has already freed the one the call made, so the copied
  // bytes go into a new one.
  OwnedBlock snapshot(test::MakeBlock(r.snapshot));
  auto records = std::make_unique<JpegSnapshot>();
  ASSERT_EQ(LoadSnapshot(snapshot.get(), &records->Scan, &records->Record), XIF_OK);
  EXPECT_EQ(records->Record.Tiff.ThumbnailBlock, 0u);
  // The size is kept though the handle is 0, so a size above 0 in a loaded snapshot does not mean
  // that there is a thumbnail block.
  EXPECT_GT(records->Record.Tiff.ThumbnailSize, 0u);
  EXPECT_EQ(records->Record.Tiff.Ifd0.Orientation, 6);
  EXPECT_EQ(std::string(records->Record.Tiff.Ifd0.Model), "QX-3");
  EXPECT_EQ(records->Scan.Jpeg.SoiSeen, 1u);
}

TEST(ReadXIFMemToDIB, JpegFormatTypesAndTheJpegWithoutExif) {
  struct Case {
    const char* name;
    CameraJpeg camera;
    uint16_t reported;
    uint16_t comment_code;
  };
  // Without Exif data there is no memo and no orientation to read: the comment code is expected to
  // be 0 and the orientation 1.
  CameraJpeg no_exif = JpegOfPicture(32, 16);
  no_exif.exif = false;
  const Case cases[] = {
      {"format 3", JpegOfPicture(640, 480, CameraJpeg::Format3()), 1, 0},
      {"format 4", JpegOfPicture(1280, 960, CameraJpeg::Format4()), 4, XIF_MEMO_ASCII},
      {"no Exif", no_exif, 3, 0},
  };
  for (const Case& c : cases) {
    // Both scales are an eighth, so the widths to expect are 640 / 8 = 80, 1280 / 8 = 160 and 32 /
    // 8 = 4.
    const Read r = ReadMem(c.camera.Build(), {1, 1, 0});
    ASSERT_EQ(r.result, XIF_OK) << c.name;
    EXPECT_EQ(r.format_type, c.reported) << c.name;
    EXPECT_EQ(r.desc.Orientation, 1) << c.name;
    EXPECT_EQ(r.desc.CommentCode, c.comment_code) << c.name;
    EXPECT_EQ(Width(r.dib), c.camera.width / 8u) << c.name;
    // A JPEG without Exif data still has its snapshot.
    EXPECT_EQ(r.snapshot.size(), kJpegSnapshotSize) << c.name;
  }
}

TEST(ReadXIFMemToDIB, JpegScalesAcrossAndDownApart) {
  const std::vector<uint8_t> file = JpegOfPicture(64, 48).Build();
  struct Case {
    ReadOptions options;
    uint32_t width, height;
  };
  // A scale counts eighths of the full size: {1, 2} turns 64 x 48 into 64 * 1 / 8 = 8 by 48 * 2 /
  // 8 = 12. The uneven pairs would catch swapped scales, since {8, 1} swapped would give 8 x 48
  // instead of 64 x 6.
  const Case cases[] = {{{8, 8, 0}, 64, 48}, {{2, 2, 0}, 16, 12}, {{1, 1, 0}, 8, 6},
                        {{1, 2, 0}, 8, 12},  {{8, 1, 0}, 64, 6},  {{2, 8, 0}, 16, 48}};
  for (const Case& c : cases) {
    const Read r = ReadMem(file, c.options);
    ASSERT_EQ(r.result, XIF_OK);
    EXPECT_EQ(Width(r.dib), c.width) << int(c.options.HorizontalScale) << "x" << int(c.options.VerticalScale);
    EXPECT_EQ(Height(r.dib), c.height)
        << int(c.options.HorizontalScale) << "x" << int(c.options.VerticalScale);
  }
}

TEST(ReadXIFMemToDIB, Format3MakerNoteLl0IsCorrectedAndLdGivesTheDigit) {
  // A flat grey picture, so that a difference in brightness between corner and centre comes from
  // the correction and not from the subject.
  const std::vector<uint8_t> grey = test::JpegOfDib(test::Dib24(640, 480, [](uint32_t, uint32_t) {
    return test::Bgr{100, 100, 100};
  }));
  // Builds files that differ only in the maker note. The scan is the same in each, so the pictures
  // can be compared pixel by pixel.
  auto format3 = [&](const std::string& maker_note) {
    CameraJpeg j = CameraJpeg::Format3();
    j.maker_note = maker_note;
    j.stream = grey;
    return j.Build();
  };
  // The second pair reduces the picture unevenly to 80 x 120, so the correction must follow the
  // reduced size in each direction.
  for (ReadOptions options : {ReadOptions{8, 8, 0}, ReadOptions{1, 2, 0}}) {
    const Read plain = ReadMem(format3("Ll1;Ld1:"), options);
    const Read corrected = ReadMem(format3("Ll0;Ld0:"), options);
    ASSERT_EQ(plain.result, XIF_OK);
    ASSERT_EQ(corrected.result, XIF_OK);
    EXPECT_EQ(plain.format_type, 1);
    EXPECT_EQ(plain.desc.LdDigit, 1);
    EXPECT_EQ(corrected.desc.LdDigit, 0);
    // "Ll1" leaves the picture as decoded; "Ll0" lightens its corners and
    // leaves its centre.
    EXPECT_EQ(test::DibPixels(plain.dib), test::DibPixels(DecodedStream(grey, options)));
    const std::vector<uint8_t> a = test::DibPixels(plain.dib), b = test::DibPixels(corrected.dib);
    const uint32_t w = Width(plain.dib), h = Height(plain.dib);
    // Byte 0 is the blue sample of the top left pixel. It must rise by more than 10 steps, which
    // rounding alone would not do.
    EXPECT_GT(b[0], a[0] + 10) << "top left corner";
    // Three bytes a pixel, rows without padding: at 640 x 480 this is (240 * 640 + 320) * 3 =
    // 461760.
    const size_t centre = (size_t{h / 2} * w + w / 2) * 3;
    // One step is allowed for rounding where the correction should leave the value as it was.
    EXPECT_NEAR(b[centre], a[centre], 1);
  }
  // No "Ld", another digit, no maker note: 2.
  for (const std::string& note : {std::string("Ll1:"), std::string("Ld7:"), std::string()}) {
    // Only the digits 0 and 1 were taken above; 2 is the answer whenever the note gives neither of
    // them.
    EXPECT_EQ(ReadMem(format3(note)).desc.LdDigit, 2) << note;
  }
  // Another format type keeps 2 whatever its maker note says.
  CameraJpeg dcf = JpegOfPicture(32, 16);
  // The same note gave 0 for the format 3 picture above, so a 2 here shows that the format type
  // decides whether the note is read.
  dcf.maker_note = "Ll0;Ld0:";
  EXPECT_EQ(ReadMem(dcf.Build()).desc.LdDigit, 2);
}

TEST(ReadXIFMemToDIB, FailureAfterTheSnapshotLeavesTheSnapshotAlone) {
  // A frame whose chroma names a quantisation table the stream lacks: the
  // scanner and identification take it, the decoder does not.
  CameraJpeg camera = JpegOfPicture(32, 16);
  // The search runs on the bare stream before Build puts the Exif data in front, so it finds the
  // main picture's frame header and not bytes of a thumbnail.
  for (size_t i = 0; i + 1 < camera.stream.size(); ++i) {
    if (camera.stream[i] == 0xFF && camera.stream[i + 1] == 0xC0) {
      // From the marker's first byte: 2 for the marker, 2 for the length, 1 for the precision, 4
      // for height and width, 1 for the component count, 3 for the first component, then 2 past
      // the second one's id and sampling factors. That is i + 15.
      camera.stream[i + 2 + 2 + 1 + 4 + 1 + 3 + 2] = 3;  // the second component's table
      break;
    }
  }
  const Read r = ReadMem(camera.Build());
  EXPECT_EQ(r.result, XIF_ERR_DECODER);
  EXPECT_TRUE(r.dib.empty());
  // The snapshot belongs to the caller even when the result is an error, so a caller that frees
  // blocks only after XIF_OK would leak it.
  EXPECT_EQ(r.snapshot.size(), kJpegSnapshotSize);
  EXPECT_EQ(r.left_allocated, 0u);
}

// ---------------------------------------------------------------------------
// TIFF
// ---------------------------------------------------------------------------

CameraTiff TiffOf(CameraTiffKind kind, uint32_t width, uint32_t height, std::vector<uint8_t> samples,
                  uint16_t planar = 1) {
  CameraTiff t;
  t.kind = kind;
  t.width = width;
  t.height = height;
  t.samples = std::move(samples);
  t.planar = planar;
  // A height of 4 or less gets one strip. The taller pictures make the reader cross strip
  // boundaries.
  t.strips = height > 4 ? 3 : 1;  // several strips, the last one shorter
  return t;
}

// The expected YCbCr pixels of 4:2:2 units reduced by the rule of
// tiff_pixels.h: whole groups of 32 pixels across unless the step is 1.
std::vector<uint8_t> ExpectedYcc(const std::vector<uint8_t>& units, uint32_t width, uint32_t height,
                                 uint32_t sx, uint32_t sy, uint32_t* out_width) {
  // A unit is four bytes for two pixels: two luma samples, then the Cb and Cr they share. An odd
  // width rounds up, so 15 pixels take 8 units, the last one half used.
  const uint32_t row_units = (width + 1) / 2;
  uint32_t kept = row_units;
  // For width 1000 and step 8, 1000 / 32 * 64 = 1984 bytes come from whole groups, and 1984 / 32 =
  // 62 units are kept, or 124 pixels. At step 4 it is 1984 / 16 = 124 units, or 248 pixels.
  if (sx > 1) kept = (width % 32 == 0 ? width * 2 : width / 32 * 64) / (4 * sx);
  *out_width = sx == 1 ? width : kept * 2;
  std::vector<uint8_t> ycc;
  // Rows that do not fill a whole step at the bottom are dropped by the division.
  for (uint32_t row = 0; row < height / sy; ++row) {
    const uint32_t y = row * sy;
    uint32_t pixels = 0;
    for (uint32_t u = 0; u < kept; ++u) {
      // The step counts units, not pixels. At step 8 the second unit kept is unit 8, so source
      // pixels 16 and 17 stay side by side in the result.
      const uint8_t* unit = &units[(size_t{y} * row_units + u * sx) * 4];
      // The limit on pixels drops the second half of the last unit when the width is odd. It reads
      // *out_width, which therefore has to be set before the loops.
      for (int half = 0; half < 2 && pixels < *out_width; ++half, ++pixels) {
        ycc.insert(ycc.end(), {unit[half], unit[2], unit[3]});
      }
    }
  }
  return ycc;
}

TEST(ReadXIFMemToDIB, TiffYccUnitsAtEachScale) {
  struct Case {
    uint32_t width, height;
    ReadOptions options;
    uint32_t dib_width;  // as the header must say
  };
  const Case cases[] = {
      {64, 16, {8, 8, 0}, 64},    {64, 16, {2, 2, 0}, 16},   {64, 16, {1, 1, 0}, 8},
      {15, 5, {8, 8, 0}, 15},     {1000, 8, {1, 1, 0}, 124},  // 31 groups of 32 pixels, 4 pixels each
      {1000, 8, {2, 2, 0}, 248},  // 31 groups of 8 pixels: the header follows them, not 1000 / 4
      {1000, 8, {8, 1, 0}, 1000}, {1024, 8, {1, 1, 0}, 128},
  };
  for (const Case& c : cases) {
    // The source units are kept at full size; the expected picture is picked from them for each
    // scale, so the test does not depend on a reduced reference.
    const std::vector<uint8_t> units = test::YccUnitsOfDib(test::NaturalDib(c.width, c.height));
    const Read r = ReadMem(TiffOf(CameraTiffKind::kYcc, c.width, c.height, units).Build(), c.options);
    const std::string name = std::to_string(c.width) + " at " + std::to_string(c.options.HorizontalScale) +
                             "x" + std::to_string(c.options.VerticalScale);
    ASSERT_EQ(r.result, XIF_OK) << name;
    EXPECT_EQ(r.format_type, 7) << name;
    // The step is the inverse of the scale: 8 gives 1, 2 gives 4 and 1 gives 8.
    const uint32_t sx = 8 / c.options.HorizontalScale, sy = 8 / c.options.VerticalScale;
    uint32_t expected_width = 0;
    const std::vector<uint8_t> expected =
        BgrOf(ExpectedYcc(units, c.width, c.height, sx, sy, &expected_width));
    EXPECT_EQ(Width(r.dib), c.dib_width) << name;
    // The helper's width is held against the table too. Otherwise the header and the helper could
    // each follow a different rule without showing which one is off.
    EXPECT_EQ(expected_width, c.dib_width) << name;
    EXPECT_EQ(Height(r.dib), c.height / sy) << name;
    EXPECT_EQ(test::DibPixels(r.dib), expected) << name;
    // 200 x 0.3937 = 78.74 is cut to 78 before the factor 100. Rounding to the nearest would have
    // given 7900.
    EXPECT_EQ(Le32(r.dib, 24), 7800u) << name;  // 200 dpi
    EXPECT_EQ(r.desc.LdDigit, 2);
    EXPECT_EQ(r.desc.CommentCode, XIF_MEMO_ASCII);
    EXPECT_EQ(r.snapshot.size(), kTiffSnapshotSize) << name;
    EXPECT_EQ(r.left_allocated, 0u) << name;
  }
}

TEST(ReadXIFMemToDIB, TiffRgbChunkyAndPlanarInWholeSteps) {
  struct Case {
    uint32_t width, height;
    ReadOptions options;
    uint32_t dib_width, dib_height;
  };
  // RGB data is reduced pixel by pixel and not in groups: 1001 / 8 = 125 pixels across, where the
  // YCbCr rule would give 124. Remainders are dropped in both directions, so 21 x 13 at a quarter
  // is 5 x 3.
  const Case cases[] = {{1001, 9, {1, 1, 0}, 125, 1},
                        {20, 10, {8, 8, 0}, 20, 10},
                        {21, 13, {2, 2, 0}, 5, 3},
                        {21, 13, {8, 2, 0}, 21, 3}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> dib = test::NaturalDib(c.width, c.height);
    const std::vector<uint8_t> source = test::DibPixels(dib);
    const uint32_t sx = 8 / c.options.HorizontalScale, sy = 8 / c.options.VerticalScale;
    std::vector<uint8_t> expected;
    for (uint32_t y = 0; y < c.dib_height; ++y) {
      for (uint32_t x = 0; x < c.dib_width; ++x) {
        // The pixel kept is the first of each step, with no averaging. For width 21 and step 4, x
        // = 4 and y = 2 come from source pixel 16 of row 8, at (8 * 21 + 16) * 3 = 552.
        const uint8_t* p = &source[(size_t{y} * sy * c.width + size_t{x} * sx) * 3];
        expected.insert(expected.end(), p, p + 3);
      }
    }
    // Both layouts hold the same picture, so one expected result serves for the two.
    for (bool planar : {false, true}) {
      const std::string name = std::to_string(c.width) + (planar ? " planar" : " chunky");
      const Read r =
          ReadMem(TiffOf(CameraTiffKind::kRgb, c.width, c.height, test::RgbOfDib(dib, planar), planar ? 2 : 1)
                      .Build(),
                  c.options);
      ASSERT_EQ(r.result, XIF_OK) << name;
      EXPECT_EQ(r.format_type, 8) << name;
      EXPECT_EQ(Width(r.dib), c.dib_width) << name;
      EXPECT_EQ(Height(r.dib), c.dib_height) << name;
      EXPECT_EQ(Le32(r.dib, 20), 0u) << name;  // biSizeImage 0 for RGB data
      EXPECT_EQ(test::DibPixels(r.dib), expected) << name;
      EXPECT_EQ(r.left_allocated, 0u) << name;
    }
  }
}

TEST(ReadXIFMemToDIB, TiffMmrWithItsColourTable) {
  // Short runs that shift from row to row, plus a diagonal, so that a coded row differs from the
  // one above it. T.6 codes each row against the previous one, and an error in one row would
  // spread to those below.
  auto black = [](uint32_t x, uint32_t y) { return (x / 3 + y / 2) % 3 == 0 || x == y; };
  struct Case {
    uint32_t width, height;
    ReadOptions options;
    uint32_t dib_width, dib_height;
  };
  // At an eighth the header says what the decoder made: 1001 / 8 = 125,
  // not 124.
  const Case cases[] = {
      {40, 20, {8, 8, 0}, 40, 20}, {33, 7, {8, 8, 0}, 33, 7}, {1001, 16, {1, 1, 0}, 125, 2}};
  for (const Case& c : cases) {
    const Read r = ReadMem(
        TiffOf(CameraTiffKind::kBilevel, c.width, c.height, test::EncodeT6(c.width, c.height, black)).Build(),
        c.options);
    ASSERT_EQ(r.result, XIF_OK) << c.width;
    EXPECT_EQ(r.format_type, 7);
    EXPECT_EQ(Bits(r.dib), 1u);
    EXPECT_EQ(Width(r.dib), c.dib_width);
    EXPECT_EQ(Height(r.dib), c.dib_height);
    EXPECT_EQ(Le32(r.dib, 32), 2u);  // biClrUsed
    // This is biClrImportant, which must agree with the two colours in use.
    EXPECT_EQ(Le32(r.dib, 36), 2u);
    EXPECT_EQ(Le32(r.dib, 40), 0u);           // index 0 black
    EXPECT_EQ(Le32(r.dib, 44), 0x00FFFFFFu);  // index 1 white
    // Padding counts in the size: 33 x 7 takes 48 + 8 * 7 = 104 bytes, and 125 x 2 takes 48 + 16 *
    // 2 = 80.
    EXPECT_EQ(r.dib.size(), 48u + (c.dib_width + 31) / 32 * 4 * c.dib_height);
    // Pixels are compared at full width only. For the reduced picture the test settles for the
    // header, the colours and the size.
    if (c.options.HorizontalScale == 8) {
      std::vector<uint8_t> expected;
      for (uint32_t y = 0; y < c.height; ++y) {
        // The pattern says true for black, but index 0 is the black entry of the colour table, so
        // the value is turned round.
        for (uint32_t x = 0; x < c.width; ++x) expected.push_back(black(x, y) ? 0 : 1);
      }
      EXPECT_EQ(BilevelPixels(r.dib), expected) << c.width;
    }
    EXPECT_EQ(r.left_allocated, 0u);
  }
}

// Sets the value of a SHORT entry of IFD0 in a little-endian TIFF.
void PatchIfd0Short(std::vector<uint8_t>& tiff, uint16_t tag, uint16_t value) {
  const uint32_t ifd = Le32(tiff, 4);
  const uint32_t count = tiff[ifd] | (tiff[ifd + 1] << 8);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = ifd + 2 + size_t{i} * 12;
    if ((tiff[entry] | (tiff[entry + 1] << 8)) == tag) {
      tiff[entry + 8] = static_cast<uint8_t>(value);
      tiff[entry + 9] = static_cast<uint8_t>(value >> 8);
    }
  }
}

TEST(ReadXIFMemToDIB, TiffThatItDoesNotReadGives37) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    ReadOptions options;
    uint16_t reported;
  };
  // The files in this test carry no samples, since they are meant to be refused and not decoded.
  CameraTiff subsampled_rgb = TiffOf(CameraTiffKind::kRgb, 8, 8, {});
  subsampled_rgb.extra = [](test::TiffBuilder& t) { t.Shorts(530, {2, 1}); };
  std::vector<uint8_t> lzw = TiffOf(CameraTiffKind::kYcc, 8, 8, {}).Build();
  // The tags patched here and below are Compression (5 is LZW), SamplesPerPixel and
  // PhotometricInterpretation (3 is palette colour).
  PatchIfd0Short(lzw, 259, 5);
  std::vector<uint8_t> four_samples = TiffOf(CameraTiffKind::kRgb, 8, 8, {}).Build();
  PatchIfd0Short(four_samples, 277, 4);
  std::vector<uint8_t> palette = TiffOf(CameraTiffKind::kRgb, 8, 8, {}).Build();
  PatchIfd0Short(palette, 262, 3);
  const Case cases[] = {
      {"RGB with YCbCrSubSampling", subsampled_rgb.Build(), {8, 8, 0}, 8},
      {"compressed YCbCr (LZW)", lzw, {8, 8, 0}, 2},
      {"four samples a pixel", four_samples, {8, 8, 0}, 8},
      {"an eighth of 7 rows", TiffOf(CameraTiffKind::kYcc, 64, 7, {}).Build(), {1, 1, 0}, 7},
  };
  // The format type is handed over though the read is refused, so it must not be taken as a sign
  // of success. In the last case 7 / 8 leaves no row at all.
  for (const Case& c : cases) {
    const Read r = ReadMem(c.file, c.options);
    EXPECT_EQ(r.result, XIF_ERR_FORMAT) << c.name;
    EXPECT_EQ(r.format_type, c.reported) << c.name;
    EXPECT_TRUE(r.dib.empty()) << c.name;
    EXPECT_EQ(r.snapshot.size(), kTiffSnapshotSize) << c.name;  // made before the refusal
    EXPECT_EQ(r.left_allocated, 0u) << c.name;
  }
  // Another photometric interpretation is not an RGB TIFF of format 8.
  EXPECT_NE(ReadMem(palette).result, XIF_OK);
}

// ---------------------------------------------------------------------------
// AVI
// ---------------------------------------------------------------------------

TEST(ReadXIFMemToDIB, AviFirstFrameWithTheStandardTables) {
  // The expected picture comes from the complete stream, while the AVI gets the same stream
  // without its Huffman tables. Equal DIBs mean that the reader supplied tables that fit.
  const std::vector<uint8_t> jpeg = test::JpegOfDib(test::NaturalDib(48, 32));
  const Bytes frame(test::WithoutDht(jpeg));
  // Makes sure that tables were really taken out; with an unchanged stream the comparison below
  // would prove nothing.
  ASSERT_LT(frame.size(), jpeg.size());
  const std::vector<uint8_t> expected = DecodedStream(jpeg);
  Bytes stray;
  // Two bytes in front of the frame, neither of them 0xFF, which the reader has to pass over
  // before it finds the start of the JPEG.
  stray.U8(0x00).U8(0x12).Append(frame);
  for (const Bytes& f : {frame, stray}) {
    const Read r = ReadMem(test::riff::CameraAvi(test::riff::kMuLaw8k, f).data());
    ASSERT_EQ(r.result, XIF_OK);
    EXPECT_EQ(r.format_type, 7);
    EXPECT_EQ(r.dib, expected);  // pixels per meter 0, as the bare stream's
    EXPECT_EQ(r.desc.CommentCode, XIF_MEMO_ASCII);
    EXPECT_EQ(test::FieldText(r.desc.CommentText), "movie memo");
    EXPECT_EQ(r.desc.Orientation, 1);
    EXPECT_EQ(r.desc.LdDigit, 2);
    // An AVI hands over no snapshot even on success, so callers cannot rely on one after XIF_OK.
    EXPECT_TRUE(r.snapshot.empty());
    EXPECT_EQ(r.left_allocated, 0u);
  }
  // The other sound format changes the reported type to 8 although the frame is the same. At a
  // quarter, 48 pixels become 12.
  const Read pcm = ReadMem(test::riff::CameraAvi(test::riff::kPcm16At11k, frame).data(), {2, 2, 0});
  ASSERT_EQ(pcm.result, XIF_OK);
  EXPECT_EQ(pcm.format_type, 8);
  EXPECT_EQ(Width(pcm.dib), 12u);
}

TEST(ReadXIFMemToDIB, AviWithoutAFrameGives37) {
  using namespace test::riff;
  // The camera AVI with its "movi" list replaced.
  auto with_movi = [](const Bytes& movi) {
    Bytes avi = CameraAvi();
    std::vector<uint8_t>& b = avi.data();
    const std::string text(b.begin(), b.end());
    // The letters "movi" also begin the file's comment, "movie memo". A match counts only when
    // "LIST" stands 8 bytes before it, ahead of the 4-byte length.
    size_t list = text.find("movi");
    while (text.compare(list - 8, 4, "LIST") != 0) list = text.find("movi", list + 1);
    list -= 8;
    // A RIFF length leaves out the 8 bytes of the list's own id and length, so they are added to
    // reach what follows the list.
    const size_t end = list + 8 + Le32(b, list + 4);
    // Starts behind the 12 bytes of "RIFF", length and "AVI ", since File puts a new header before
    // the changed body.
    Bytes body(std::vector<uint8_t>(b.begin() + 12, b.begin() + list));
    body.Append(movi).Append(std::vector<uint8_t>(b.begin() + end, b.end()));
    return File("AVI ", body);
  };
  const Bytes cases[] = {
      with_movi(List("movi", Chunk("01wb", Bytes().Fill(8, 1)))), with_movi(List("movi", Bytes())),
      with_movi(List("movi", Chunk("00dc", Bytes().Fill(8, 0x12)))),  // no 0xFF byte
      with_movi(List("movi", Chunk("00dc", Bytes{0xFF}))),            // no room for SOI
  };
  for (const Bytes& avi : cases) {
    const Read r = ReadMem(avi.data());
    EXPECT_EQ(r.result, XIF_ERR_FORMAT);
    // The type is reported although there is no picture to read.
    EXPECT_EQ(r.format_type, 7);
    EXPECT_TRUE(r.dib.empty());
    EXPECT_EQ(r.left_allocated, 0u);
  }
}

// ---------------------------------------------------------------------------
// Combined files
// ---------------------------------------------------------------------------

TEST(ReadXIFMemToDIB, CombinedFileIsReadBehindItsHeader) {
  const std::vector<uint8_t> jpeg = JpegOfPicture(32, 24).Build();
  const std::vector<uint8_t> tiff =
      TiffOf(CameraTiffKind::kYcc, 16, 8, test::YccUnitsOfDib(test::NaturalDib(16, 8))).Build();
  for (const std::vector<uint8_t>& image : {jpeg, tiff}) {
    const Read alone = ReadMem(image);
    // The padding makes the image part longer than the image itself, so the reader also has to
    // cope with bytes after its end.
    const Bytes file =
        test::combined::File(test::combined::PadTo1024(Bytes(image)), test::riff::CameraWave());
    const Read combined = ReadMem(file.data());
    ASSERT_EQ(combined.result, XIF_OK);
    EXPECT_EQ(combined.format_type, alone.format_type);
    // The whole DIB is compared, header included, because position in a combined file must not
    // change anything about the picture.
    EXPECT_EQ(combined.dib, alone.dib);
    EXPECT_EQ(combined.left_allocated, 0u);
    // A broken header, and an image length beyond the file.
    Bytes broken = file;
    broken.data()[100] = '!';
    EXPECT_EQ(ReadMem(broken.data()).result, XIF_ERR_FORMAT);
    Bytes beyond = file;
    // The length field at 20 is big-endian. The file's full size is too much for it, since the
    // image starts behind the header and would run past the end by the header's length.
    beyond.PatchU32BE(20, static_cast<uint32_t>(file.size()));
    EXPECT_EQ(ReadMem(beyond.data()).result, XIF_ERR_FORMAT);
  }
}

// ---------------------------------------------------------------------------
// Progress, cancel and failures at every step of every branch
// ---------------------------------------------------------------------------

struct Cancel {
  // Counted from 1, as the callback adds to events before it compares. The value 0 therefore
  // matches no event and lets the operation run through.
  uint32_t at = 0;
  uint32_t events = 0;
  uint32_t ends = 0;
};
// Shared by the callback and the test. It has to be set anew before each read, or the count would
// go on from the previous one.
Cancel g_cancel;

int32_t MOLVA_CALL CountAndCancel(uint32_t event, uint32_t, uint32_t) {
  ++g_cancel.events;
  if (event == XIF_PROGRESS_END) ++g_cancel.ends;
  return g_cancel.events == g_cancel.at ? -1 : 0;
}

struct Branch {
  const char* name;
  std::vector<uint8_t> file;
  // Whether this kind of file hands over a snapshot, which is then expected even after a cancel.
  bool snapshot;
  // The progress mode is 1, so these options need a record with a callback. The allocation test,
  // which has none, takes over only the scales.
  ReadOptions options;
};

std::vector<Branch> Branches() {
  CameraJpeg format3 = JpegOfPicture(640, 480, CameraJpeg::Format3());
  // "Ll0" brings in the corner correction, so that its steps are cancelled and failed as well.
  format3.maker_note = "Ll0;Ld1:";
  return {
      {"JPEG", JpegOfPicture(64, 32).Build(), true, {8, 8, 1}},
      {"JPEG format 3, corrected", format3.Build(), true, {1, 1, 1}},
      {"TIFF YCbCr",
       TiffOf(CameraTiffKind::kYcc, 32, 16, test::YccUnitsOfDib(test::NaturalDib(32, 16))).Build(),
       true,
       {8, 8, 1}},
      {"TIFF RGB",
       TiffOf(CameraTiffKind::kRgb, 16, 16, test::RgbOfDib(test::NaturalDib(16, 16), false)).Build(),
       true,
       {2, 2, 1}},
      {"TIFF RGB planar",
       TiffOf(CameraTiffKind::kRgb, 16, 8, test::RgbOfDib(test::NaturalDib(16, 8), true), 2).Build(),
       true,
       {8, 8, 1}},
      {"TIFF MMR",
       TiffOf(CameraTiffKind::kBilevel, 40, 12,
              test::EncodeT6(40, 12, [](uint32_t x, uint32_t) { return x < 9; }))
           .Build(),
       true,
       {8, 8, 1}},
      {"AVI",
       test::riff::CameraAvi(test::riff::kMuLaw8k,
                             Bytes(test::WithoutDht(test::JpegOfDib(test::NaturalDib(32, 16)))))
           .data(),
       false,
       {8, 8, 1}},
  };
}

TEST(ReadXIFMemToDIB, CancelAtEveryProgressEventLeavesOnlyTheSnapshot) {
  ProgressRecord record{};
  record.First.Callback = CountAndCancel;
  for (const Branch& b : Branches()) {
    g_cancel = Cancel{};
    // A first run without a cancel counts the events, which sets how many places there are to
    // cancel at.
    const Read done = ReadMem(b.file, b.options, &record);
    ASSERT_EQ(done.result, XIF_OK) << b.name;
    const uint32_t events = g_cancel.events;
    ASSERT_GE(events, 2u) << b.name;  // START and END at least (planar RGB reports no step)
    // The last event is left out because it is END, whose answer cancels nothing. With 4 events
    // the cancels come at 1, 2 and 3.
    for (uint32_t at = 1; at < events; ++at) {
      g_cancel = Cancel{at};
      const Read r = ReadMem(b.file, b.options, &record);
      EXPECT_EQ(r.result, XIF_ERR_CANCELLED) << b.name << " at event " << at;
      EXPECT_TRUE(r.dib.empty()) << b.name;
      // This holds for a cancel at the very first event too, so the snapshot is made before
      // progress begins.
      EXPECT_EQ(r.snapshot.empty(), !b.snapshot) << b.name;
      EXPECT_EQ(r.left_allocated, 0u) << b.name << " at event " << at;
    }
  }
}

// Fails the first allocation, then the second and so on, until a run ends before reaching the nth
// one. Each earlier run must report XIF_ERR_MEMORY and leave nothing but the snapshot, if it got
// that far. Locks are then treated in the same way.
TEST(ReadXIFMemToDIB, AllocationAndLockFailuresAtEveryStep) {
  for (const Branch& b : Branches()) {
    for (inject::Point point : {inject::Point::kAlloc, inject::Point::kLock}) {
      for (uint32_t nth = 1;; ++nth) {
        // Ends the test if the count keeps growing, where the loop would otherwise have no limit.
        ASSERT_LT(nth, 60u) << b.name;
        // Made before the failure is armed, so that its own allocation and lock are not counted as
        // steps of the call.
        OwnedBlock block(test::MakeBlock(b.file));
        ImageDesc desc{};
        uint16_t format_type = 0;
        // Mode 0 because no record is passed; mode 1 would be refused as a bad argument before the
        // first allocation.
        const ReadOptions options{b.options.HorizontalScale, b.options.VerticalScale, 0};
        const uint32_t before = test::LiveBlocks();
        inject::FailAt(point, nth);
        const ResultCode result = ReadXIFMemToDIB(block.get(), static_cast<uint32_t>(b.file.size()), &desc,
                                                  &format_type, &options, nullptr);
        // Nothing pending means that the failure was used up during the call. It must be read
        // before Reset, which clears it.
        const bool happened = inject::Pending(point) == 0;
        // Disarmed right after the call, so that an unused failure cannot strike in the checks
        // below or in the next round.
        inject::Reset();
        OwnedBlock dib(desc.Dib), snapshot(desc.Snapshot);
        if (!happened) {
          EXPECT_EQ(result, XIF_OK) << b.name;
          break;
        }
        EXPECT_EQ(result, XIF_ERR_MEMORY) << b.name << " call " << nth;
        EXPECT_FALSE(dib) << b.name << " call " << nth;
        // The owners above still hold their blocks here. No Dib is expected after a failure, so
        // the snapshot is the one block that may be added to the earlier count.
        EXPECT_EQ(test::LiveBlocks(), before + (snapshot ? 1u : 0u)) << b.name << " call " << nth;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The file form
// ---------------------------------------------------------------------------

TEST(ReadXIFFileToDIB, ReadsTheFileAndPassesTheLoadersFailures) {
  test::TempDir dir;
  const std::vector<uint8_t> jpeg = JpegOfPicture(32, 16).Build();
  const std::string name = dir.Write("pic.jpg", jpeg);
  ImageDesc desc{};
  uint16_t format_type = 0;
  const ReadOptions options{2, 2, 0};
  const uint32_t before = test::LiveBlocks();
  ASSERT_EQ(ReadXIFFileToDIB(name.c_str(), &desc, &format_type, &options, nullptr), XIF_OK);
  // The memory form, tested above, serves as the reference. The bytes have to be copied before the
  // block is freed on the next line.
  EXPECT_EQ(test::BlockBytes(desc.Dib), ReadMem(jpeg, options).dib);
  platform::MemFree(desc.Dib);
  platform::MemFree(desc.Snapshot);
  EXPECT_EQ(test::LiveBlocks(), before);
  EXPECT_EQ(ReadXIFFileToDIB(dir.File("none.jpg").c_str(), &desc, &format_type, &options, nullptr),
            XIF_ERR_OPEN);
  // The description still held the handle of the block freed above, so a 0 shows that the failed
  // call cleared it and that the caller cannot free it twice.
  EXPECT_EQ(desc.Dib, 0u);
  EXPECT_EQ(ReadXIFFileToDIB(nullptr, &desc, &format_type, &options, nullptr), XIF_ERR_PARAM);
}

}  // namespace
}  // namespace molva::image
