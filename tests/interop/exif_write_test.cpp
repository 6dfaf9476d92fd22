// What independent programs see in the files the writer rebuilds: the
// camera files of the corpus are parsed, their Exif APP1 serialised again
// and spliced back, and exiftool must read every value the library keeps
// exactly as it read it in the original (same tags, same IFDs), the
// segments ReplaceJpegHead carries over must still be there, and djpeg must
// decode the same picture. Skips itself when a peer is not installed.
#include <gtest/gtest.h>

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

using test::Exiftool;
using test::ExiftoolValues;
using test::KeptTags;
using test::AsKept;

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

const char* const kCameraFiles[] = {"Canon_40D.jpg",     "Fujifilm_FinePix_E500.jpg", "Pentax_K10D.jpg",
                                    "Nikon_D70.jpg",     "Olympus_C8080WZ.jpg",       "gps_DSCN0010.jpg",
                                    "xmp_BlueSquare.jpg"};

TEST(ExifWrite, ExiftoolReadsTheSameValues) {
  if (!test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  test::TempDir dir;
  for (const char* name : kCameraFiles) {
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

TEST(ExifWrite, DjpegDecodesTheSamePicture) {
  if (!test::HaveProgram("djpeg")) GTEST_SKIP() << "djpeg is not installed";
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  test::TempDir dir;
  for (const char* name : kCameraFiles) {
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
