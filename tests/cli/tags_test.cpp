// Tests of "molva tags": the values of every IFD, the segment facts, text
// and JSON output, exit status.
#include <gtest/gtest.h>

#include <string>

#include "support/jpeg_builder.h"
#include "support/kmeta_builder.h"
#include "support/kmeta_files.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace molva {
namespace {

using test::kBig;
using test::kLittle;
using test::TiffBuilder;

// Gives every test here one string to search: 2>&1 folds the error stream into the returned text,
// so failure lines are found the same way as normal output. args goes into the command unquoted,
// so a path with a space in it would split into two arguments.
std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

// Input shared by the text and the JSON test, so changing a value here means changing the expected
// strings in both.
std::vector<uint8_t> TagsFixture() {
  TiffBuilder b(kLittle);
  b.Ifd0().Short(274, 6).Ascii(271, "Maker\x01").Short(274, 8).Short(274, 3);
  b.Exif().Rational(33434, 1, 60).SRational(37377, -5, 3).Shorts(34855, {100, 200, 400});
  // The note bytes include 0x00 and 0x0A, which must print as two digits each. The denominator
  // 4000000000 is above the signed 32-bit maximum, so reading it as signed would turn the expected
  // 2.5e-10 negative.
  b.Undefined(37500, {0x00, 0x0A, 0xFF, 0x10, 0xC3}).Rational(37386, 1, 4000000000u);
  b.Gps().Rationals(2, {{35, 1}, {40, 1}, {0, 1}}).Ascii(1, "N");
  b.Ifd1().Short(259, 6).JpegThumbnail(test::MinimalJpeg(160, 120));
  // The index is a TIFF structure of its own, big-endian inside a file whose Exif data is
  // little-endian, so its byte order has to come from its own header. Tag 45057 supplies the
  // expected number_of_images: 2.
  std::vector<uint8_t> mp_index =
      TiffBuilder(kBig).Ifd0().Undefined(45056, {'0', '1', '0', '0'}).Long(45057, 2).Build();
  // Sof0 takes the height before the width: 32, 48 is what makes the output say "width: 48".
  return test::JpegBuilder()
      .Soi()
      .App1(b.Build())
      .Mpf(mp_index)
      .StandardDqt()
      .Sof0(32, 48)
      .StandardDht()
      .Sos()
      .GrayScan(32, 48)
      .Eoi()
      .Build();
}

// Each expected piece is searched for on its own, so the test pins the wording of the lines but
// not their order.
TEST(CliTags, ShowsIfdsAndSegments) {
  test::TempDir dir;
  std::string file = dir.Write("a.jpg", TagsFixture());
  int status = -1;
  std::string out = Molva("tags " + file, &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* expected : {
           ": 0 XIF_OK",
           "SosSeen: 1",
           "ExifApp1Parity: 1",
           "ScanPosition: ",
           "MpfSeen: 1",
           "number_of_images: 2",
           "width: 48",
           "0x0112 Orientation: 3",        // the last of three
           "0x010f Make: \"Maker\\x01\"",  // escaped
           "0x829a ExposureTime: 1/60 (0.0166667)",
           "0x9201 ShutterSpeedValue: -5/3 (-1.66667)",
           "0x920a FocalLength: 1/4000000000 (2.5e-10)",  // six significant digits, as %g
           "0x8827 ISOSpeedRatings: 100 200 400",
           "0x0002 GPSLatitude: 35/1 (35), 40/1 (40), 0/1 (0)",
           "0x0103 Compression: 6",
           "0x927c MakerNote: 5 bytes at offset ",  // hexadecimal digits, zero-padded
           ": 00 0a ff 10 c3\n",
           "DhtTables: 0xf\n",
           "tag words: 0x",
           "from: \"JPEGInterchangeFormat\"",
       }) {
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  }
}

// The maker's segments (the KMETA directory with its texts; in a TIFF's
// free area also the KINFO chunk) and the MP entries of a multi-picture
// segment.
TEST(CliTags, ShowsMakerSegmentsAndMpEntries) {
  // An entry is 16 bytes: attribute, size and offset of four bytes each, then two dependent
  // numbers of two bytes. The second attribute, 0x00020002, is expected as 0x20002, without
  // leading zeros.
  test::Bytes entries;
  entries.U32BE(0x20030000).U32BE(1000).U32BE(0).U16BE(2).U16BE(0);
  entries.U32BE(0x00020002).U32BE(600).U32BE(4000).U16BE(0).U16BE(0);
  TiffBuilder mpf(kBig);
  mpf.Ifd0().Undefined(45056, {'0', '1', '0', '0'}).Long(45057, 2).Undefined(45058, entries.data());
  test::JpegBuilder j;
  j.Soi().App1(test::SmallExif()).Mpf(mpf.Build()).Raw(test::FullFirstSegment(false).Build().data());
  j.StandardDqt().Sof0(16, 16).StandardDht().Sos().GrayScan(16, 16).Eoi();

  // The TIFF gets its maker segments as one run of bytes in the free area. The chunk text "NOTE"
  // is four bytes long, which is where the expected chunk_size: 4 comes from.
  const test::Bytes area =
      test::Bytes()
          .Append(test::TiffLeadingSegment())
          .Append(test::FullFirstSegment(true).Build())
          .Append(test::KInfoSegment(test::FreeItem(true, "mnrt", test::Bytes().Str("NOTE"))));
  TiffBuilder tiff(kLittle);
  tiff.Ifd0().Short(274, 1).FreeArea(area);

  // In the expected strings \\x00 stands for the four characters the tool prints, so names must be
  // shown past its first zero byte, up to the last one.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<const char*> expected;
  } cases[] = {
      {"k.jpg",
       j.Build(),
       {
           "  kmeta:\n    identifier: \"KMETA\"\n",
           "character_set: \"S-JIS\"",
           "names: \"A\\x00BC\\x00\"",
           "text: \"text\"",
           "long_text: \"long text\"",
           "relation 1: first segment 1, chunks 2, word 4660",
           "entry 1:\n      attribute: 0x20030000\n      size: 1000\n      offset: 0\n      dependent_1: 2\n",
           "entry 2:\n      attribute: 0x20002\n      size: 600\n      offset: 4000\n",
       }},
      {"k.tif",
       tiff.Build(),
       {
           "IFD0 free area KMETA:\n",
           "text: \"text\"",
           "kinfo:\n      identifier: \"KINFO\"\n      chunk_id: \"mnrt\"\n",
           "chunk_size: 4\n",
       }},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    // Both cases run through the same assertions, so the trace is what tells a failure in k.jpg
    // from one in k.tif.
    SCOPED_TRACE(c.name);
    int status = -1;
    std::string out = Molva("tags " + dir.Write(c.name, c.bytes), &status);
    EXPECT_EQ(status, 0) << out;
    for (const char* expected : c.expected) {
      EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    }
  }
}

// The value is still shown when its bit is clear, with a mark behind it: of 6 and 8 the later 8 is
// printed. The expected text stops inside the bracket, so the rest of the mark is free to change.
TEST(CliTags, MarksValuesWhoseBitIsClear) {
  test::TempDir dir;
  std::string file = dir.Write("t.tif", TiffBuilder(kBig).Ifd0().Short(274, 6).Short(274, 8).Build());
  int status = -1;
  std::string out = Molva("tags " + file, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("0x0112 Orientation: 8  [tag bit clear"), std::string::npos) << out;
}

// The pieces are matched as raw text, so key order and the lack of spaces are part of what is
// checked. Tags appear in decimal here, 274 where the text output has 0x0112.
TEST(CliTags, Json) {
  test::TempDir dir;
  std::string file = dir.Write("a.jpg", TagsFixture());
  int status = -1;
  std::string out = Molva("tags --json " + file, &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* expected : {
           "\"result\":{\"code\":0,",
           "\"container\":\"JPEG\"",
           "{\"tag\":274,\"name\":\"Orientation\",\"present\":true,\"value\":3}",
           "{\"tag\":33434,\"name\":\"ExposureTime\",\"present\":true,\"value\":{\"numerator\":1,"
           "\"denominator\":60,",
           "\"value\":[100,200,400]",
           "\"Make\",\"present\":true,\"value\":\"Maker\\u0001\"",
       }) {
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  }
}

// Exit status 1 means that a file failed, 2 that the command line was wrong.
TEST(CliTags, FailuresAndUsage) {
  test::TempDir dir;
  // The segment is a quantization table of one leading byte and 64 entries, and the scan header
  // follows with no frame header in between.
  std::string bad = dir.Write(
      "bad.jpg", test::JpegBuilder().Soi().Segment(0xFFDB, std::vector<uint8_t>(65, 3)).Sos().Build());
  std::string text = dir.Write("x.txt", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  int status = -1;
  std::string out = Molva("tags " + bad, &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("37 XIF_ERR_FORMAT"), std::string::npos) << out;
  // Two failing files in one call: the first failure must not keep the second from being reported.
  // missing.jpg is only a path, never written.
  out = Molva("tags " + text + " " + dir.File("missing.jpg"), &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("x.txt: 37 XIF_ERR_FORMAT"), std::string::npos) << out;
  EXPECT_NE(out.find("missing.jpg: 1 XIF_ERR_OPEN"), std::string::npos) << out;
  Molva("tags", &status);
  EXPECT_EQ(status, 2);
}

}  // namespace
}  // namespace molva
