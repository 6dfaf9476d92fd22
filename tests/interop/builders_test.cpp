// The test-side fixture builders checked by independent programs: the
// streams of JpegBuilder decode with djpeg, its Annex K tables are the ones
// cjpeg writes, and exiftool reads the TIFF data of TiffBuilder as built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/jpeg_builder.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace molva {
namespace {

using test::JpegBuilder;
using test::kBig;
using test::kLittle;
using test::TiffBuilder;

// Single quotes keep the shell from splitting or expanding the path; the path itself must not
// contain one.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// The payloads of the segments with the given marker, concatenated.
std::vector<uint8_t> SegmentPayloads(const std::vector<uint8_t>& jpeg, uint8_t marker) {
  // Walks the segments from behind the 2-byte SOI. The length is big-endian and counts its own two
  // bytes but not the marker: FF DB 00 43 states 67, so 65 payload bytes start at at + 4 and the
  // next marker is at at + 69. The input must be well formed, with a marker at each step and no
  // length reaching past the end.
  std::vector<uint8_t> out;
  size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    uint8_t m = jpeg[at + 1];
    size_t length = size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
    if (m == marker)
      out.insert(out.end(), jpeg.begin() + static_cast<long>(at + 4),
                 jpeg.begin() + static_cast<long>(at + 2 + length));
    // Entropy-coded data follows the SOS header without any length, so the walk cannot go on from
    // there.
    if (m == 0xDA) break;
    at += 2 + length;
  }
  return out;
}

TEST(Builders, GrayStreamsDecode) {
  if (!test::HaveProgram("djpeg")) GTEST_SKIP() << "djpeg is not installed";
  test::TempDir dir;
  struct Case {
    uint16_t width;
    uint16_t height;
    uint8_t sampling;
  };
  // The sampling byte holds the horizontal factor in its high half and the vertical in its low.
  // 0x21 makes units of 16 x 8 pixels, so 33 x 17 needs 3 x 3 of them, with the last column and
  // row only partly used: the case that shows whether GrayScan rounds up.
  for (const Case& c : {Case{16, 16, 0x22}, Case{160, 120, 0x22}, Case{33, 17, 0x21}, Case{8, 8, 0x11}}) {
    std::vector<uint8_t> jpeg = JpegBuilder()
                                    .Soi()
                                    .StandardDqt()
                                    .Sof0(c.height, c.width, c.sampling)
                                    .StandardDht()
                                    .Sos()
                                    .GrayScan(c.height, c.width, c.sampling)
                                    .Eoi()
                                    .Build();
    std::string file = dir.Write("g.jpg", jpeg);
    int status = -1;
    // Error output is merged into the image, so a djpeg warning makes the result longer than
    // expected even when the exit status is 0. For 16 x 16 that is 13 header bytes plus 768 of
    // pixels.
    std::string pnm = test::RunCommand("djpeg -pnm " + Quote(file) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << pnm;
    std::string header = "P6\n" + std::to_string(c.width) + " " + std::to_string(c.height) + "\n255\n";
    ASSERT_EQ(pnm.compare(0, header.size(), header), 0) << pnm.substr(0, 40);
    ASSERT_EQ(pnm.size(), header.size() + 3u * c.width * c.height) << "djpeg warned or cut the image";
    // 128 is the mid-level that a block with all coefficients zero decodes to, and neutral colour
    // components keep red, green and blue equal to it.
    for (size_t i = header.size(); i < pnm.size(); ++i) ASSERT_EQ(static_cast<uint8_t>(pnm[i]), 128) << i;
  }
}

// cjpeg at quality 50 writes the Annex K tables unscaled.
TEST(Builders, StandardTablesAreTheOnesCjpegWrites) {
  if (!test::HaveProgram("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
  test::TempDir dir;
  std::vector<uint8_t> ppm = {'P', '6', '\n', '8', ' ', '8', '\n', '2', '5', '5', '\n'};
  // The colour is arbitrary: with fixed quality and no optimizing, the tables do not depend on the
  // pixels.
  ppm.resize(ppm.size() + 8 * 8 * 3, 100);
  std::string source = dir.Write("s.ppm", ppm);
  int status = -1;
  test::RunCommand("cjpeg -quality 50 -baseline " + Quote(source) + " > " + Quote(dir.File("c.jpg")),
                   &status);
  ASSERT_EQ(status, 0);
  std::vector<uint8_t> theirs = test::ReadFile(dir.File("c.jpg"));
  std::vector<uint8_t> ours = test::MinimalJpeg();
  // Payloads are compared joined together, so it makes no difference whether the tables share one
  // segment or have one each, but their order and identifiers must agree.
  EXPECT_EQ(SegmentPayloads(ours, 0xDB), SegmentPayloads(theirs, 0xDB));
  EXPECT_EQ(SegmentPayloads(ours, 0xC4), SegmentPayloads(theirs, 0xC4));
}

TEST(Builders, ExiftoolReadsTiffBuilderData) {
  if (!test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  test::TempDir dir;
  for (ByteOrder order : {kLittle, kBig}) {
    TiffBuilder b(order);
    b.Ifd0().Ascii(271, "Maker").Short(274, 6).Rational(282, 72, 1);
    b.Exif().Rational(33434, 1, 60).Shorts(34855, {400}).Ascii(36867, "2024:01:02 03:04:05");
    b.Interop().Ascii(1, "R98");
    b.Gps().Ascii(1, "N").Rationals(2, {{35, 1}, {30, 1}, {0, 1}});
    b.Ifd1().Short(259, 6).JpegThumbnail(test::MinimalJpeg(160, 120));
    // SOI, the APP1, then a whole stream without its own SOI.
    std::string file = dir.File("b.jpg");
    std::vector<uint8_t> jpeg = JpegBuilder().Soi().App1(b.Build()).Build();
    std::vector<uint8_t> body = test::MinimalJpeg();
    // Skips the two SOI bytes, because the stream already begins with one in front of the APP1.
    jpeg.insert(jpeg.end(), body.begin() + 2, body.end());
    test::WriteFile(file, jpeg);
    // With -n exiftool prints plain numbers: 1/60 appears as 0.01666666667, and 35 degrees 30
    // minutes as 35 + 30/60 = 35.5. -G1 names the directory of each tag, which proves that it was
    // found in the right IFD.
    std::string out = test::RunCommand("exiftool -q -a -args -n -G1 " + Quote(file) + " 2>&1");
    for (const char* expected : {"-File:ExifByteOrder=", "-IFD0:Make=Maker", "-IFD0:Orientation=6",
                                 "-IFD0:XResolution=72", "-ExifIFD:ExposureTime=0.01666666667",
                                 "-ExifIFD:ISO=400", "-ExifIFD:DateTimeOriginal=2024:01:02 03:04:05",
                                 "-InteropIFD:InteropIndex=R98", "-GPS:GPSLatitudeRef=N",
                                 "-GPS:GPSLatitude=35.5", "-IFD1:Compression=6", "-IFD1:ThumbnailLength="}) {
      EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    }
    // exiftool reports damaged structures as a Warning tag in the same output, so its absence
    // covers offsets and counts that the expected values alone would not.
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    EXPECT_NE(out.find(order == kLittle ? "ExifByteOrder=II" : "ExifByteOrder=MM"), std::string::npos);
  }
}

}  // namespace
}  // namespace molva
