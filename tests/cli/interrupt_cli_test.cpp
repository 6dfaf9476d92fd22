// Ctrl-C in "molva decode", "molva encode" and "molva convert": the conversion stops with
// result 17, no output file is written and no temporary file is left. The
// signal comes from a small library preloaded into the tool
// (interrupt_shim.c), at a moment it chooses, so no timing is involved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/camera_files.h"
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

// molva convert: a Ctrl-C at the start, or while the format-4 encoder's
// temporary file is open, ends with 17 and leaves the target as it was. In
// the conversion from format 3 to 5 the first step shows no progress, so
// the second step's first event cancels.
TEST(InterruptCli, CtrlCStopsAConversion) {
  test::TempDir dir;
  test::CameraJpeg old = test::CameraJpeg::Format3();
  old.stream = test::JpegOfDib(test::NaturalDib(640, 480));
  const std::string source = dir.Write("F3.JPG", old.Build());
  const std::vector<uint8_t> kept = {'o', 'l', 'd'};
  const std::string target = dir.Write("OUT.JPG", kept);
  const struct {
    const char* args;
    const char* moment;
  } cases[] = {
      {"--to 4", "start"},
      {"--to 4", "tempfile"},
      {"--to 5", "start"},
      {"--to 5 --frame 6", "tempfile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.args) + ", " + c.moment);
    test::TempDir temp;
    const std::string environment =
        std::string("MOLVA_TEST_INTERRUPT=") + c.moment + " LD_PRELOAD=" + MOLVA_INTERRUPT_SHIM +
        " TMPDIR=" + temp.path() +
        " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"";
    int status = -1;
    const std::string out = test::RunCommand(environment + " " + MOLVA_CLI + " --json convert " + source +
                                                 " " + target + " " + c.args + " 2>/dev/null",
                                             &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("\"code\":17"), std::string::npos) << out;
    EXPECT_EQ(test::ReadFile(target), kept);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"F3.JPG", "OUT.JPG"})) << out;
    EXPECT_TRUE(temp.List().empty()) << out;
  }
}

}  // namespace
}  // namespace molva
