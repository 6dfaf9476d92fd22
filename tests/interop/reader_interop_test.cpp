// reader_interop_test.cpp - the pictures ReadXIFMemToDIB and the thumbnail
// reader make, against independent decoders: djpeg at each scale for the
// real and generated JPEG files, ImageMagick for the three TIFF kinds and
// for an AVI frame cut out of the file by hand. Skips itself when a peer
// is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/blocks.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/media_builders.h"
#include "support/mmr_builder.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;

// The reader's DIB of a file at a scale, its pixels top row first (BGR, or
// one byte 0 / 255 a pixel for a bilevel DIB).
struct Picture {
  ResultCode result = XIF_OK;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

std::vector<uint8_t> BilevelPixels(const std::vector<uint8_t>& dib, uint32_t w, uint32_t h) {
  const uint32_t stride = (w + 31) / 32 * 4;
  std::vector<uint8_t> pixels;
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = dib.data() + 48 + size_t{h - 1 - y} * stride;
    for (uint32_t x = 0; x < w; ++x) pixels.push_back(((row[x / 8] >> (7 - x % 8)) & 1) != 0 ? 255 : 0);
  }
  return pixels;
}

Picture Read(const std::vector<uint8_t>& file, uint8_t scale = 8) {
  OwnedBlock block(test::MakeBlock(file));
  ImageDesc desc{};
  uint16_t type = 0;
  const ReadOptions options{scale, scale, 0};
  Picture p;
  p.result =
      ReadXIFMemToDIB(block.get(), static_cast<uint32_t>(file.size()), &desc, &type, &options, nullptr);
  OwnedBlock dib(desc.Dib), snapshot(desc.Snapshot);
  if (p.result != XIF_OK) return p;
  const std::vector<uint8_t> bytes = test::BlockBytes(dib.get());
  p.width = test::DibWidth(bytes);
  p.height = static_cast<uint32_t>(test::DibHeight(bytes));
  p.pixels = bytes[14] == 1 ? BilevelPixels(bytes, p.width, p.height) : test::DibPixels(bytes);
  return p;
}

// The peer's pixels of a file in BGR order (or grey), through ImageMagick.
std::vector<uint8_t> MagickPixels(const std::string& file, bool grey, const std::string& options = "") {
  int status = 0;
  const std::string raw = test::RunCommand(
      "convert " + options + " '" + file + "' -depth 8 " + (grey ? "gray:-" : "bgr:-") + " 2>/dev/null",
      &status);
  EXPECT_EQ(status, 0) << file;
  return std::vector<uint8_t>(raw.begin(), raw.end());
}

bool HaveMagick() {
  return test::HaveProgram("convert") &&
         test::RunCommand("convert -version").find("ImageMagick") != std::string::npos;
}

void Report(const std::string& what, const std::vector<uint8_t>& ours, const std::vector<uint8_t>& peer) {
  std::printf("%s: largest channel difference %d, PSNR %.1f dB\n", what.c_str(),
              test::MaxDifference(ours, peer), test::Psnr(ours, peer));
}

// JPEG files as the reader sees them, against djpeg at each scale. The
// reader decodes with the same DCT (accurate integer) and upsampling as
// djpeg and converts YCbCr to BGR in 16-bit fixed point with libjpeg's
// rounding, so the rows are equal; 2 in a channel is allowed for SIMD paths
// that round apart (the codec layer's own comparison gives the reason).
TEST(ReaderInterop, JpegFilesMatchDjpegAtEachScale) {
  if (!test::HaveProgram("djpeg")) GTEST_SKIP() << "djpeg is not installed";
  test::TempDir dir;
  std::vector<std::pair<std::string, std::string>> files;  // name, path
  if (test::HaveCorpus()) {
    for (const char* name : test::kCorpusCameraJpegs) files.push_back({name, test::CorpusFile(name)});
    for (const char* name : {"photo_canon_hdr_NO.jpg", "xmp_no_exif.jpg"})
      files.push_back({name, test::CorpusFile(name)});
  }
  // Generated camera files: a format-3 JPEG (its maker note without "Ll0",
  // so uncorrected) and a DCF JPEG at odd sizes.
  test::CameraJpeg old = test::CameraJpeg::Format3();
  old.maker_note = "Ll1;Ld1:";
  old.stream = test::JpegOfDib(test::NaturalDib(640, 480), 2000);
  files.push_back({"generated format 3", dir.Write("old.jpg", old.Build())});
  test::CameraJpeg odd;
  odd.width = 333;
  odd.height = 211;
  odd.stream = test::JpegOfDib(test::NaturalDib(333, 211), 5000);
  files.push_back({"generated 333 x 211", dir.Write("odd.jpg", odd.Build())});
  for (const auto& [name, path] : files) {
    const std::vector<uint8_t> file = test::ReadFile(path);
    for (uint8_t scale : {8, 2, 1}) {
      const Picture ours = Read(file, scale);
      ASSERT_EQ(ours.result, XIF_OK) << name;
      int status = 0;
      const std::string bmp = dir.File("peer.bmp");
      test::RunCommand(
          "djpeg -dct int -scale " + std::to_string(scale) + "/8 -bmp -outfile " + bmp + " '" + path + "'",
          &status);
      ASSERT_EQ(status, 0) << name;
      uint32_t w = 0, h = 0;
      std::vector<uint8_t> peer = test::BmpPixels(test::ReadFile(bmp), &w, &h);
      ASSERT_EQ(ours.width, w) << name;
      // The reader keeps scale x height / 8 rows, djpeg rounds up.
      ASSERT_TRUE(ours.height == h || ours.height + 1 == h) << name;
      peer.resize(ours.pixels.size());
      EXPECT_LE(test::MaxDifference(ours.pixels, peer), 2) << name << " at " << int(scale) << "/8";
      Report(name + " at " + std::to_string(scale) + "/8", ours.pixels, peer);
    }
  }
}

// TIFF pictures of the three kinds against libtiff: RGB and MMR read by
// ImageMagick (through libtiff), exact; YCbCr 4:2:2 turned into RGBA by
// tiff2rgba first (ImageMagick 6 reads uncompressed subsampled YCbCr strips
// as if they were not subsampled). libtiff converts YCbCr with the same
// full-range equations (ReferenceBlackWhite 0 255 128 255 128 255, the
// BT.601 coefficients) in another fixed-point arithmetic and gives both
// pixels of a unit its chroma, as the reader does; their roundings differ
// by 1 at most, so 2 is allowed.
TEST(ReaderInterop, TiffKindsMatchLibtiff) {
  if (!HaveMagick() || !test::HaveProgram("tiff2rgba")) GTEST_SKIP() << "ImageMagick or tiff2rgba is missing";
  test::TempDir dir;
  const uint32_t w = 640, h = 480;
  const std::vector<uint8_t> natural = test::NaturalDib(w, h);
  struct Case {
    const char* name;
    test::CameraTiffKind kind;
    uint16_t planar;
    std::vector<uint8_t> samples;
    int allowed;
  };
  const Case cases[] = {
      {"YCbCr 4:2:2", test::CameraTiffKind::kYcc, 1, test::YccUnitsOfDib(natural), 2},
      {"RGB chunky", test::CameraTiffKind::kRgb, 1, test::RgbOfDib(natural), 0},
      {"RGB planar", test::CameraTiffKind::kRgb, 2, test::RgbOfDib(natural, true), 0},
      {"MMR", test::CameraTiffKind::kBilevel, 1,
       test::EncodeT6(w, h, [](uint32_t x, uint32_t y) { return test::DrawnPagePixel(x, y, 640, 480); }), 0},
  };
  for (const Case& c : cases) {
    test::CameraTiff tiff;
    tiff.kind = c.kind;
    tiff.width = w;
    tiff.height = h;
    tiff.planar = c.planar;
    tiff.samples = c.samples;
    tiff.strips = c.kind == test::CameraTiffKind::kBilevel ? 1 : 7;
    const std::vector<uint8_t> file = tiff.Build();
    const Picture ours = Read(file);
    ASSERT_EQ(ours.result, XIF_OK) << c.name;
    std::string peer_file = dir.Write("picture.tif", file);
    if (c.kind == test::CameraTiffKind::kYcc) {
      int status = 0;
      test::RunCommand("tiff2rgba -c none " + peer_file + " " + dir.File("rgba.tif") + " 2>/dev/null",
                       &status);
      ASSERT_EQ(status, 0);
      peer_file = dir.File("rgba.tif");
    }
    // The first page: an RGB file's thumbnail is the second.
    const std::vector<uint8_t> peer =
        MagickPixels(peer_file + "[0]", c.kind == test::CameraTiffKind::kBilevel);
    ASSERT_EQ(peer.size(), ours.pixels.size()) << c.name;
    EXPECT_LE(test::MaxDifference(ours.pixels, peer), c.allowed) << c.name;
    Report(c.name, ours.pixels, peer);
  }
}

// The first frame of an AVI cut out by hand (the bytes of the first
// "00dc" chunk, from their first 0xFF on), decoded by ImageMagick, whose
// libjpeg falls back on the standard Huffman tables that motion-JPEG
// frames leave out. Allowed as for djpeg.
TEST(ReaderInterop, AviFrameMatchesImageMagick) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  test::TempDir dir;
  Bytes frame;
  frame.U8(0x00).U8(0x00).Append(test::WithoutDht(test::JpegOfDib(test::NaturalDib(320, 240), 4000)));
  const std::vector<uint8_t> avi = test::riff::CameraAvi(test::riff::kMuLaw8k, frame).data();
  const Picture ours = Read(avi);
  ASSERT_EQ(ours.result, XIF_OK);
  // By hand: the chunk's size follows its identifier.
  const std::string text(avi.begin(), avi.end());
  const size_t at = text.find("00dc");
  ASSERT_NE(at, std::string::npos);
  const uint32_t size =
      avi[at + 4] | (avi[at + 5] << 8) | (avi[at + 6] << 16) | (uint32_t{avi[at + 7]} << 24);
  std::vector<uint8_t> cut(avi.begin() + at + 8, avi.begin() + at + 8 + size);
  cut.erase(cut.begin(), cut.begin() + 2);
  ASSERT_EQ(cut[0], 0xFF);
  const std::vector<uint8_t> peer =
      MagickPixels(dir.Write("frame.jpg", cut), false, "-define jpeg:dct-method=integer");
  ASSERT_EQ(peer.size(), ours.pixels.size());
  EXPECT_LE(test::MaxDifference(ours.pixels, peer), 2);
  Report("AVI frame", ours.pixels, peer);
}

// The thumbnails of the corpus files against exiftool's thumbnail bytes
// (one exiftool run for all of them) decoded by djpeg; a file without one
// gives 83, and exiftool finds none either. The Olympus file's IFD1 names
// its JPEG thumbnail without a Compression tag: the reader, which tells the
// kind of thumbnail by that tag alone, refuses it with 37.
TEST(ReaderInterop, ThumbnailsMatchExiftoolAndDjpeg) {
  if (!test::HaveProgram("exiftool") || !test::HaveProgram("djpeg"))
    GTEST_SKIP() << "a peer is not installed";
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  test::TempDir dir;
  const std::vector<std::string> names = {
      "Canon_40D",          "Nikon_D70",      "Olympus_C8080WZ",       "Pentax_K10D", "gps_DSCN0010",
      "photo_canon_hdr_NO", "xmp_BlueSquare", "Fujifilm_FinePix_E500", "photo_jolla"};
  std::string files;
  for (const std::string& name : names) files += " '" + test::CorpusFile(name + ".jpg") + "'";
  test::RunCommand("exiftool -q -q -b -ThumbnailImage -w '" + dir.path() + "/%f.jpg'" + files);
  for (const std::string& name : names) {
    ThumbDesc desc{};
    const ResultCode result = ReadThumbnailFileToDIB(test::CorpusFile(name + ".jpg").c_str(), &desc);
    OwnedBlock dib(desc.Dib);
    if (!test::FileExists(dir.File(name + ".jpg"))) {
      EXPECT_EQ(result, XIF_ERR_NO_THUMBNAIL) << name;
      continue;
    }
    if (name == "Olympus_C8080WZ") {
      EXPECT_EQ(result, XIF_ERR_FORMAT) << name;
      continue;
    }
    ASSERT_EQ(result, XIF_OK) << name;
    const std::vector<uint8_t> ours = test::DibPixels(test::BlockBytes(dib.get()));
    int status = 0;
    test::RunCommand("djpeg -dct int -bmp -outfile " + dir.File("t.bmp") + " " + dir.File(name + ".jpg"),
                     &status);
    ASSERT_EQ(status, 0) << name;
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> peer = test::BmpPixels(test::ReadFile(dir.File("t.bmp")), &w, &h);
    ASSERT_EQ(peer.size(), ours.size()) << name;
    EXPECT_LE(test::MaxDifference(ours, peer), 2) << name;
    Report(name + " thumbnail", ours, peer);
  }
}

}  // namespace
}  // namespace molva
