// What independent programs see in the files the whole-file operations
// write: a plain JPEG made a format-3 Exif file reads in exiftool with the
// format's tags and no warning, and djpeg decodes the same picture from
// it; the parts split from a combined file decode as the originals; the
// corpus's pictures come out of an import byte for byte, once. Skips itself
// when a peer (or the corpus) is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_ops.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/exiftool.h"
#include "support/jpeg_builder.h"
#include "support/media_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& path) { return "'" + path + "'"; }

// A decodable plain JPEG as the earliest cameras wrote it.
std::vector<uint8_t> PlainJpeg() {
  return test::JpegBuilder()
      .Soi()
      .StandardDqt()
      .Sof0(480, 640, 0x21)
      .StandardDht()
      .Sos()
      .GrayScan(480, 640, 0x21)
      .Eoi()
      .Build();
}

std::string Decoded(const std::string& file) {
  int status = -1;
  std::string pnm = test::RunCommand("djpeg -pnm " + Quote(file) + " 2>/dev/null", &status);
  EXPECT_EQ(status, 0) << file;
  return pnm;
}

TEST(FileOpsInterop, MadeFormat3FileReadsAndDecodes) {
  if (!test::HaveProgram("exiftool") || !test::HaveProgram("djpeg"))
    GTEST_SKIP() << "exiftool or djpeg missing";
  test::TempDir dir;
  const std::string plain = dir.Write("plain.jpg", PlainJpeg());
  const std::string made = dir.File("KIM00001.JPG");
  ASSERT_EQ(CreateXIFFromJPGFile(plain.c_str(), made.c_str(), 0), XIF_OK);
  // The earliest format's tag set predates the Exif IFD tags that exiftool
  // requires of every JPEG now; nothing else is amiss.
  for (const std::string& warning : test::ExiftoolWarnings(made)) {
    bool by_design = false;
    for (const char* tag :
         {"0xa000 FlashpixVersion", "0xa001 ColorSpace", "0xa002 ExifImageWidth", "0xa003 ExifImageHeight"}) {
      by_design = by_design ||
                  warning.find(std::string("Missing required JPEG ExifIFD tag ") + tag) != std::string::npos;
    }
    EXPECT_TRUE(by_design) << warning;
  }
  const test::ExiftoolValues values = test::Exiftool(made);
  EXPECT_EQ(values.at("IFD0:Make"), "KESTO");
  EXPECT_EQ(values.at("IFD0:Model"), "MOLVAW32");
  EXPECT_EQ(values.at("ExifIFD:ExifVersion"), "0110");
  EXPECT_EQ(values.at("ExifIFD:CompressedBitsPerPixel"), "4");
  const std::string picture = Decoded(plain);
  EXPECT_EQ(picture.rfind("P6\n640 480\n255\n", 0), 0u);
  EXPECT_EQ(Decoded(made), picture);
}

TEST(FileOpsInterop, SplitPartsDecodeAsTheOriginals) {
  if (!test::HaveProgram("djpeg")) GTEST_SKIP() << "djpeg missing";
  test::TempDir dir;
  test::CameraJpeg camera;
  camera.model = "QX-7";
  // The camera's Exif data over a decodable scan.
  const std::vector<uint8_t> jpeg = test::JpegBuilder()
                                        .Soi()
                                        .App1(camera.Tiff())
                                        .StandardDqt()
                                        .Sof0(480, 640, 0x21)
                                        .StandardDht()
                                        .Sos()
                                        .GrayScan(480, 640, 0x21)
                                        .Eoi()
                                        .Build();
  const std::string picture = dir.Write("KIMG0001.JPG", jpeg);
  dir.Write("KIMG0001.WAV", test::riff::CameraWave().data());
  MemBlock combined = 0, image = 0, sound = 0;
  uint32_t size = 0, image_size = 0, sound_size = 0;
  ASSERT_EQ(CreateMemFromXIF(dir.path().c_str(), "KIMG0001.JPG", "KIMG0001.WAV", &combined, &size), XIF_OK);
  ASSERT_EQ(ExtractKxWMemFromMem(combined, size, &image, &image_size, &sound, &sound_size), XIF_OK);
  const std::string part = dir.File("part.jpg");
  test::WriteFile(part, test::BlockBytes(image, image_size));
  EXPECT_EQ(Decoded(part), Decoded(picture));
  for (MemBlock b : {combined, image, sound}) platform::MemFree(b);
}

// Other makers' pictures are imported as they are, and only once.
TEST(FileOpsInterop, CorpusImportedOnceByteForByte) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  test::TempDir card, home;
  fs::create_directories(card.File("DCIM/100ABCDE"));
  std::vector<std::string> names;
  for (const char* name : test::kCorpusCameraJpegs) {
    fs::copy_file(test::CorpusFile(name), card.File(std::string("DCIM/100ABCDE/") + name));
    names.push_back(name);
  }
  const std::string root = home.File("DCIM");
  int status = -1;
  std::string out = test::RunCommand(
      std::string(MOLVA_CLI) + " import " + Quote(card.path()) + " --to " + Quote(root) + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  std::vector<std::vector<uint8_t>> imported;
  for (const auto& e : fs::directory_iterator(root + "/100KESTO"))
    imported.push_back(test::ReadFile(e.path()));
  ASSERT_EQ(imported.size(), names.size()) << out;
  for (const std::string& name : names) {
    const std::vector<uint8_t> original = test::ReadFile(test::CorpusFile(name));
    EXPECT_EQ(std::count(imported.begin(), imported.end(), original), 1) << name;
  }
  out = test::RunCommand(
      std::string(MOLVA_CLI) + " import " + Quote(card.path()) + " --to " + Quote(root) + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("0 files copied"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(root + "/101KESTO"));
}

}  // namespace
}  // namespace molva
