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

#include "support/parse_support.h"
#include "support/test_support.h"
#include "write/exif_writer.h"
#include "write/splice.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using Values = std::map<std::string, std::string>;

std::string Quote(const std::string& path) { return "'" + path + "'"; }

// exiftool -args -n -G1: "-Group:Tag=value" lines; the first of duplicates.
Values Exiftool(const std::string& file) {
  const std::string out = test::RunCommand("exiftool -q -q -args -n -G1 -a " + Quote(file) + " 2>/dev/null");
  Values values;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    const size_t eq = line.find('=');
    if (line.size() > 1 && line[0] == '-' && eq != std::string::npos)
      values.emplace(line.substr(1, eq - 1), line.substr(eq + 1));
  }
  return values;
}

// The tags the library keeps and writes, by exiftool's group and name.
const std::set<std::string>& KeptTags() {
  static const std::set<std::string> tags = {
      "IFD0:ImageWidth",
      "IFD0:ImageHeight",
      "IFD0:BitsPerSample",
      "IFD0:Compression",
      "IFD0:PhotometricInterpretation",
      "IFD0:ImageDescription",
      "IFD0:Make",
      "IFD0:Model",
      "IFD0:Orientation",
      "IFD0:SamplesPerPixel",
      "IFD0:RowsPerStrip",
      "IFD0:XResolution",
      "IFD0:YResolution",
      "IFD0:PlanarConfiguration",
      "IFD0:ResolutionUnit",
      "IFD0:Software",
      "IFD0:ModifyDate",
      "IFD0:WhitePoint",
      "IFD0:PrimaryChromaticities",
      "IFD0:YCbCrCoefficients",
      "IFD0:YCbCrSubSampling",
      "IFD0:YCbCrPositioning",
      "IFD0:ReferenceBlackWhite",
      "IFD0:Copyright",
      "ExifIFD:ExposureTime",
      "ExifIFD:FNumber",
      "ExifIFD:ExposureProgram",
      "ExifIFD:ISO",
      "ExifIFD:ExifVersion",
      "ExifIFD:DateTimeOriginal",
      "ExifIFD:CreateDate",
      "ExifIFD:ComponentsConfiguration",
      "ExifIFD:CompressedBitsPerPixel",
      "ExifIFD:ShutterSpeedValue",
      "ExifIFD:ApertureValue",
      "ExifIFD:BrightnessValue",
      "ExifIFD:ExposureCompensation",
      "ExifIFD:MaxApertureValue",
      "ExifIFD:SubjectDistance",
      "ExifIFD:MeteringMode",
      "ExifIFD:LightSource",
      "ExifIFD:Flash",
      "ExifIFD:FocalLength",
      "ExifIFD:UserComment",
      "ExifIFD:FlashpixVersion",
      "ExifIFD:ColorSpace",
      "ExifIFD:ExifImageWidth",
      "ExifIFD:ExifImageHeight",
      "ExifIFD:RelatedSoundFile",
      "ExifIFD:ExposureIndex",
      "ExifIFD:SensingMethod",
      "ExifIFD:FileSource",
      "ExifIFD:SceneType",
      "ExifIFD:ExposureMode",
      "ExifIFD:WhiteBalance",
      "ExifIFD:SceneCaptureType",
      "ExifIFD:Sharpness",
      "GPS:GPSVersionID",
      "GPS:GPSLatitudeRef",
      "GPS:GPSLatitude",
      "GPS:GPSLongitudeRef",
      "GPS:GPSLongitude",
      "GPS:GPSAltitudeRef",
      "GPS:GPSAltitude",
      "GPS:GPSTimeStamp",
      "GPS:GPSSatellites",
      "GPS:GPSStatus",
      "GPS:GPSMeasureMode",
      "GPS:GPSDOP",
      "GPS:GPSSpeedRef",
      "GPS:GPSSpeed",
      "GPS:GPSTrackRef",
      "GPS:GPSTrack",
      "GPS:GPSImgDirectionRef",
      "GPS:GPSImgDirection",
      "GPS:GPSMapDatum",
      "GPS:GPSDestLatitudeRef",
      "GPS:GPSDestLatitude",
      "GPS:GPSDestLongitudeRef",
      "GPS:GPSDestLongitude",
      "GPS:GPSDestBearingRef",
      "GPS:GPSDestBearing",
      "GPS:GPSDestDistanceRef",
      "GPS:GPSDestDistance",
      "GPS:GPSDateStamp",
      "GPS:GPSDifferential",
      "InteropIFD:InteropIndex",
      "InteropIFD:InteropVersion",
      "IFD1:Compression",
      "IFD1:XResolution",
      "IFD1:YResolution",
      "IFD1:ResolutionUnit",
      "IFD1:ThumbnailLength",
  };
  return tags;
}

// The record keeps 15 characters of Model.
std::string AsKept(const std::string& tag, const std::string& value) {
  return tag == "IFD0:Model" ? value.substr(0, 15) : value;
}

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
    const Values before = Exiftool(original);
    const Values after = Exiftool(rebuilt);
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
