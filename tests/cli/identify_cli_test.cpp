// Tests of "molva check", "molva info", "molva wav" and "molva avi" on
// fixture files.
#include <gtest/gtest.h>

#include <string>

#include "support/camera_files.h"
#include "support/media_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

// Runs the tool on small generated files and searches its output for expected pieces of text,
// together with the exit status. The fixture writes a fresh set of five files for each test: a
// flawed picture, a well-named one, a sound, a movie and 64 bytes of no known format. Stderr is
// merged into the output here, so error messages are found by the same search as results. The
// searches look for parts of the output, so additional lines do not fail a test.
std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

class IdentifyCli : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CameraJpeg bad;
    // The height of 112 instead of 120 brings the thumbnail warning. The name bad.jpg and the
    // temporary folder bring the two DCF warnings, so the name given to this file matters to the
    // tests.
    bad.thumbnail_height = 112;
    bad.make = "Other maker";
    bad_thumb_ = dir_.Write("bad.jpg", bad.Build());
    dcf_ = dir_.Write("KEST0001.JPG", test::CameraJpeg().Build());
    wave_ = dir_.Write("KSOU0001.WAV", test::riff::CameraWave().data());
    avi_ = dir_.Write("MOV00001.AVI", test::riff::CameraAvi().data());
    junk_ = dir_.Write("junk.bin", std::vector<uint8_t>(64, 0x42));
  }
  test::TempDir dir_;
  std::string bad_thumb_, dcf_, wave_, avi_, junk_;
};

TEST_F(IdentifyCli, CheckSpellsOutEveryBit) {
  int status = -1;
  std::string out = Molva("check " + bad_thumb_ + " --format 256", &status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(Has(out, "41 XIF_WARN_JPEG")) << out;
  EXPECT_TRUE(Has(out, "thumbnail is missing or is not a 160 x 120 JPEG")) << out;
  EXPECT_TRUE(Has(out, "the directory is not a DCF directory")) << out;
  EXPECT_TRUE(Has(out, "the file name is not a DCF file name")) << out;
  EXPECT_TRUE(Has(out, "file kind: 1 (JPEG)")) << out;

  // Several files: a bad one reports its code and the others go on.
  out = Molva("check " + junk_ + " " + wave_, &status);
  // One failing file is enough for status 1, even though the sound after it gives XIF_OK.
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(Has(out, junk_ + ": 37 XIF_ERR_FORMAT")) << out;
  EXPECT_TRUE(Has(out, wave_ + ": 0 XIF_OK")) << out;
  EXPECT_TRUE(Has(out, "file kind: 3 (WAVE)")) << out;

  out = Molva("check " + wave_, &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Has(out, "format type: 7")) << out;

  out = Molva("--json check " + dcf_ + " --dcf --memory", &status);
  EXPECT_EQ(status, 0) << out;
  // The status inside the JSON is a value of the check and differs from the exit status, which is
  // 0 here.
  EXPECT_TRUE(Has(out, "\"status\":1")) << out;
  EXPECT_TRUE(Has(out, "\"sampling\":422")) << out;

  out = Molva("check " + dcf_ + " --format3", &status);
  EXPECT_EQ(status, 0) << out;
  out = Molva("check " + dcf_ + " --format 7 --dcf", &status);
  // Status 2 stands for a wrong command line, here two options that do not go together and below a
  // missing file; status 1 is for a file that fails the check.
  EXPECT_EQ(status, 2);
  out = Molva("check", &status);
  EXPECT_EQ(status, 2);
}

TEST_F(IdentifyCli, CheckJson) {
  int status = -1;
  std::string out = Molva("check --json " + bad_thumb_ + " --format 256", &status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(Has(out, "\"result\":{\"code\":41,\"name\":\"XIF_WARN_JPEG\"")) << out;
  EXPECT_TRUE(Has(out, "{\"mask\":32,\"name\":\"XIF_WB_THUMBNAIL\"")) << out;
  // In decimal 32 + 256 + 512 = 800: the thumbnail, directory and file name warnings together.
  EXPECT_TRUE(Has(out, "\"warnings\":800")) << out;  // 0x20 | 0x100 | 0x200
}

TEST_F(IdentifyCli, Info) {
  int status = -1;
  std::string out = Molva("info --record " + dcf_, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "frame: 640 x 480")) << out;
  EXPECT_TRUE(Has(out, "date: 2004-03-07 09:05:02")) << out;
  EXPECT_TRUE(Has(out, "resolution: 72 x 72 dpi")) << out;
  EXPECT_TRUE(Has(out, "format: 7 (format type 7)")) << out;
  EXPECT_TRUE(Has(out, "ExposureProgram: absent")) << out;

  out = Molva("info --json " + dcf_ + " " + wave_, &status);
  // The sound fails with code 37 and sets the exit status, while the picture's values are still
  // printed in the same JSON.
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(Has(out, "\"width\":640")) << out;
  EXPECT_TRUE(Has(out, "\"date\":\"2004-03-07 09:05:02\"")) << out;
  EXPECT_TRUE(Has(out, "\"ExposureProgram\":null")) << out;
  EXPECT_TRUE(Has(out, "\"code\":37")) << out;  // the WAVE file
}

TEST_F(IdentifyCli, WavAndAvi) {
  int status = -1;
  std::string out = Molva("wav " + wave_, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "samples_per_sec: 8000")) << out;
  EXPECT_TRUE(Has(out, "creation_date: \"2004-03-07\"")) << out;
  out = Molva("--json avi " + avi_, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "\"video_compression\":\"MJPG\"")) << out;
  EXPECT_TRUE(Has(out, "\"audio_samples_per_sec\":8000")) << out;
  // Hour, minute and second are padded with spaces, not zeros, so the doubled space before the 9
  // is part of the expected text.
  EXPECT_TRUE(Has(out, "\"recording_date\":\"2003:01:05  9: 5: 3\"")) << out;
  out = Molva("avi " + wave_, &status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(Has(out, "37 XIF_ERR_FORMAT")) << out;
}

}  // namespace
}  // namespace molva
