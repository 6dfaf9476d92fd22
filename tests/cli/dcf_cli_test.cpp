// Tests of the "name" and "dirname" commands: output, JSON, exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace molva {
namespace {

// Merges stderr into stdout, because the rows below compare usage and folder errors in the same
// way as names. The status is handed back separately.
std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

TEST(CliNames, NextFileNames) {
  test::TempDir dir;
  // An empty file is enough, since the next name is worked out from file names: 0041 is taken, so
  // 0042 follows.
  dir.Write("KIMG0041.JPG", {});
  const std::string folder = "'" + dir.path() + "'";
  struct Row {
    std::string args;
    int status;
    std::string output;
  };
  // Image and sound share one number: KSOU0042.WAV comes out although the folder has no sound
  // file. Formats 3 and 4 count separately with five digits and start at 00001 here. Each row
  // expects the same free number, so a command that created the file it names would break the rows
  // after it.
  const Row rows[] = {
      {"name " + folder, 0, "image: KIMG0042.JPG\n"},
      {"name " + folder + " --sound", 0, "image: KIMG0042.JPG\nsound: KIMG0042.WAV\n"},
      {"name " + folder + " --image avi", 0, "image: KMOV0042.AVI\n"},
      {"name " + folder + " --format 4 --image tif --sound", 0, "image: KIM00001.TIF\nsound: KIM00001.WAV\n"},
      {"name " + folder + " --format 3", 0, "image: KIM00001.JPG\n"},
      {"name " + folder + " --image none --sound", 0, "sound: KSOU0042.WAV\n"},
      // A value outside what the option takes is a usage error that names the values.
      {"name " + folder + " --format 6", 2, "molva name: --format is 3, 4, 5, 7 or 8, not \"6\""},
      {"name " + folder + " --image avi --sound", 1, dir.path() + ": 21 XIF_ERR_PARAM"},
      {"name " + folder + " --image bmp", 2, "molva name: --image is jpg, tif, avi or none, not \"bmp\""},
      {"name " + folder + " --format x", 2, "molva name: --format is 3, 4, 5, 7 or 8, not \"x\""},
      {"name", 2, "molva name: missing FOLDER"},
      {"dirname " + folder, 0, "100KESTO\n"},
      {"dirname " + folder + " --kind im --format 8", 0, "IM01KIDX\n"},
      {"dirname " + folder + " --format 4", 2, "molva dirname: --format is 5, 7 or 8, not \"4\""},
      {"dirname " + folder + "/missing", 1, dir.path() + "/missing: 43 XIF_ERR_DIRECTORY"},
      {"dirname " + folder + " --kind x", 2, "molva dirname: --kind is dcf or im, not \"x\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    int status = -1;
    std::string out = Molva(row.args, &status);
    EXPECT_EQ(status, row.status);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the output must begin with the expected text, and whatever follows it is not compared.
    EXPECT_EQ(out.rfind(row.output, 0), 0u) << out;
  }
}

TEST(CliNames, Json) {
  test::TempDir dir;
  // The folder number 07 is taken, so the next one of this kind is IM08KIDX.
  std::filesystem::create_directory(dir.File("IM07KIDX"));
  const std::string folder = "'" + dir.path() + "'";
  int status = -1;
  std::string out = Molva("--json name " + folder + " --format 4 --image none --sound", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("\"result\":{\"code\":0,\"name\":\"XIF_OK\""), std::string::npos) << out;
  // With --image none the member stays in the JSON as null instead of being left out.
  EXPECT_NE(out.find("\"image_name\":null,\"sound_name\":\"KSO00001.WAV\""), std::string::npos) << out;

  // The --json option is accepted after the command as well as before it.
  out = Molva("dirname " + folder + " --kind im --json", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("\"folder_kind\":2"), std::string::npos) << out;
  EXPECT_NE(out.find("\"folder_name\":\"IM08KIDX\""), std::string::npos) << out;

  out = Molva("--json dirname " + folder + "/missing", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("\"code\":43,\"name\":\"XIF_ERR_DIRECTORY\""), std::string::npos) << out;
  // On failure the name member is still present, as null, beside the error code.
  EXPECT_NE(out.find("\"folder_name\":null"), std::string::npos) << out;
}

}  // namespace
}  // namespace molva
