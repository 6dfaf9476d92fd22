// What exiftool sees after the date and memo setters: on copies of the
// camera files of the corpus, the new value, every other value that the
// library keeps exactly as before (the tags it does not keep are dropped by
// design when the Exif data is written anew: see KeptTags), and no
// validation warning beyond those of the original and of its plain
// rewrite; on WAVE and AVI fixtures, the RIFF items it reads; the text of
// a jis memo that the tool converts.
// Skips itself when exiftool or the corpus is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "molva.h"
#include "support/camera_files.h"
#include "support/exiftool.h"
#include "support/media_builders.h"
#include "support/plain_rewrite.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;
namespace riff = test::riff;

DateTimeDesc Date(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second) {
  DateTimeDesc d{};
  d.Year = year;
  d.Month = month;
  d.Day = day;
  d.Hour = hour;
  d.Minute = minute;
  d.Second = second;
  return d;
}

// Every kept tag of before, apart from the edited one, reads the same.
void ExpectKeptValues(const test::ExiftoolValues& before, const test::ExiftoolValues& after,
                      const std::vector<std::string>& edited) {
  int compared = 0;
  for (const auto& [tag, value] : before) {
    if (test::KeptTags().count(tag) == 0 || std::count(edited.begin(), edited.end(), tag) != 0) continue;
    auto it = after.find(tag);
    if (it == after.end()) {
      ADD_FAILURE() << tag << " is gone";
      continue;
    }
    EXPECT_EQ(it->second, test::AsKept(tag, value)) << tag;
    ++compared;
  }
  EXPECT_GT(compared, 5);
}

class DateMemoInterop : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  }
};

TEST_F(DateMemoInterop, CameraFilesKeepTheirOtherValues) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  test::TempDir dir;
  for (const char* name : test::kCorpusCameraJpegs) {
    SCOPED_TRACE(name);
    const std::string original = test::CorpusFile(name);
    const std::string copy = dir.Write(name, test::ReadFile(original));
    const test::ExiftoolValues before = test::Exiftool(original);

    const DateTimeDesc date = Date(2003, 1, 5, 9, 5, 3);
    ASSERT_EQ(PutXIFDateTimeFile(copy.c_str(), &date), XIF_OK);
    test::ExiftoolValues after = test::Exiftool(copy);
    EXPECT_EQ(after["ExifIFD:DateTimeOriginal"], "2003:01:05 09:05:03");
    ExpectKeptValues(before, after, {"ExifIFD:DateTimeOriginal"});
    test::ExpectNoNewWarnings(original, copy);

    ASSERT_EQ(PutXIFMemoFile0(copy.c_str(), XIF_MEMO_ASCII, "interop memo"), XIF_OK);
    after = test::Exiftool(copy);
    EXPECT_EQ(after["ExifIFD:UserComment"], "interop memo");
    EXPECT_EQ(after["ExifIFD:DateTimeOriginal"], "2003:01:05 09:05:03");
    ExpectKeptValues(before, after, {"ExifIFD:DateTimeOriginal", "ExifIFD:UserComment"});
    test::ExpectNoNewWarnings(original, copy);
  }
}

TEST_F(DateMemoInterop, RiffItemsWhereExiftoolLooks) {
  test::TempDir dir;
  const DateTimeDesc date = Date(2003, 1, 5, 9, 5, 3);
  // A camera WAVE (in place), and a 16-bit PCM one without an INFO list
  // (room made for the date).
  const std::string wave = dir.Write("KSOU0001.WAV", riff::CameraWave().data());
  const std::string pcm =
      dir.Write("KSOU0002.WAV", riff::File("WAVE", test::Join({riff::WaveFmt(riff::kPcm16At11k),
                                                               riff::CameraExifList(), riff::WaveData(16)}))
                                    .data());
  for (const std::string& file : {wave, pcm}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(PutXIFDateTimeFile(file.c_str(), &date), XIF_OK);
    test::ExiftoolValues values = test::Exiftool(file);
    EXPECT_EQ(values["RIFF:DateCreated"], "2003:01:05");
    EXPECT_EQ(values["RIFF:TimeCreated"], "09:05:03");
    EXPECT_TRUE(test::ExiftoolWarnings(file).empty());
  }
  ASSERT_EQ(PutXIFMemoFile(wave.c_str(), "sound"), XIF_OK);
  EXPECT_EQ(test::Exiftool(wave)["RIFF:UserComment"], "sound");

  // A format type 8 movie without IDIT: the chunk goes into the header
  // list, and goes again.
  const riff::WaveFormat sound = riff::kPcm16At11k;
  const Bytes hdrl = riff::List(
      "hdrl",
      test::Join({riff::AviMainHeader(320, 240, 15),
                  riff::AviStreamList(test::Join(
                      {riff::AviStreamHeader("vids", "MJPG", 15), riff::AviVideoFormat(320, 240, "MJPG")})),
                  riff::AviStreamList(test::Join({riff::AviStreamHeader("auds", "", sound.samples_per_sec),
                                                  riff::AviAudioFormat(sound)}))}));
  const std::string avi = dir.Write(
      "KMOV0001.AVI", riff::File("AVI ", test::Join({hdrl, riff::AviMovi(test::MinimalJpegStream(320, 240)),
                                                     riff::AviIdx1(2)}))
                          .data());
  ASSERT_EQ(PutXIFDateTimeFile(avi.c_str(), &date), XIF_OK);
  EXPECT_EQ(test::Exiftool(avi)["RIFF:DateTimeOriginal"], "2003:01:05  9: 5: 3");
  EXPECT_TRUE(test::ExiftoolWarnings(avi).empty());
  ASSERT_EQ(DelDateTimeFile(avi.c_str()), XIF_OK);
  EXPECT_EQ(test::Exiftool(avi).count("RIFF:DateTimeOriginal"), 0u);
}

// A jis memo that molva memo writes (JIS X 0208 codes) is the text that
// exiftool reads from the user comment.
TEST_F(DateMemoInterop, JisMemoOfTheToolReadsBack) {
  test::TempDir dir;
  const std::string jpeg = dir.Write("KIMG0001.JPG", test::CameraJpeg().Build());
  for (const std::string& text : {std::string("\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\xE6\xBC\xA2\xE5\xAD\x97"),
                                  std::string("\xE3\x82\xA2\xE3\x80\x80\xEF\xBC\x91")}) {
    SCOPED_TRACE(text);
    int status = -1;
    const std::string out = test::RunCommand(
        std::string(MOLVA_CLI) + " memo --set '" + text + "' --code jis '" + jpeg + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(test::Exiftool(jpeg)["ExifIFD:UserComment"], text);
  }
}

}  // namespace
}  // namespace molva
