// Tests of the "head" and "template" commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;

std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

// The length field counts itself but not the marker: a payload of 65 bytes gives length 67 and 69
// bytes in the file. The payload may hold at most 65533 bytes, or the cast would cut the length.
Bytes Segment(uint16_t marker, const std::vector<uint8_t>& payload) {
  return Bytes().U16BE(marker).U16BE(static_cast<uint16_t>(payload.size() + 2)).Append(payload);
}

// SOI, APP0, Exif APP1, APP5 (KMETA by default), DQT, SOS, scan data, EOI.
std::vector<uint8_t> SmallJpeg(const std::string& app5 = "KMETA") {
  // Cstr adds a terminating zero, so "KMETA" and "OTHER" both make a payload of 6 + 10 bytes, and
  // the sizes worked out in the tests hold for either name.
  return Bytes()
      .U16BE(0xFFD8)
      .Append(Segment(0xFFE0, Bytes().Cstr("JFIF").Zeros(9)))
      .Append(Segment(0xFFE1, Bytes().Str("Exif").Zeros(2).Str("MM").U16BE(42).U32BE(8).U16BE(0).U32BE(0)))
      .Append(Segment(0xFFE5, Bytes().Cstr(app5).Zeros(10)))
      .Append(Segment(0xFFDB, Bytes().U8(0).Fill(64, 1)))
      .Append(Segment(0xFFDA, {3, 1, 0, 2, 0x11, 3, 0x11, 0, 0x3F, 0}))
      .Fill(20, 0x12)
      .U16BE(0xFFD9);
}

TEST(WriteCli, HeadShowsWhatAnEditKeeps) {
  test::TempDir dir;
  const std::string file = dir.Write("A.JPG", SmallJpeg());
  int status = -1;
  std::string out = Molva("head " + file, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("APP0  JFIF"), std::string::npos) << out;
  EXPECT_NE(out.find("Exif               replaced"), std::string::npos) << out;
  EXPECT_NE(out.find("KMETA              carried"), std::string::npos) << out;
  EXPECT_NE(out.find("DQT                      kept"), std::string::npos) << out;
  // APP0 (18) + APP5 (20) + DQT (69) + SOS (14).
  EXPECT_NE(out.find("kept in front of the scan data: 121 bytes"), std::string::npos) << out;

  // With --new-kmeta the old APP5 segment is no longer kept, which takes its 20 bytes off the
  // total: 121 - 20 = 101.
  out = Molva("--json head --new-kmeta " + file, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("\"identifier\":\"KMETA\",\"action\":\"replaced\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"kept_bytes\":101"), std::string::npos) << out;
}

TEST(WriteCli, HeadResultsAndUsage) {
  test::TempDir dir;
  // A file without SOS is a failed file (status 1), unlike the missing argument below (status 2).
  std::vector<uint8_t> no_sos = SmallJpeg();
  no_sos.resize(2 + 18);  // SOI and APP0 only
  const std::string file = dir.Write("B.JPG", no_sos);
  int status = -1;
  std::string out = Molva("head " + file, &status);
  EXPECT_EQ(status, 1) << out;
  Molva("head", &status);
  EXPECT_EQ(status, 2);
}

TEST(WriteCli, TemplateShowsTheIfds) {
  int status = -1;
  std::string out = Molva("template 3", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("APP1 segment of format type 3"), std::string::npos) << out;
  EXPECT_NE(out.find("IFD0 at 8"), std::string::npos) << out;
  // Checks that the text is absent: type 3 has no Interoperability IFD, while type 5 below does.
  EXPECT_EQ(out.find("Interoperability IFD"), std::string::npos) << out;
  EXPECT_NE(out.find("tag 37500 UNDEFINED count   64"), std::string::npos) << out;

  out = Molva("--json template 5", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("\"interoperability\":{"), std::string::npos) << out;

  // A type number that is refused gives an error result with status 1; leaving the number out is a
  // usage error with status 2.
  out = Molva("template 9", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("21 XIF_ERR_PARAM"), std::string::npos) << out;
  Molva("template", &status);
  EXPECT_EQ(status, 2);
}

TEST(WriteCli, TemplateWritesATiffHead) {
  test::TempDir dir;
  const std::string file = dir.File("HEAD.TIF");
  int status = -1;
  std::string out = Molva("template 4 --tiff --out " + file, &status);
  EXPECT_EQ(status, 0) << out;
  const std::vector<uint8_t> head = test::ReadFile(file);
  // Stops here on a short file, since begin() + 8 below would run past its end. With --tiff the
  // file starts with the TIFF header itself, not with an APP1 marker: big-endian "MM", 42, then
  // the offset 8 of IFD0.
  ASSERT_GE(head.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(head.begin(), head.begin() + 8),
            (std::vector<uint8_t>{'M', 'M', 0, 42, 0, 0, 0, 8}));
}

TEST(WriteCli, RewriteWritesTheFileAsAnEditWould) {
  test::TempDir dir;
  // The APP5 segment is no KMETA segment (its reader would refuse these bytes).
  const std::string file = dir.Write("A.JPG", SmallJpeg("OTHER"));
  const std::string out = dir.File("B.JPG");
  int status = -1;
  std::string text = Molva("rewrite " + file + " " + out, &status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_NE(text.find("1024 bytes, with a new APP1 segment of 24 bytes"), std::string::npos) << text;
  const std::vector<uint8_t> rebuilt = test::ReadFile(out);
  // The segments, scan data and EOI come to 169 bytes; the rest up to 1024 is padding, whose last
  // byte is checked below as 0x1A.
  ASSERT_EQ(rebuilt.size(), 1024u);
  // SOI, the new APP1 (an empty IFD0), then APP0 and APP5 carried over.
  EXPECT_EQ(std::vector<uint8_t>(rebuilt.begin() + 2, rebuilt.begin() + 8),
            (std::vector<uint8_t>{0xFF, 0xE1, 0, 22, 'E', 'x'}));
  // 2 bytes of SOI plus the 24 of the new APP1 put the next marker at 26.
  EXPECT_EQ(rebuilt[26], 0xFF);
  EXPECT_EQ(rebuilt[27], 0xE0);
  EXPECT_EQ(rebuilt.back(), 0x1A);

  // The input now already has its padding and the new APP1, so equal bytes show that neither is
  // added a second time.
  text = Molva("rewrite " + out + " " + out, &status);  // in place: the same bytes again
  EXPECT_EQ(status, 0) << text;
  EXPECT_EQ(test::ReadFile(out), rebuilt);
  text = Molva("rewrite " + dir.Write("C.TXT", {'n', 'o'}) + " " + dir.File("D"), &status);
  EXPECT_EQ(status, 1) << text;
  Molva("rewrite " + file, &status);
  EXPECT_EQ(status, 2);
}

}  // namespace
}  // namespace molva
