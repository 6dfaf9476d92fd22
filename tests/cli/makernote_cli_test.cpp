// Tests of the "makernote" command: text and JSON output, exit status.
#include <gtest/gtest.h>

#include <string>

#include "support/maker_note_builder.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;
using test::TaggedBlock;

// Writes a hand-built block to a temporary folder and runs the tool on it through a shell, once
// for each row of a table. Molva joins stderr to stdout, so a row finds an error message the same
// way as normal output. A row fixes the exit status exactly (0 done, 1 failed on the file, 2 wrong
// usage) but the output only by a part it must contain.
std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

TEST(CliMakerNote, ShowsTheNoteAndItsDistortionValues) {
  test::TempDir dir;
  // The 0x2A0 passed to Build has to match the --offset of the rows that succeed: 0x2a0, or 672 in
  // decimal (2 * 256 + 10 * 16).
  const Bytes note = TaggedBlock::MakerNote()
                         .Long(3, 1234)
                         .Data(5, 7, Bytes().Str("SN0123456789ABCD"))
                         .Long(0x1004, 5000)
                         .Nested(0x2001, TaggedBlock::CameraInfo().Rational(10, 1000, 3).Shorts(17, 3, 7))
                         .Build(0x2A0);
  const std::string file = "'" + dir.Write("note.bin", note) + "'";
  const std::string other = "'" + dir.Write("other.bin", Bytes().Str("Other maker note")) + "'";
  // B in the distortion line is the two shorts of tag 17 taken as one number: 3 * 65536 + 7 =
  // 196615.
  const struct {
    std::string args;
    int status;
    std::string output;  // a part of the output
  } rows[] = {
      {"makernote " + file + " --offset 0x2a0", 0,
       "signature: Kesto\\x00\nentries: 4\ntag 3: 1234\nserial number: SN0123456789ABCD\n"
       "clip image offset: 5000\ncamera information: [Kesto Camera Info], 2 entries\n"
       "distortion: A 1234, B 196615 (3, 7), ratio 1000/3\n"},
      // Read at the wrong offset, the out-of-line values lie outside.
      {"makernote " + file, 1, "34 XIF_ERR_NO_ITEM"},
      {"makernote " + other, 1, "34 XIF_ERR_NO_ITEM"},
      {"makernote " + dir.File("missing.bin"), 1, "1 XIF_ERR_OPEN"},
      {"--json makernote " + file + " --offset 672", 0, "\"distortion\":{\"result\":{\"code\":0"},
      {"--json makernote " + file + " --offset 672", 0, "\"serial_number\":\"SN0123456789ABCD\""},
      {"makernote " + file + " --offset -1", 2,
       "molva makernote: --offset takes a number from 0 to 4294967295, not \"-1\""},
      {"makernote", 2, "molva makernote: missing FILE"},
  };
  for (const auto& row : rows) {
    int status = -1;
    const std::string out = Molva(row.args, &status);
    EXPECT_EQ(status, row.status) << row.args << "\n" << out;
    EXPECT_NE(out.find(row.output), std::string::npos) << row.args << "\n" << out;
  }
}

}  // namespace
}  // namespace molva
