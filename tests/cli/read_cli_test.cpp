// Tests of "molva decode" on every kind the reader takes, one file and many
// (in worker processes, output order kept), and of "molva thumb".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/camera_files.h"
#include "support/media_builders.h"
#include "support/mmr_builder.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;

std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// A folder of camera files of every kind the reader takes.
struct Files {
  test::TempDir dir;
  std::string jpeg, tiff_ycc, tiff_rgb, tiff_mmr, avi, combined;

  Files() {
    test::CameraJpeg camera;
    camera.width = 64;
    camera.height = 48;
    camera.orientation = 6;
    camera.stream = test::JpegOfDib(test::NaturalDib(64, 48));
    jpeg = dir.Write("KIMG0001.JPG", camera.Build());
    test::CameraTiff ycc;
    ycc.width = 32;
    ycc.height = 16;
    ycc.samples = test::YccUnitsOfDib(test::NaturalDib(32, 16));
    tiff_ycc = dir.Write("KIMG0002.TIF", ycc.Build());
    test::CameraTiff rgb;
    rgb.kind = test::CameraTiffKind::kRgb;
    rgb.width = 24;
    rgb.height = 8;
    rgb.samples = test::RgbOfDib(test::NaturalDib(24, 8));
    tiff_rgb = dir.Write("KIMG0003.TIF", rgb.Build());
    test::CameraTiff mmr;
    mmr.kind = test::CameraTiffKind::kBilevel;
    mmr.width = 40;
    mmr.height = 10;
    mmr.samples = test::EncodeT6(40, 10, [](uint32_t x, uint32_t y) { return x == y; });
    tiff_mmr = dir.Write("KIMG0004.TIF", mmr.Build());
    avi = dir.Write("KMOV0005.AVI",
                    test::riff::CameraAvi(test::riff::kMuLaw8k,
                                          Bytes(test::WithoutDht(test::JpegOfDib(test::NaturalDib(32, 24)))),
                                          Bytes(test::JpegOfDib(test::NaturalDib(16, 8)))));
    combined = dir.Write(
        "KIMG0006.KIM",
        test::combined::File(test::combined::PadTo1024(Bytes(camera.Build())), test::riff::CameraWave()));
  }
};

TEST(ReadCli, DecodeEveryKindWithItsFacts) {
  Files f;
  struct Case {
    std::string file;
    std::string expected;  // in the output line
  };
  const Case cases[] = {
      {f.jpeg, "64 x 48, 24 bits"},    {f.tiff_ycc, "32 x 16, 24 bits"}, {f.tiff_rgb, "24 x 8, 24 bits"},
      {f.tiff_mmr, "40 x 10, 1 bits"}, {f.avi, "32 x 24, 24 bits"},      {f.combined, "64 x 48, 24 bits"},
  };
  for (const Case& c : cases) {
    for (const char* kind : {"png", "bmp"}) {
      const std::string out_file = f.dir.File(std::string("out.") + kind);
      int status = -1;
      const std::string out = Molva("decode " + c.file + " " + out_file, &status);
      EXPECT_EQ(status, 0) << c.file << ": " << out;
      EXPECT_TRUE(Has(out, c.expected)) << out;
      const std::vector<uint8_t> written = test::ReadFile(out_file);
      ASSERT_GT(written.size(), 8u) << c.file;
      EXPECT_EQ(written[0], std::string(kind) == "png" ? 0x89 : 'B') << c.file;
    }
  }
  int status = -1;
  std::string out = Molva("decode " + f.jpeg + " " + f.dir.File("j.png"), &status);
  EXPECT_TRUE(Has(out,
                  "format type 7, orientation 6 (to be turned a quarter clockwise), comment [ascii] "
                  "\"memo text\""))
      << out;
  out = Molva("decode " + f.avi + " " + f.dir.File("a.png"), &status);
  EXPECT_TRUE(Has(out, "comment [ascii] \"movie memo\"")) << out;
}

TEST(ReadCli, ScaleAcrossAndDownAndOrientation) {
  Files f;
  int status = -1;
  // An eighth across, a quarter down, then turned a quarter clockwise.
  std::string out =
      Molva("--json decode " + f.jpeg + " " + f.dir.File("s.bmp") + " --scale 1x2 --orient", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "\"orientation\":6,\"oriented\":true")) << out;
  EXPECT_TRUE(Has(out, "\"width\":12,\"height\":8,")) << out;
  EXPECT_TRUE(
      Has(out, "\"comment\":{\"code\":\"ascii\",\"text\":\"memo text\",\"hex\":\"6d656d6f2074657874\"}"))
      << out;
  // The turned BMP is the decoded one read column by column.
  out = Molva("decode " + f.jpeg + " " + f.dir.File("u.bmp") + " --scale 1x2", &status);
  ASSERT_EQ(status, 0) << out;
  uint32_t w = 0, h = 0, tw = 0, th = 0;
  const std::vector<uint8_t> upright = test::BmpPixels(test::ReadFile(f.dir.File("u.bmp")), &w, &h);
  const std::vector<uint8_t> turned = test::BmpPixels(test::ReadFile(f.dir.File("s.bmp")), &tw, &th);
  ASSERT_EQ(w, 8u);
  ASSERT_EQ(h, 12u);
  ASSERT_EQ(tw, h);
  ASSERT_EQ(th, w);
  for (uint32_t y = 0; y < th; ++y) {
    for (uint32_t x = 0; x < tw; ++x) {
      // Turned clockwise: the left column comes from the bottom row.
      const size_t from = (size_t{h - 1 - x} * w + y) * 3;
      ASSERT_EQ(turned[(size_t{y} * tw + x) * 3], upright[from]) << x << "," << y;
    }
  }
  // Usage: scales other than 1, 2, 8; -j and an empty list outside a batch;
  // options another command has.
  for (const std::string& args :
       {"decode " + f.tiff_ycc + " x.png --scale 4", "decode " + f.jpeg + " x.png --scale 2x3",
        "decode " + f.jpeg + " x.png -j 2", "decode --to " + f.dir.File("o") + " -j 0 " + f.jpeg,
        "decode --to " + f.dir.File("o"), "thumb " + f.jpeg + " x.png --scale 2"}) {
    out = Molva(args, &status);
    EXPECT_EQ(status, 2) << args << ": " << out;
  }
}

TEST(ReadCli, ManyFilesInWorkerProcessesKeepTheirOrder) {
  Files f;
  const std::string broken = f.dir.Write("broken.jpg", {0xFF, 0xD8, 0xFF, 0xD9});
  const std::string files =
      f.jpeg + " " + f.tiff_rgb + " " + broken + " " + f.tiff_ycc + " " + f.tiff_mmr + " " + f.avi;
  int status = -1;
  const std::string one = Molva("--json decode --to " + f.dir.File("one") + " " + files, &status);
  EXPECT_EQ(status, 1) << one;  // the broken file fails, the others are written
  const std::string four = Molva("--json decode --to " + f.dir.File("four") + " -j 4 " + files, &status);
  EXPECT_EQ(status, 1) << four;
  // The same results in the same order; only the output folder differs.
  std::string expected = one;
  for (size_t at; (at = expected.find("/one/")) != std::string::npos;) expected.replace(at, 5, "/four/");
  EXPECT_EQ(four, expected);
  const size_t first = four.find("KIMG0001"), rgb = four.find("KIMG0003"), bad = four.find("broken.jpg"),
               last = four.find("KMOV0005.png");
  EXPECT_LT(first, rgb);
  EXPECT_LT(rgb, bad);
  EXPECT_LT(bad, last);
  EXPECT_TRUE(test::FileExists(f.dir.File("four/KIMG0004.png")));
  EXPECT_FALSE(test::FileExists(f.dir.File("four/broken.png")));
  // Every camera file of a folder, by name; the TIFF files' names meet twice over
  // stems of the same name.
  test::TempDir folder;
  folder.Write("a.tif", test::ReadFile(f.tiff_ycc));
  folder.Write("a.jpg", test::ReadFile(f.jpeg));
  folder.Write("b.avi", test::ReadFile(f.avi));
  const std::string out =
      Molva("decode " + folder.path() + " --to " + f.dir.File("all") + " --bmp -j 2", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_LT(out.find("all/a.bmp"), out.find("all/a-2.bmp")) << out;
  EXPECT_LT(out.find("all/a-2.bmp"), out.find("all/b.bmp")) << out;
  EXPECT_TRUE(test::FileExists(f.dir.File("all/a-2.bmp")));
}

// Ctrl-C, raised inside the tool by the preloaded shim (interrupt_shim.c)
// when it first asks whether stderr is a terminal: for one file as the
// conversion starts, for a batch as the first file is done (the batch's
// own progress line asks then).
std::string Interrupted(const std::string& args, int* status) {
  return test::RunCommand(std::string("MOLVA_TEST_INTERRUPT=start LD_PRELOAD=") + MOLVA_INTERRUPT_SHIM +
                              " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" " +
                              MOLVA_CLI + " --json " + args + " 2>/dev/null",
                          status);
}

TEST(ReadCli, CtrlCCancelsAndWritesNothingMore) {
  Files f;
  const std::vector<std::string> before = f.dir.List();
  int status = -1;
  for (const std::string& file : {f.tiff_ycc, f.tiff_mmr, f.avi, f.combined}) {
    const std::string out = Interrupted("decode " + file + " " + f.dir.File("out.png"), &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_TRUE(Has(out, "\"code\":17")) << out;
    EXPECT_EQ(f.dir.List(), before) << out;
  }
  // A batch: the first file is written, the others report 17.
  const std::string files = " " + f.jpeg + " " + f.tiff_rgb + " " + f.avi + " " + f.tiff_ycc;
  std::string out = Interrupted("decode --to " + f.dir.File("batch") + files, &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_EQ(test::RunCommand("ls " + f.dir.File("batch")), "KIMG0001.png\n") << out;
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(out, "\"code\":0,"), 1u) << out;
  EXPECT_EQ(count(out, "\"code\":17,"), 3u) << out;
  // With worker processes the signal, which reached the tool alone here,
  // is passed on to them: each file is written (0) or not (17), however
  // far they had come.
  out = Interrupted("decode --to " + f.dir.File("workers") + " -j 2" + files, &status);
  EXPECT_EQ(count(out, "\"code\":0,") + count(out, "\"code\":17,"), 4u) << out;
  const std::string written = test::RunCommand("ls " + f.dir.File("workers") + " | wc -l");
  EXPECT_EQ(std::stoul(written), count(out, "\"code\":0,")) << out;
}

TEST(ReadCli, Thumbnails) {
  Files f;
  int status = -1;
  std::string out = Molva("--json thumb " + f.jpeg + " " + f.dir.File("t.png") + " --orient", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "\"orientation\":6,\"oriented\":true,\"width\":120,\"height\":160")) << out;
  out = Molva("thumb " + f.avi + " " + f.dir.File("a.bmp"), &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "16 x 8, 24 bits")) << out;
  out = Molva("thumb " + f.tiff_mmr + " " + f.dir.File("m.png"), &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "83 XIF_ERR_NO_THUMBNAIL")) << out;
  EXPECT_FALSE(test::FileExists(f.dir.File("m.png")));
}

}  // namespace
}  // namespace molva
