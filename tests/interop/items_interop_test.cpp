// What exiftool sees after the item setters: on copies of the corpus's
// camera files and of fixture camera files, exiftool reads the new value,
// every other value it read before unchanged (apart from what the library
// drops by design: the tags of the Exif IFDs it does not keep, and the
// values of other makers' maker notes that count their offsets from the
// file's TIFF header, since the maker note moves with the rebuilt APP1),
// and "exiftool -validate" reports nothing new. The getters read what
// exiftool reads. Skips itself when exiftool or the corpus is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "items/item_test_util.h"
#include "molva.h"
#include "support/camera_files.h"
#include "support/exiftool.h"
#include "support/plain_rewrite.h"
#include "support/test_support.h"

namespace molva {
namespace {

using Values = test::ExiftoolValues;

// Groups whose values are not the library's to keep: the file system, the
// values exiftool computes, and the maker-note groups of a maker whose
// values lie at offsets from the TIFF header (they move with the APP1).
bool NotCompared(const std::string& tag, const std::string& file) {
  for (const char* group : {"File:", "System:", "Composite:", "ExifTool:"}) {
    if (tag.rfind(group, 0) == 0) return true;
  }
  if (file == "gps_DSCN0010.jpg" && tag.rfind("Nikon:", 0) == 0) return true;
  const size_t colon = tag.find(':');
  const std::string group = tag.substr(0, colon);
  const bool exif_group =
      group == "IFD0" || group == "ExifIFD" || group == "GPS" || group == "InteropIFD" || group == "IFD1";
  // Tags of the Exif IFDs the library does not keep are dropped by design
  // (with the PrintIM data that IFD0 points to).
  return (exif_group && test::KeptTags().count(tag) == 0) || group == "PrintIM";
}

// Compares what exiftool reads before and after an edit; `changed` are the
// tags the edit sets, with their new values.
void ExpectOnlyTheseChanges(const std::string& name, const std::string& before_file,
                            const std::string& after_file, const Values& changed) {
  const Values before = test::Exiftool(before_file);
  const Values after = test::Exiftool(after_file);
  for (const auto& [tag, value] : changed) {
    auto it = after.find(tag);
    ASSERT_NE(it, after.end()) << tag << " is missing after the edit";
    EXPECT_EQ(it->second, value) << tag;
  }
  for (const auto& [tag, value] : before) {
    if (changed.count(tag) != 0 || NotCompared(tag, name)) continue;
    auto it = after.find(tag);
    if (it == after.end()) {
      ADD_FAILURE() << tag << " is gone";
      continue;
    }
    EXPECT_EQ(it->second, test::AsKept(tag, value)) << tag;
  }
  test::ExpectNoNewWarnings(before_file, after_file);
}

class ItemsInterop : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  }
};

TEST_F(ItemsInterop, RotationOfTheCorpusFiles) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  test::TempDir dir;
  for (const char* name : test::kCorpusCameraJpegs) {
    SCOPED_TRACE(name);
    const std::string original = test::CorpusFile(name);
    const std::string copy = dir.Write(name, test::ReadFile(original));
    uint16_t orientation = 0;
    const ResultCode read = GetXIFRotationFile(copy.c_str(), &orientation);
    const Values before = test::Exiftool(original);
    if (before.count("IFD0:Orientation") != 0) {
      ASSERT_EQ(read, XIF_OK);
      EXPECT_EQ(std::to_string(orientation), before.at("IFD0:Orientation"));
    } else {
      EXPECT_EQ(read, XIF_ERR_NO_ITEM);
    }
    ASSERT_EQ(PutXIFRotationFile(copy.c_str(), 6), XIF_OK);
    ExpectOnlyTheseChanges(name, original, copy, {{"IFD0:Orientation", "6"}});
  }
}

TEST_F(ItemsInterop, ClipImageInTheCorpusFiles) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  test::TempDir dir;
  const std::vector<uint8_t> clip = test::Text("a clip image that other readers pass over");
  for (const char* name : test::kCorpusCameraJpegs) {
    SCOPED_TRACE(name);
    const std::string original = test::CorpusFile(name);
    const std::string copy = dir.Write(name, test::ReadFile(original));
    uint32_t length = static_cast<uint32_t>(clip.size());
    ASSERT_EQ(PutXIFClipImageFile(copy.c_str(), &length, clip.data()), XIF_OK);
    EXPECT_NE(test::FindBytes(test::ReadFile(copy), clip), std::string::npos);
    ExpectOnlyTheseChanges(name, original, copy, {});
  }
}

TEST_F(ItemsInterop, SettersThatRefuseLeaveTheFileAlone) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  test::TempDir dir;
  for (const char* name : test::kCorpusCameraJpegs) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = test::ReadFile(test::CorpusFile(name));
    const std::string copy = dir.Write(name, bytes);
    EXPECT_EQ(PutXIFRelFile(copy.c_str(), "KSOU0042.WAV"), XIF_ERR_FORMAT);  // not of format type 4
    EXPECT_EQ(test::ReadFile(copy), bytes);
  }
}

TEST_F(ItemsInterop, GpsReadsWhatExiftoolReads) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  const std::string file = test::CorpusFile("gps_DSCN0010.jpg");
  GpsDesc gps{};
  ASSERT_EQ(GetXIFGpsFile(file.c_str(), &gps), XIF_OK);
  const Values values = test::Exiftool(file);
  auto degrees = [](const uint32_t(&dms)[3][2]) {
    return static_cast<double>(dms[0][0]) / dms[0][1] + static_cast<double>(dms[1][0]) / dms[1][1] / 60 +
           static_cast<double>(dms[2][0]) / dms[2][1] / 3600;
  };
  EXPECT_NEAR(degrees(gps.GPSLatitude), std::atof(values.at("GPS:GPSLatitude").c_str()), 1e-6);
  EXPECT_NEAR(degrees(gps.GPSLongitude), std::atof(values.at("GPS:GPSLongitude").c_str()), 1e-6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gps.GPSLatitudeRef)), values.at("GPS:GPSLatitudeRef"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gps.GPSDateStamp)), values.at("GPS:GPSDateStamp"));
}

// The cameras' own files: the format-4 setters, and the maker note that the
// clip setter rebuilds (exiftool reads the maker note as unknown bytes, so
// only the structure around it is checked).
TEST_F(ItemsInterop, SettersOnCameraFiles) {
  test::TempDir dir;
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    ResultCode (*edit)(const std::string& file);
    Values changed;
  };
  const std::vector<Row> rows = {
      {"format-4 JPEG, related file",
       test::CameraJpeg::Format4().Build(),
       [](const std::string& f) { return PutXIFRelFile(f.c_str(), "KSOU0042.WAV"); },
       {{"ExifIFD:RelatedSoundFile", "KSOU0042.WAV"}}},
      {"format-4 TIFF, related file",
       test::CameraTiff().Build(),
       [](const std::string& f) { return PutXIFRelFile(f.c_str(), "KSOU0042.WAV"); },
       {{"ExifIFD:RelatedSoundFile", "KSOU0042.WAV"}}},
      {"format-4 TIFF, orientation",
       test::CameraTiff().Build(),
       [](const std::string& f) { return PutXIFRotationFile(f.c_str(), 8); },
       {{"IFD0:Orientation", "8"}}},
      {"camera JPEG, clip image",
       test::CameraJpegWithNote(test::CameraJpeg(), test::KestoNote()),
       [](const std::string& f) {
         uint32_t length = 5;
         return PutXIFClipImageFile(f.c_str(), &length, reinterpret_cast<const uint8_t*>("CLIP!"));
       },
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string before = dir.Write("before.bin", row.bytes);
    const std::string after = dir.Write("after.bin", row.bytes);
    ASSERT_EQ(row.edit(after), XIF_OK);
    ExpectOnlyTheseChanges(row.name, before, after, row.changed);
  }
}

}  // namespace
}  // namespace molva
