// codec_interop_test.cpp - the codec drivers against independent programs:
// decoded rows against djpeg at each scale, the encoder's stream through
// djpeg, and MMR rows of a Group 4 strip written by libtiff's tiffcp.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/blocks.h"
#include "image/drivers.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva::image {
namespace {

const ReadOptions kScales[] = {{8, 8, 0}, {2, 2, 0}, {1, 1, 0}};

// The library's picture of a JPEG stream at a scale: the rows of the
// 24-bit DIB, top first.
std::vector<uint8_t> LibraryPixels(const std::vector<uint8_t>& jpeg, const ReadOptions& options,
                                   uint32_t* width, uint32_t* height) {
  OwnedBlock block(test::MakeBlock(jpeg)), raster, dib;
  EXPECT_EQ(
      JpegToYccRaster(block.get(), static_cast<uint32_t>(jpeg.size()), raster.Receive(), &options, nullptr),
      XIF_OK);
  EXPECT_EQ(YccRasterToDib(raster.get(), dib.Receive(), nullptr, nullptr), XIF_OK);
  std::vector<uint8_t> bytes = test::BlockBytes(dib.get());
  *width = test::DibWidth(bytes);
  *height = static_cast<uint32_t>(test::DibHeight(bytes));
  return test::DibPixels(bytes);
}

TEST(CodecInterop, DecodedRowsMatchDjpegAtEachScale) {
  if (!test::HaveProgram("djpeg")) GTEST_SKIP() << "djpeg is not installed";
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  test::TempDir dir;
  // Same DCT (accurate integer) and upsampling, and a colour conversion in
  // 16-bit fixed point with the same rounding as libjpeg's: the rows are
  // expected equal; a difference of 2 in a channel is allowed for SIMD
  // paths that round apart.
  for (const char* name : {"photo_jolla.jpg", "photo_canon_hdr_NO.jpg", "Canon_40D.jpg"}) {
    const std::vector<uint8_t> jpeg = test::ReadFile(test::CorpusFile(name));
    for (const ReadOptions& options : kScales) {
      uint32_t width = 0, height = 0, peer_width = 0, peer_height = 0;
      std::vector<uint8_t> ours = LibraryPixels(jpeg, options, &width, &height);
      const std::string bmp = dir.File("peer.bmp");
      int status = 0;
      test::RunCommand("djpeg -dct int -scale " + std::to_string(options.HorizontalScale) +
                           "/8 -bmp -outfile " + bmp + " " + test::CorpusFile(name),
                       &status);
      ASSERT_EQ(status, 0) << name;
      std::vector<uint8_t> peer = test::BmpPixels(test::ReadFile(bmp), &peer_width, &peer_height);
      ASSERT_EQ(width, peer_width) << name;
      // The raster keeps scale x height / 8 rows (rounded down), djpeg
      // rounds up: the rows both have are compared.
      ASSERT_GE(height + 1, peer_height) << name;
      ASSERT_LE(height, peer_height) << name;
      peer.resize(ours.size());
      const int most = test::MaxDifference(ours, peer);
      const double psnr = test::Psnr(ours, peer);
      EXPECT_LE(most, 2) << name << " at " << int(options.HorizontalScale) << "/8";
      EXPECT_GT(psnr, 50.0) << name << " at " << int(options.HorizontalScale) << "/8";
      std::printf("%s at %d/8: largest channel difference %d, PSNR %.1f dB\n", name, options.HorizontalScale,
                  most, psnr);
    }
  }
}

TEST(CodecInterop, EncodedStreamDecodesInDjpeg) {
  if (!test::HaveProgram("djpeg")) GTEST_SKIP() << "djpeg is not installed";
  test::TempDir dir;
  const uint32_t width = 203, height = 77;
  const std::vector<uint8_t> picture = test::NaturalDib(width, height);
  OwnedBlock dib(test::MakeBlock(picture)), raster, jpeg;
  uint32_t size = 0;
  ASSERT_EQ(DibToEncodeRaster(dib.get(), raster.Receive(), nullptr, nullptr), XIF_OK);
  ASSERT_EQ(EncodeRasterToJpeg(raster.get(), jpeg.Receive(), &size, codec::MakeEncodeParams(6000, 0), nullptr,
                               nullptr, width, height),
            XIF_OK);
  const std::string stream = dir.Write("ours.jpg", test::BlockBytes(jpeg.get(), size));
  int status = 0;
  test::RunCommand("djpeg -bmp -outfile " + dir.File("peer.bmp") + " " + stream, &status);
  ASSERT_EQ(status, 0);
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> peer = test::BmpPixels(test::ReadFile(dir.File("peer.bmp")), &w, &h);
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  EXPECT_GT(test::Psnr(peer, test::DibPixels(picture)), 30.0);
}

// A bilevel picture drawn in code: a frame, a diagonal and text-like bars.
bool Drawn(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  return x < 2 || y < 2 || x + 2 >= width || y + 2 >= height || x == y || (y % 9 < 3 && x % 11 < 6);
}

TEST(CodecInterop, MmrRowsOfATiffcpG4StripEqualTheDrawnRows) {
  if (!test::HaveProgram("tiffcp")) GTEST_SKIP() << "tiffcp is not installed";
  test::TempDir dir;
  // 264 x 40 pixels: at 1/8 the width is 33, so the rows get 3 bytes of
  // padding behind 5 data bytes.
  const uint32_t width = 264, height = 40, row_bytes = width / 8;
  std::vector<uint8_t> pixels(row_bytes * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      if (Drawn(x, y, width, height)) pixels[y * row_bytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  // An uncompressed WhiteIsZero strip, compressed by tiffcp.
  test::Bytes plain;
  plain.Str("II").U16LE(42).U32LE(8).U16LE(8);
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
    plain.U16LE(tag).U16LE(type).U32LE(1).U32LE(value);
  };
  entry(256, 4, width);
  entry(257, 4, height);
  entry(258, 3, 1);
  entry(259, 3, 1);
  entry(262, 3, 0);
  entry(273, 4, 8 + 2 + 8 * 12 + 4);
  entry(278, 4, height);
  entry(279, 4, static_cast<uint32_t>(pixels.size()));
  plain.U32LE(0).Append(pixels);
  dir.Write("plain.tif", plain.data());
  int status = 0;
  test::RunCommand(
      "tiffcp -c g4 -r " + std::to_string(height) + " " + dir.File("plain.tif") + " " + dir.File("g4.tif"),
      &status);
  ASSERT_EQ(status, 0);
  // The strip of the written file (its single strip: offset and count).
  const std::vector<uint8_t> g4 = test::ReadFile(dir.File("g4.tif"));
  uint32_t ifd = g4[4] | (g4[5] << 8) | (g4[6] << 16) | (uint32_t{g4[7]} << 24);
  uint32_t offset = 0, count = 0;
  const uint16_t entries = static_cast<uint16_t>(g4[ifd] | (g4[ifd + 1] << 8));
  for (uint16_t i = 0; i < entries; ++i) {
    const uint8_t* e = &g4[ifd + 2 + 12 * i];
    const uint16_t tag = static_cast<uint16_t>(e[0] | (e[1] << 8));
    const uint32_t value = e[8] | (e[9] << 8) | (e[10] << 16) | (uint32_t{e[11]} << 24);
    if (tag == 273) offset = value;
    if (tag == 279) count = value;
  }
  ASSERT_GT(count, 0u);
  const std::vector<uint8_t> strip(g4.begin() + offset, g4.begin() + offset + count);
  for (uint8_t scale : {8, 2, 1}) {
    IfdRecord ifd0{};
    ifd0.ImageWidth = width;
    ifd0.ImageLength = height;
    ifd0.StripByteCounts[0] = count;
    OwnedBlock block(test::MakeBlock(strip)), raster;
    uint32_t size = 0;
    const ReadOptions options{scale, scale, 0};
    ASSERT_EQ(MmrToBilevelRaster(block.get(), count, raster.Receive(), &size, &options, nullptr, ifd0),
              XIF_OK);
    const std::vector<uint8_t> rows = test::BlockBytes(raster.get(), size);
    const uint32_t w = width * scale / 8, h = height * scale / 8, f = 8 / scale;
    const uint32_t stride = ((w + 7) / 8 + 3) / 4 * 4;
    ASSERT_EQ(size, stride * h);
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* row = &rows[(h - 1 - y) * stride];  // bottom-up
      for (uint32_t x = 0; x < w; ++x) {
        uint32_t black = 0;
        for (uint32_t j = 0; j < f; ++j) {
          for (uint32_t i = 0; i < f; ++i) black += Drawn(x * f + i, y * f + j, width, height);
        }
        const bool white = (row[x / 8] >> (7 - x % 8)) & 1;
        ASSERT_EQ(white, black * 4 < f * f) << "scale " << int(scale) << " at " << x << "," << y;
      }
      for (uint32_t pad = (w + 7) / 8; pad < stride; ++pad) ASSERT_EQ(row[pad], 0);
    }
  }
}

}  // namespace
}  // namespace molva::image
