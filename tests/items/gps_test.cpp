// Tests of the GPS exports: the GPS IFD of JPEG, TIFF and QuickTime files
// copied field by field into GpsDesc, and the answers without one.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "items/item_test_util.h"
#include "molva.h"
#include "support/jpeg_builder.h"
#include "support/media_builders.h"

namespace molva {
namespace {

using test::Bytes;
using test::CallerImage;
using test::CameraJpeg;
using test::CameraTiff;

// The GPS entries of the fixtures: every kind of field once.
void AddGps(test::TiffBuilder& t) {
  // ExpectFixtureValues repeats these values by hand, so a change here needs the same change
  // there. The fractions 3001/100 and 12/10 are left unreduced on purpose of the check: a copy
  // that reduced or divided them would show.
  t.Gps()
      .Entry(0, test::kTypeByte, 4, {2, 2, 0, 0})
      .Ascii(1, "N")
      .Rationals(2, {{35, 1}, {40, 1}, {0, 1}})
      .Ascii(3, "E")
      .Rationals(4, {{139, 1}, {45, 1}, {3001, 100}})
      .Byte(5, 1)
      .Rational(6, 12, 10)
      .Ascii(8, "04")
      .Ascii(18, "WGS-84")
      .Undefined(27, std::vector<uint8_t>{'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'G', 'P', 'S'})
      .Ascii(29, "2004:03:07")
      .Short(30, 1);
}

// Takes one set of expected numbers for both byte orders, because the descriptor holds host-order
// integers whatever the order of the file. The checks are EXPECTs, so one wrong field does not
// hide the others.
void ExpectFixtureValues(const GpsDesc& gps) {
  // Compared as four raw bytes, since a string comparison would stop at the first zero and miss
  // the last byte.
  EXPECT_EQ(0, std::memcmp(gps.GPSVersionID, "\x02\x02\x00\x00", 4));
  EXPECT_EQ(0, std::memcmp(gps.GPSLatitudeRef, "N\0", 2));
  // Three numerator and denominator pairs for 35 degrees, 40 minutes, 0 seconds: six 32-bit values
  // compared in one go, which also fixes their order in memory.
  const uint32_t latitude[3][2] = {{35, 1}, {40, 1}, {0, 1}};
  EXPECT_EQ(0, std::memcmp(gps.GPSLatitude, latitude, sizeof latitude));
  EXPECT_EQ(0, std::memcmp(gps.GPSLongitudeRef, "E\0", 2));
  // The seconds are 30.01, kept as the pair 3001 and 100.
  EXPECT_EQ(gps.GPSLongitude[2][0], 3001u);
  EXPECT_EQ(gps.GPSLongitude[2][1], 100u);
  EXPECT_EQ(gps.GPSAltitudeRef, 1);
  EXPECT_EQ(gps.GPSAltitude[0], 12u);
  EXPECT_EQ(gps.GPSAltitude[1], 10u);
  EXPECT_STREQ(reinterpret_cast<const char*>(gps.GPSSatellites), "04");
  EXPECT_STREQ(reinterpret_cast<const char*>(gps.GPSMapDatum), "WGS-84");
  // Eleven bytes: the eight-byte character code and "GPS". The zeros inside the code would end a
  // string comparison before the text.
  EXPECT_EQ(0, std::memcmp(gps.GPSProcessingMethod, "ASCII\0\0\0GPS", 11));
  EXPECT_STREQ(reinterpret_cast<const char*>(gps.GPSDateStamp), "2004:03:07");
  EXPECT_EQ(gps.GPSDifferential, 1);
  // Fields whose tags the file lacks are zero.
  EXPECT_EQ(gps.GPSTimeStamp[0][0], 0u);
  // A missing rational reads as 0/0, so a caller has to look at the denominator before dividing.
  EXPECT_EQ(gps.GPSDestDistance[1], 0u);
}

std::vector<uint8_t> JpegWithGps(ByteOrder order) {
  CameraJpeg jpeg;
  jpeg.order = order;
  jpeg.extra = AddGps;
  return jpeg.Build();
}

// The KEST content of a movie: an Exif APP1 holding the GPS IFD.
Bytes GpsKest() {
  test::TiffBuilder t;
  t.Ifd0().Ascii(271, "KESTO");
  AddGps(t);
  return test::AsBytes(test::JpegBuilder().App1(t.Build()).Build());
}

using Gps = test::NoLeakTest;

TEST_F(Gps, ReadsTheGpsIfdOfEachKindOfFile) {
  CameraTiff tiff;
  tiff.extra = AddGps;
  // One movie serves two rows, once cut down to its skeleton and once whole, so both forms must
  // lead to the same GPS IFD.
  const Bytes movie = test::qt::CameraMovie(GpsKest());
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Row> rows = {
      {"big-endian JPEG", JpegWithGps(ByteOrder::kBig)},
      {"little-endian JPEG", JpegWithGps(ByteOrder::kLittle)},
      {"TIFF", tiff.Build()},
      {"QuickTime skeleton", test::qt::Skeleton(movie)},
      {"whole QuickTime movie", movie},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CallerImage image(row.bytes);
    GpsDesc gps;
    // The non-zero fill makes the zero checks in ExpectFixtureValues count: a field that the call
    // left untouched would read 0x5A bytes.
    std::memset(&gps, 0x5A, sizeof gps);
    ASSERT_EQ(GetXIFGpsMem(image.block(), image.size(), &gps), XIF_OK);
    ExpectFixtureValues(gps);
  }
}

TEST_F(Gps, AnswersWithoutAGpsIfd) {
  CameraJpeg no_exif;
  no_exif.exif = false;
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    ResultCode result;
  };
  // The codes tell the cases apart: Exif without a GPS IFD is a missing item, a JPEG without Exif
  // has its own code, and a movie without KEST gives a warning code. A combined file is refused
  // even though its JPEG part holds GPS entries.
  const std::vector<Row> rows = {
      {"JPEG without GPS", CameraJpeg().Build(), XIF_ERR_NO_ITEM},
      {"JPEG without Exif", no_exif.Build(), XIF_ERR_NO_EXIF},
      {"combined file",
       test::combined::File(test::AsBytes(JpegWithGps(ByteOrder::kBig)), test::riff::CameraWave()),
       XIF_ERR_FORMAT},
      {"WAVE", test::riff::CameraWave(), XIF_ERR_FORMAT},
      {"movie without KEST",
       test::qt::Skeleton(
           test::Join({test::qt::Ftyp(), test::qt::Mdat(8),
                       test::qt::Moov(test::Join({test::qt::Mvhd(), test::qt::Trak(), test::qt::Trak()}))})),
       XIF_WARN_QUICKTIME},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CallerImage image(row.bytes);
    GpsDesc gps;
    std::memset(&gps, 0x5A, sizeof gps);
    // An EXPECT, not an ASSERT, because the descriptor must be cleared whatever code comes back,
    // and the comparison below still has to run.
    EXPECT_EQ(GetXIFGpsMem(image.block(), image.size(), &gps), row.result);
    const GpsDesc zero{};
    EXPECT_EQ(0, std::memcmp(&gps, &zero, sizeof gps));  // 344 zero bytes
  }
  CallerImage image(JpegWithGps(ByteOrder::kBig));
  // One byte more than the block was made from: a stated size beyond the block is refused as a bad
  // parameter.
  uint32_t too_large = image.stated() + 1;
  GpsDesc gps;
  EXPECT_EQ(GetXIFGpsMem(image.block(), &too_large, &gps), XIF_ERR_PARAM);
  EXPECT_EQ(GetXIFGpsMem(image.block(), image.size(), nullptr), XIF_ERR_PARAM);
}

TEST_F(Gps, FileFormReadsAMovieAsItsSkeleton) {
  test::TempDir dir;
  const std::string movie = dir.Write("KMOV0001.MOV", test::qt::CameraMovie(GpsKest()));
  const std::string jpeg = dir.Write("KIMG0001.JPG", JpegWithGps(ByteOrder::kLittle));
  for (const std::string& file : {movie, jpeg}) {
    // Not filled beforehand, so the zero checks in ExpectFixtureValues rest on the call itself
    // clearing the fields whose tags are absent.
    GpsDesc gps;
    ASSERT_EQ(GetXIFGpsFile(file.c_str(), &gps), XIF_OK) << file;
    ExpectFixtureValues(gps);
  }
  GpsDesc gps;
  EXPECT_EQ(GetXIFGpsFile(dir.File("none.jpg").c_str(), &gps), XIF_ERR_OPEN);
}

}  // namespace
}  // namespace molva
