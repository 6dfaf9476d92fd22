// convert_interop_test.cpp - conversions of camera files made from the
// corpus photos, read by the peers: exiftool validates them (with only the
// messages the format causes), exiv2 reads their tags and djpeg decodes
// their pictures close to the picture they were made from.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/blocks.h"
#include "image/frame.h"
#include "molva.h"
#include "support/camera_files.h"
#include "support/exiftool.h"
#include "support/picture_builders.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

namespace molva {
namespace {

std::string Quote(const std::string& path) { return "'" + path + "'"; }

const char* const kPhotos[] = {"photo_canon_hdr_NO.jpg", "photo_jolla.jpg"};

// The photo fitted into the frame of the code, as a DIB.
std::vector<uint8_t> Fitted(const std::string& photo, uint32_t code) {
  ImageDesc read{};
  uint16_t type = 0;
  const ReadOptions full{8, 8, 0};
  EXPECT_EQ(ReadXIFFileToDIB(test::CorpusFile(photo).c_str(), &read, &type, &full, nullptr), XIF_OK);
  OwnedBlock dib(read.Dib), snapshot(read.Snapshot), fitted;
  EXPECT_EQ(image::FitDibToFrame(dib.get(), code, fitted.Receive()), XIF_OK);
  return fitted ? test::BlockBytes(fitted.get()) : std::vector<uint8_t>();
}

// The pixels djpeg decodes (blue, green, red, top row first); empty when
// it failed or complained.
std::vector<uint8_t> DjpegPixels(const test::TempDir& dir, const std::string& file) {
  int status = -1;
  const std::string bmp = dir.File("peer.bmp");
  const std::string errors =
      test::RunCommand("djpeg -bmp -outfile " + Quote(bmp) + " " + Quote(file) + " 2>&1", &status);
  if (status != 0 || !errors.empty()) return {};
  uint32_t width = 0, height = 0;
  return test::BmpPixels(test::ReadFile(bmp), &width, &height);
}

// exiftool's messages that format type 4 itself causes: its JPEG files
// carry the cameras' uncompressed 80 x 60 YCbCr 4:2:2 thumbnail in IFD1,
// which exiftool's rules for JPEG files expect as a JPEG stream (and
// whose strip it counts at 3 bytes a pixel). Format 5 causes none.
bool AcceptedForFormat4(const std::string& message) {
  // Each message by its start and its end ("" for the whole message).
  static const std::pair<std::string, std::string> accepted[] = {
      {"[minor] IFD1 tag 0x0", " is not allowed in JPEG"},
      {"[minor] Invalid value for IFD1 tag 0x0103 Compression", ""},
      {"[minor] Missing required JPEG IFD1 tag 0x0201 ThumbnailOffset", ""},
      {"[minor] Missing required JPEG IFD1 tag 0x0202 ThumbnailLength", ""},
      {"Undersized IFD1 StripByteCounts (9600 bytes, but expected 14400)", ""},
  };
  for (const auto& [start, end] : accepted) {
    if (end.empty()
            ? message == start
            : message.size() >= start.size() + end.size() && message.compare(0, start.size(), start) == 0 &&
                  message.compare(message.size() - end.size(), end.size(), end) == 0) {
      return true;
    }
  }
  return false;
}

std::string MessageOf(const std::string& line) {
  const size_t colon = line.find(": ");
  return colon == std::string::npos ? line : line.substr(colon + 2);
}

// Each photo as the cameras' files of format types 3 (640 x 480) and 4
// (1280 x 960, its picture encoded as the camera would have), converted:
// 3 to 4, 3 to 5 in two steps, 4 to 5 at each frame. The converted files
// identify as their type; djpeg decodes each within 30 dB of the fitted
// photo it came from (two generations of JPEG at the middle class); one
// exiftool run validates them all.
TEST(ConvertInterop, ConvertedPhotosPassThePeers) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  if (!test::HaveProgram("exiftool") || !test::HaveProgram("exiv2") || !test::HaveProgram("djpeg")) {
    GTEST_SKIP() << "exiftool, exiv2 or djpeg is missing";
  }
  test::TempDir dir;
  test::TempFolder temp;
  struct Converted {
    std::string name;
    uint16_t type;
    std::vector<uint8_t> reference;  // the fitted photo at the file's size
  };
  std::vector<Converted> files;
  const uint8_t quiet[1] = {0};
  for (const char* photo : kPhotos) {
    SCOPED_TRACE(photo);
    const std::string stem = dir.File(std::string(photo).substr(0, 10));
    // The sources, with CompressedBitsPerPixel 2/1 (the middle class).
    const std::vector<uint8_t> vga = Fitted(photo, 1), hd = Fitted(photo, 4);
    test::CameraJpeg old = test::CameraJpeg::Format3();
    old.stream = test::JpegOfDib(vga);
    old.extra = [](test::TiffBuilder& t) { t.Exif().Rational(37122, 2, 1); };
    test::CameraJpeg four = test::CameraJpeg::Format4();
    four.user_comment = true;
    four.stream = test::JpegOfDib(hd);
    test::WriteFile(stem + "-3.jpg", old.Build());
    test::WriteFile(stem + "-4.jpg", four.Build());
    uint32_t warnings = 0;
    ASSERT_EQ(
        ConvertXIFFile((stem + "-3.jpg").c_str(), (stem + "-3to4.jpg").c_str(), 4, &warnings, quiet, nullptr),
        XIF_OK);
    files.push_back({stem + "-3to4.jpg", 4, vga});
    ASSERT_EQ(ConvertXIFFileEx((stem + "-3.jpg").c_str(), (stem + "-3to5.jpg").c_str(), 5, 1, &warnings,
                               quiet, nullptr),
              XIF_OK);
    files.push_back({stem + "-3to5.jpg", 5, vga});
    for (uint32_t frame : {1u, 5u, 6u}) {
      const std::string name = stem + "-4to5-" + std::to_string(frame) + ".jpg";
      ASSERT_EQ(ConvertQX4ToQX5((stem + "-4.jpg").c_str(), name.c_str(), 5, frame, &warnings, quiet, nullptr),
                XIF_OK);
      // The frame of the reference: the 1280 x 960 picture fitted again.
      OwnedBlock source(test::MakeBlock(hd)), fitted;
      EXPECT_EQ(image::FitDibToFrame(source.get(), frame, fitted.Receive()), XIF_OK);
      files.push_back({name, 5, fitted ? test::BlockBytes(fitted.get()) : std::vector<uint8_t>()});
    }
  }
  std::vector<std::string> names;
  for (const Converted& f : files) names.push_back(f.name);
  const std::vector<std::vector<std::string>> warnings = test::ExiftoolWarningsEach(names);
  ASSERT_EQ(warnings.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const Converted& f = files[i];
    SCOPED_TRACE(f.name);
    const std::vector<uint8_t> bytes = test::ReadFile(f.name);
    OwnedBlock block(test::MakeBlock(bytes));
    uint32_t bits = 0;
    uint16_t kind = 0;
    EXPECT_EQ(CheckXIFLoadableMem(block.get(), static_cast<uint32_t>(bytes.size()), f.type, &bits, &kind),
              XIF_OK);
    for (const std::string& line : warnings[i]) {
      const std::string message = MessageOf(line);
      EXPECT_TRUE(f.type == 4 && AcceptedForFormat4(message)) << message;
    }
    int status = -1;
    const std::string tags = test::RunCommand("exiv2 -pa " + Quote(f.name) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << tags;
    EXPECT_NE(tags.find("Exif.Photo.PixelXDimension"), std::string::npos) << tags;
    EXPECT_EQ(tags.find("rror"), std::string::npos) << tags;
    const std::vector<uint8_t> pixels = DjpegPixels(dir, f.name);
    const std::vector<uint8_t> reference = test::DibPixels(f.reference);
    ASSERT_EQ(pixels.size(), reference.size());
    const double psnr = test::Psnr(pixels, reference);
    EXPECT_GT(psnr, 30.0);
    std::printf("  %s: %zu bytes, PSNR %.1f dB\n", f.name.substr(dir.path().size() + 1).c_str(), bytes.size(),
                psnr);
  }
  EXPECT_TRUE(temp.dir().List().empty());
}

}  // namespace
}  // namespace molva
