// What independent programs see in the files the writer rebuilds: the
// camera files of the corpus are parsed, their Exif APP1 serialised again
// and spliced back, and exiftool must read every value the library keeps
// exactly as it read it in the original (same tags, same IFDs), the
// segments ReplaceJpegHead carries over must still be there, and djpeg must
// decode the same picture. Skips itself when a peer is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/exiftool.h"
#include "support/parse_support.h"
#include "support/test_support.h"
#include "write/exif_writer.h"
#include "write/splice.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using test::AsKept;
using test::Exiftool;
using test::ExiftoolValues;
using test::KeptTags;

std::string Quote(const std::string& path) { return "'" + path + "'"; }

// Parses the file, serialises its Exif data and splices it back.
std::vector<uint8_t> Rebuild(const std::vector<uint8_t>& image) {
  test::ScannedJpeg parse(image);
  EXPECT_EQ(parse.result(), XIF_OK);
  TiffRecord& r = parse.tiff();
  MemBlock app1 = 0, out = 0;
  uint32_t app1_size = 0, out_size = 0;
  EXPECT_EQ(BuildExifBlock(&app1, &app1_size, kExifApp1Mode, parse.scan().Tiff, r, r.ThumbnailBlock,
                           r.ThumbnailSize),
            XIF_OK);
  test::BlockFree app1_free(app1);
  test::BlockFree old_image(test::MakeBlock(image));
  EXPECT_EQ(ReplaceJpegHead(old_image.get(), static_cast<uint32_t>(image.size()), app1, app1_size, 0, &out,
                            &out_size),
            XIF_OK);
  test::BlockFree out_free(out);
  return test::BlockBytes(out, out_size);
}

TEST(ExifWrite, ExiftoolReadsTheSameValues) {
  if (!test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  test::TempDir dir;
  for (const char* name : test::kCorpusCameraJpegs) {
    SCOPED_TRACE(name);
    const std::string original = test::CorpusFile(name);
    const std::string rebuilt = dir.Write(name, Rebuild(test::ReadFile(original)));
    const ExiftoolValues before = Exiftool(original);
    const ExiftoolValues after = Exiftool(rebuilt);
    int compared = 0;
    for (const auto& [tag, value] : before) {
      if (KeptTags().count(tag) == 0) continue;
      auto it = after.find(tag);
      if (it == after.end()) {
        ADD_FAILURE() << tag << " is gone";
        continue;
      }
      EXPECT_EQ(it->second, AsKept(tag, value)) << tag;
      ++compared;
    }
    EXPECT_GT(compared, 10);
    // Nothing that the original did not have, in the IFDs the writer writes.
    for (const auto& [tag, value] : after) {
      if (KeptTags().count(tag) != 0) {
        EXPECT_EQ(before.count(tag), 1u) << tag << " appeared";
      }
    }
    // The carried-over segments: XMP, ICC profiles, Photoshop data, JFIF.
    for (const char* other :
         {"XMP-x:XMPToolkit", "ICC-header:ProfileVersion", "Photoshop:XResolution", "JFIF:JFIFVersion"}) {
      if (before.count(other) != 0) {
        EXPECT_EQ(after.count(other), 1u) << other << " is gone";
      }
    }
  }
}

// exiftool's validation finds nothing in a rebuilt file that it did not
// find in the original. One known exception: a maker note of another maker
// whose inner offsets count from the TIFF header moves with the rebuilt
// APP1 and no longer points at its own values (the tool's loss report
// names it before an edit).
TEST(ExifWrite, ValidationFindsNothingNew) {
  if (!test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  test::TempDir dir;
  for (const char* name : test::kCorpusCameraJpegs) {
    SCOPED_TRACE(name);
    const std::string original = test::CorpusFile(name);
    const std::string rebuilt = dir.Write(name, Rebuild(test::ReadFile(original)));
    const std::vector<std::string> before = test::ExiftoolWarnings(original);
    for (const std::string& warning : test::ExiftoolWarnings(rebuilt)) {
      if (std::string(name) == "gps_DSCN0010.jpg" && warning.find("NikonScanIFD") != std::string::npos)
        continue;
      EXPECT_NE(std::find(before.begin(), before.end(), warning), before.end()) << "new: " << warning;
    }
  }
}

// exiv2 reads every value of the standard IFDs that the rebuilt file still
// holds exactly as it read it in the original; only offsets, which the
// writer computes anew, and the 15 characters kept of Model differ.
TEST(ExifWrite, Exiv2ReadsTheSameValues) {
  if (!test::HaveProgram("exiv2")) GTEST_SKIP() << "exiv2 is not installed";
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  const std::set<std::string> offsets = {
      "Exif.Image.ExifTag", "Exif.Image.GPSTag", "Exif.Photo.InteroperabilityTag",
      "Exif.Thumbnail.JPEGInterchangeFormat", "Exif.Image.JPEGInterchangeFormat"};
  const char* const groups[] = {"Exif.Image.", "Exif.Photo.", "Exif.GPSInfo.", "Exif.Iop.",
                                "Exif.Thumbnail."};
  test::TempDir dir;
  for (const char* name : test::kCorpusCameraJpegs) {
    SCOPED_TRACE(name);
    const std::string original = test::CorpusFile(name);
    const std::string rebuilt = dir.Write(name, Rebuild(test::ReadFile(original)));
    const auto before = test::Exiv2Values(original);
    const auto after = test::Exiv2Values(rebuilt);
    int compared = 0;
    for (const auto& [key, value] : after) {
      bool standard = false;
      for (const char* group : groups) standard = standard || key.rfind(group, 0) == 0;
      if (!standard || offsets.count(key) != 0 || key == "Exif.Photo.MakerNote") continue;
      auto it = before.find(key);
      ASSERT_NE(it, before.end()) << key << " appeared";
      std::string expected = key == "Exif.Image.Model" ? it->second.substr(0, 15) : it->second;
      while (!expected.empty() && expected.back() == ' ') expected.pop_back();
      std::string got = value;
      while (!got.empty() && got.back() == ' ') got.pop_back();
      EXPECT_EQ(got, expected) << key;
      ++compared;
    }
    EXPECT_GT(compared, 10);
  }
}

TEST(ExifWrite, DjpegDecodesTheSamePicture) {
  if (!test::HaveProgram("djpeg")) GTEST_SKIP() << "djpeg is not installed";
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  test::TempDir dir;
  for (const char* name : test::kCorpusCameraJpegs) {
    SCOPED_TRACE(name);
    const std::string original = test::CorpusFile(name);
    const std::string rebuilt = dir.Write(name, Rebuild(test::ReadFile(original)));
    int status_before = -1, status_after = -1;
    const std::string before = test::RunCommand("djpeg -pnm " + Quote(original) + " | cksum", &status_before);
    const std::string after = test::RunCommand("djpeg -pnm " + Quote(rebuilt) + " | cksum", &status_after);
    EXPECT_EQ(status_after, status_before);
    EXPECT_EQ(after, before);
  }
}

}  // namespace
}  // namespace molva
