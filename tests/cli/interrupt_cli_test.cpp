// Ctrl-C in "molva decode" and "molva encode": the conversion stops with
// result 17, no output file is written and no temporary file is left. The
// signal comes from a small library preloaded into the tool
// (interrupt_shim.c), at a moment it chooses, so no timing is involved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

TEST(InterruptCli, CtrlCEndsWithResult17AndLeavesNoFile) {
  test::TempDir dir;
  const std::vector<uint8_t> dib = test::NaturalDib(640, 480);  // a size format type 4 takes
  const std::string bmp = dir.Write("in.bmp", test::BmpOfDib(dib));
  const std::string jpeg = dir.Write("in.jpg", test::JpegOfDib(dib));
  struct Case {
    const char* what;
    std::string command;
    const char* moment;
    std::string output;
  };
  const Case cases[] = {
      {"decode, at its start", "decode " + jpeg + " " + dir.File("out.png"), "start", "out.png"},
      {"decode to BMP at a quarter", "decode " + jpeg + " " + dir.File("out.bmp") + " --scale 2", "start",
       "out.bmp"},
      {"encode, at its start", "encode " + bmp + " " + dir.File("out.jpg") + " --quality 3000", "start",
       "out.jpg"},
      {"encode, its temporary file open", "encode " + bmp + " " + dir.File("out.jpg") + " --quality 3000",
       "tempfile", "out.jpg"},
      {"encode a camera file, at its start", "encode " + bmp + " " + dir.File("out.jpg") + " --format 7",
       "start", "out.jpg"},
      {"encode a camera file, the encoder's temporary file open",
       "encode " + bmp + " " + dir.File("out.jpg") + " --format 4 --passes 1", "tempfile", "out.jpg"},
      {"encode a camera file from a JPEG, at its start",
       "encode " + jpeg + " " + dir.File("out.tif") + " --format 256", "start", "out.tif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir temp;  // the encoder's folder for temporary files
    const std::string environment =
        std::string("MOLVA_TEST_INTERRUPT=") + c.moment + " LD_PRELOAD=" + MOLVA_INTERRUPT_SHIM +
        " TMPDIR=" + temp.path() +
        " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"";
    int status = -1;
    const std::string out =
        test::RunCommand(environment + " " + MOLVA_CLI + " --json " + c.command + " 2>/dev/null", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("\"code\":17"), std::string::npos) << out;
    EXPECT_FALSE(test::FileExists(dir.File(c.output)));
    // Nothing beside the inputs, nothing in the folder for temporary files.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.bmp", "in.jpg"})) << out;
    EXPECT_TRUE(temp.List().empty()) << out;
  }
  // The same commands without the signal succeed (the shim alone changes
  // nothing).
  int status = -1;
  const std::string out =
      test::RunCommand(std::string("LD_PRELOAD=") + MOLVA_INTERRUPT_SHIM +
                           " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" " +
                           MOLVA_CLI + " encode " + bmp + " " + dir.File("out.jpg") + " --quality 3000 2>&1",
                       &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(test::FileExists(dir.File("out.jpg")));
}

}  // namespace
}  // namespace molva
