// Tests of "molva convert": each conversion and what it prints, the frame
// chosen by default, the JSON members, and what it refuses (with nothing
// written).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/blocks.h"
#include "image/write_dib.h"
#include "molva.h"
#include "support/camera_files.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::CameraJpeg;

// Runs the built binary with stderr folded into stdout, so one string holds both what a conversion
// prints and why it is refused; the exit status comes back through status. The arguments reach the
// command line unquoted, so the paths the tests pass must hold no spaces.
std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

// Whether the file's image passes the rules of the format type.
bool IsOfType(const std::string& file, uint16_t type) {
  // The check works on memory, so the whole file is read and copied into a block that frees
  // itself. Only XIF_OK counts as a pass: a result that is a mere warning code gives false, while
  // bits left in warnings beside XIF_OK are not looked at.
  const std::vector<uint8_t> bytes = test::ReadFile(file);
  OwnedBlock block(test::MakeBlock(bytes));
  uint16_t kind = 0;
  uint32_t warnings = 0;
  return CheckXIFLoadableMem(block.get(), static_cast<uint32_t>(bytes.size()), type, &warnings, &kind) ==
         XIF_OK;
}

// Camera JPEGs with real pictures; CompressedBitsPerPixel 2/1 (the middle
// class, which the test picture reaches in a few passes).
std::vector<uint8_t> Format3() {
  CameraJpeg jpeg = CameraJpeg::Format3();
  // The builder's stream is replaced by a real encoded picture, because a conversion has to decode
  // it and encode it again.
  jpeg.stream = test::JpegOfDib(test::NaturalDib(640, 480));
  jpeg.extra = [](test::TiffBuilder& t) { t.Exif().Rational(37122, 2, 1); };
  return jpeg.Build();
}

std::vector<uint8_t> Format4(uint16_t width, uint16_t height) {
  CameraJpeg jpeg = CameraJpeg::Format4();
  // The same width and height go to the builder's fields and to the encoded picture, so the two
  // agree. The default-frame cases rest on these sizes.
  jpeg.width = width;
  jpeg.height = height;
  jpeg.user_comment = true;
  jpeg.stream = test::JpegOfDib(test::NaturalDib(width, height));
  return jpeg.Build();
}

TEST(ConvertCli, EachConversion) {
  test::TempDir dir;
  const std::string f3 = dir.Write("F3.JPG", Format3());
  const std::string vga = dir.Write("VGA.JPG", Format4(640, 480));
  const std::string hd = dir.Write("HD.JPG", Format4(1280, 960));
  struct Case {
    std::string args;
    const char* output;
    uint16_t type;
    const char* said;
  };
  // The default frame by numbers: 1280 x 960 covers 896 x 600 but not 1792 x 1200, so it gets 896
  // x 600; 640 x 480 is narrower than 896 and stays at 640 x 480. An explicit --frame overrides
  // this even when it enlarges, as 6 does here, and may be given as a number or as a size.
  const Case cases[] = {
      {f3 + " " + dir.File("a.jpg") + " --to 4", "a.jpg", 4,
       "a.jpg: format type 4 JPEG from format type 3, 640 x 480, "},
      {f3 + " " + dir.File("b.jpg") + " --to 5", "b.jpg", 5,
       "format type 5 JPEG from format type 3 (through format 4), 640 x 480, "},
      // By default the largest frame that does not enlarge the picture.
      {hd + " " + dir.File("c.jpg") + " --to 5", "c.jpg", 5, "from format type 4, 896 x 600, "},
      {vga + " " + dir.File("d.jpg") + " --to 5", "d.jpg", 5, "from format type 4, 640 x 480, "},
      {hd + " " + dir.File("e.jpg") + " --to 5 --frame 6", "e.jpg", 5, "1792 x 1200, "},
      {hd + " " + dir.File("f.jpg") + " --to 5 --frame 640x480", "f.jpg", 5, "640 x 480, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Starts at a value no case expects, so a status that was never set cannot pass for success.
    int status = -1;
    const std::string out = Molva("convert " + c.args, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_TRUE(Has(out, c.said)) << out;
    EXPECT_TRUE(Has(out, "; class ")) << out;
    // The type is checked on the written file itself, not taken from what the command printed.
    EXPECT_TRUE(IsOfType(dir.File(c.output), c.type));
  }
  int status = -1;
  const std::string out =
      Molva("--json convert " + f3 + " " + dir.File("g.jpg") + " --to 5 --frame 5", &status);
  ASSERT_EQ(status, 0) << out;
  // The members are matched as one run of text, so their order counts too. Frame 5 turns the 640 x
  // 480 source into 896 x 600. The match stops before the value of bytes, which depends on the
  // encoder.
  EXPECT_TRUE(Has(out, "\"output\":\"" + dir.File("g.jpg") +
                           "\",\"source_format_type\":3,\"format_type\":5,\"two_steps\":true,\"frame\":5,"
                           "\"width\":896,\"height\":600,\"bytes\":"))
      << out;
  // The second step's class comes from the CompressedBitsPerPixel that
  // the first step wrote.
  EXPECT_TRUE(Has(out, "\"start_quality\":")) << out;
  EXPECT_TRUE(Has(out, "\"passes\":")) << out;
  // The source itself may be the target.
  const std::string same = dir.Write("SAME.JPG", Format3());
  // Source and target are one path, so the source must be read before it is replaced; the type
  // check below shows that the file now holds the converted picture.
  const std::string converted = Molva("convert " + same + " " + same + " --to 4", &status);
  EXPECT_EQ(status, 0) << converted;
  EXPECT_TRUE(Has(converted, same + ": format type 4 JPEG from format type 3")) << converted;
  EXPECT_TRUE(IsOfType(same, 4));
}

TEST(ConvertCli, RefusalsWriteNothing) {
  test::TempDir dir;
  const std::string f3 = dir.Write("F3.JPG", Format3());
  const std::string f4 = dir.Write("F4.JPG", Format4(640, 480));
  // An unchanged CameraJpeg is format type 7, which neither conversion accepts.
  const std::string dcf = dir.Write("DCF.JPG", CameraJpeg().Build());
  const std::string out = dir.File("OUT.JPG");
  struct Case {
    std::string args;
    int status;
    std::vector<const char*> said;
  };
  // Status 2 marks a command line that is wrong in itself, status 1 a file that could not be
  // converted. The format 7 file gets a different code for each target: 41 with --to 5, 84 with
  // --to 4.
  const Case cases[] = {
      {f3 + " " + out, 2, {"--to 4 or --to 5 is needed"}},
      {f3 + " " + out + " --to 3", 2, {"--to is 4 or 5, not \"3\""}},
      {f3 + " " + out + " --to 4 --frame 1", 2, {"--frame goes with --to 5"}},
      {f3 + " " + out + " --to 5 --frame 2", 2, {"--frame is 1 (640x480), 5 (896x600) or 6 (1792x1200)"}},
      {f3, 2, {"DST"}},
      {f4 + " " + out + " --to 4",
       1,
       {"84 XIF_ERR_UNSUPPORTED", "only a format-3 picture converts to format 4; this is format type 4"}},
      {dcf + " " + out + " --to 5", 1, {"41 XIF_WARN_JPEG", "not a picture of format type 3 or 4"}},
      {dcf + " " + out + " --to 4", 1, {"84 XIF_ERR_UNSUPPORTED", "this is format type 7"}},
      {dir.File("NONE.JPG") + " " + out + " --to 4", 1, {"1 XIF_ERR_OPEN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    int status = -1;
    const std::string said = Molva("convert " + c.args, &status);
    EXPECT_EQ(status, c.status) << said;
    for (const char* what : c.said) EXPECT_TRUE(Has(said, what)) << said;
    // All cases share this target, so a file written by one of them would also fail each case
    // after it.
    EXPECT_FALSE(test::FileExists(out));
  }
  int status = -1;
  // Here stderr is dropped instead of merged, so the matches below prove that the JSON on stdout
  // carries the error code and its explanation by itself.
  const std::string json = test::RunCommand(
      std::string(MOLVA_CLI) + " --json convert " + f4 + " " + out + " --to 4 2>/dev/null", &status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(Has(json, "\"result\":{\"code\":84,")) << json;
  EXPECT_TRUE(Has(json, "\"source_format_type\":4,\"error\":\"only a format-3 picture converts")) << json;
}

}  // namespace
}  // namespace molva
