// Tests of the "decode" and "encode" commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

// Feeds the tool pictures built in memory and checks its exit status, its messages and the files
// it leaves. The first test is a chain in which later steps read files that earlier ones wrote, so
// a failed step ends it. The second encodes a good JPEG, damages two copies in one byte each, and
// expects a different error for each copy.
std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

TEST(PictureCli, EncodeThenDecodeRoundTripsThroughBmpAndPng) {
  test::TempDir dir;
  const std::vector<uint8_t> dib = test::NaturalDib(120, 80);
  const std::string bmp = dir.Write("in.bmp", test::BmpOfDib(dib));
  int status = -1;
  std::string out = Molva("encode " + bmp + " " + dir.File("out.jpg") + " --quality 6000", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("120 x 80"), std::string::npos) << out;
  const std::vector<uint8_t> jpeg = test::ReadFile(dir.File("out.jpg"));
  ASSERT_GT(jpeg.size(), 4u);
  // FF D8 is the marker that starts a JPEG stream.
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);

  out = Molva("decode " + dir.File("out.jpg") + " " + dir.File("back.bmp"), &status);
  ASSERT_EQ(status, 0) << out;
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> back = test::BmpPixels(test::ReadFile(dir.File("back.bmp")), &w, &h);
  EXPECT_EQ(w, 120u);
  EXPECT_EQ(h, 80u);
  // JPEG loses detail, so the pixels are compared by signal-to-noise ratio in decibels and not for
  // equality.
  EXPECT_GT(test::Psnr(back, test::DibPixels(dib)), 30.0);

  // PNG both ways, at a quarter.
  out = Molva("--json decode " + dir.File("out.jpg") + " " + dir.File("q.png") + " --scale 2", &status);
  ASSERT_EQ(status, 0) << out;
  // Scale 2 stands for a quarter each way: 120 / 4 = 30 and 80 / 4 = 20.
  EXPECT_NE(out.find("\"width\":30,\"height\":20"), std::string::npos) << out;
  out = Molva("encode " + dir.File("q.png") + " " + dir.File("q.jpg") + " --quality 50", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("30 x 20"), std::string::npos) << out;
}

TEST(PictureCli, ErrorsByNameAndNothingWritten) {
  test::TempDir dir;
  int status = -1;
  std::string out = Molva("encode " + dir.Write("in.bmp", test::BmpOfDib(test::NaturalDib(16, 16))) + " " +
                              dir.File("ok.jpg") + " --quality 1000",
                          &status);
  ASSERT_EQ(status, 0) << out;
  // A lossless frame (SOF3) in place of the baseline one is no JPEG the
  // reader takes; a chroma component that names a quantisation table the
  // stream lacks passes the segment checks, and the decoder refuses it.
  const std::vector<uint8_t> jpeg = test::ReadFile(dir.File("ok.jpg"));
  size_t sof = 0;
  while (sof + 1 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
  // Without an FF C0 marker the search ends at the last byte and fails here. The check also covers
  // the highest index changed below, sof + 15.
  ASSERT_LT(sof + 16, jpeg.size());
  std::vector<uint8_t> lossless = jpeg, no_table = jpeg;
  lossless[sof + 1] = 0xC3;
  // Steps over the marker (2), length (2), precision (1), height and width (4), component count
  // (1) and the first component (3), then over the second one's id and sampling byte (2) to its
  // table number.
  no_table[sof + 2 + 2 + 1 + 4 + 1 + 3 + 2] = 3;
  const std::string junk = dir.Write("junk.jpg", lossless);
  for (const auto& [file, expected] : {std::pair<std::string, std::string>{junk, "37 XIF_ERR_FORMAT"},
                                       {dir.Write("table.jpg", no_table), "48 XIF_ERR_DECODER"}}) {
    out = Molva("decode " + file + " " + dir.File("x.png"), &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(expected), std::string::npos) << out;
    // Both rounds share this output name, so a file left by either failed decode would show.
    EXPECT_FALSE(test::FileExists(dir.File("x.png")));
  }
  // Usage: the output's kind, the scale, the quality.
  for (const std::string& args :
       std::vector<std::string>{"decode " + junk + " x.gif", "decode " + junk + " x.png --scale 4",
                                "encode a.png b.jpg", "encode a.png b.jpg --quality 9000"}) {
    // Status 2 sets refused arguments apart from the status 1 of a file that fails above. The
    // third row is refused for having no --quality, the fourth for its value.
    out = Molva(args, &status);
    EXPECT_EQ(status, 2) << args << ": " << out;
  }
}

}  // namespace
}  // namespace molva
