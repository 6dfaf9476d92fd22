// Tests of "molva date --shift": every kind of file moved by the same
// amount through the date edit, the forms of a shift, the per-file errors
// (no date, a shifted date out of range) that leave the file as it was,
// the dry run, the loss guard and the JSON.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/camera_files.h"
#include "support/media_builders.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"
#include "support/tool_run.h"

namespace molva {
namespace {

namespace riff = test::riff;
using test::Quoted;
using test::RunTool;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The date "molva date" reads from the file.
std::string DateOf(const std::string& file) {
  const test::ToolRun run = RunTool("date " + Quoted(file));
  const size_t colon = run.out.find(": ");
  return colon == std::string::npos ? run.out : run.out.substr(colon + 2, 19);
}

std::vector<uint8_t> JpegDated(const std::string& exif_date) {
  test::CameraJpeg jpeg;
  jpeg.date_time_original = exif_date;
  return jpeg.Build();
}

// The forms of a shift, each on a JPEG (2004-03-07 09:05:02), a WAVE file
// (the same date) and an AVI file (2003-01-05 09:05:03).
TEST(DateShiftCli, ShiftsEveryKindByTheSameAmount) {
  const struct {
    const char* shift;  // as given on the command line
    const char* jpeg;   // the new dates
    const char* avi;
  } rows[] = {
      {"+1:00:00", "2004-03-07 10:05:02", "2003-01-05 10:05:03"},
      {"1:00", "2004-03-07 10:05:02", "2003-01-05 10:05:03"},
      {"--shift=-0:30", "2004-03-07 08:35:02", "2003-01-05 08:35:03"},
      {"'+1 days'", "2004-03-08 09:05:02", "2003-01-06 09:05:03"},
      // Across the end of a leap February and of a year.
      {"'-7 days 9:05:03'", "2004-02-28 23:59:59", "2002-12-29 00:00:00"},
      {"+0:00:58", "2004-03-07 09:06:00", "2003-01-05 09:06:01"},
      {"+1d", "2004-03-08 09:05:02", "2003-01-06 09:05:03"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shift);
    test::TempDir dir;
    const std::string jpeg = dir.Write("KIMG0001.JPG", test::CameraJpeg().Build());
    const std::string wave = dir.Write("KSOU0001.WAV", riff::CameraWave().data());
    const std::string avi = dir.Write("KMOV0001.AVI", riff::CameraAvi().data());
    const std::string shift = row.shift[0] == '-' ? row.shift : "--shift " + std::string(row.shift);
    const test::ToolRun run =
        RunTool("date " + shift + " " + Quoted(jpeg) + " " + Quoted(wave) + " " + Quoted(avi));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "KIMG0001.JPG: date 2004-03-07 09:05:02 -> " + std::string(row.jpeg)))
        << run.out;
    EXPECT_EQ(DateOf(jpeg), row.jpeg);
    EXPECT_EQ(DateOf(wave), row.jpeg);
    EXPECT_EQ(DateOf(avi), row.avi);
  }
}

// A file that cannot be shifted is an error of its own, says why and stays
// as it was; the other files of the list are shifted.
TEST(DateShiftCli, FilesThatCannotBeShiftedStayAsTheyWere) {
  test::TempDir dir;
  const std::string late = dir.Write("KIMG0001.JPG", JpegDated("2099:12:31 23:30:00"));
  const std::string early = dir.Write("KIMG0002.JPG", JpegDated("1997:01:01 00:10:00"));
  const std::string undated = dir.Write("KIMG0003.JPG", JpegDated(""));
  const std::string bogus = dir.Write("KIMG0004.JPG", JpegDated("2004:13:01 00:00:00"));
  const std::string bare_wave =
      dir.Write("KSOU0005.WAV", riff::File("WAVE", test::Join({riff::WaveFmt(riff::kPcm16At11k),
                                                               riff::CameraExifList(), riff::WaveData(8)}))
                                    .data());
  const std::string fine = dir.Write("KIMG0006.JPG", test::CameraJpeg().Build());
  const std::vector<std::string> kept = {late, early, undated, bogus, bare_wave};
  std::vector<std::vector<uint8_t>> before;
  for (const std::string& file : kept) before.push_back(test::ReadFile(file));

  std::string files;
  for (const std::string& file : {late, undated, bogus, bare_wave}) files += " " + Quoted(file);
  test::ToolRun run = RunTool("date --shift +1:00" + files);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_TRUE(Has(run.err, "KIMG0003.JPG: not shifted: it holds no recording date to shift")) << run.err;
  EXPECT_TRUE(Has(run.err, "KSOU0005.WAV: not shifted: it holds no recording date to shift")) << run.err;
  EXPECT_TRUE(Has(run.err, "KIMG0004.JPG: not shifted: its date 2004-13-01 00:00:00 is not a real date"))
      << run.err;
  // A shift beyond either end of the range.
  const std::string outside = " falls outside 1997-01-01 00:00:00 to 2099-12-31 23:59:59";
  EXPECT_TRUE(Has(run.err, "KIMG0001.JPG: not shifted: 2099-12-31 23:30:00 shifted by +1:00:00" + outside))
      << run.err;
  run = RunTool("date --shift=-0:10:01 " + Quoted(early));
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_TRUE(Has(run.err, "KIMG0002.JPG: not shifted: 1997-01-01 00:10:00 shifted by -0:10:01" + outside))
      << run.err;
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(test::ReadFile(kept[i]), before[i]) << kept[i];

  // Per file: the good one in the same list is shifted.
  run = RunTool("date --shift +1:00 " + Quoted(late) + " " + Quoted(fine));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(DateOf(fine), "2004-03-07 10:05:02");
}

TEST(DateShiftCli, DryRunShowsBothDatesAndWritesNothing) {
  test::TempDir dir;
  const std::string jpeg = dir.Write("KIMG0001.JPG", test::CameraJpeg().Build());
  const std::vector<uint8_t> before = test::ReadFile(jpeg);
  test::ToolRun run = RunTool("date --shift +2:00 --dry-run " + Quoted(jpeg));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.out,
                  "KIMG0001.JPG: dry run: the date would go from 2004-03-07 09:05:02 to 2004-03-07 "
                  "11:05:02"))
      << run.out;
  EXPECT_EQ(test::ReadFile(jpeg), before);

  run = RunTool("--json date --shift=-1:00:01 --dry-run " + Quoted(jpeg));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.out, "\"shift_seconds\":-3601")) << run.out;
  EXPECT_TRUE(Has(run.out, "\"dry_run\":true")) << run.out;
  EXPECT_TRUE(Has(run.out, "\"old\":\"2004-03-07 09:05:02\",\"new\":\"2004-03-07 08:05:01\"")) << run.out;
  EXPECT_EQ(test::ReadFile(jpeg), before);
}

// The shift is the date edit: a file with tags the library does not keep
// is refused without --force, as --set is.
TEST(DateShiftCli, RefusedWhereTheEditWouldLoseData) {
  test::TempDir dir;
  test::CameraJpeg foreign;
  foreign.extra = [](test::TiffBuilder& t) { t.Exif().Ascii(0xA420, "0123456789abcdef"); };
  const std::string file = dir.Write("A.JPG", foreign.Build());
  const std::vector<uint8_t> before = test::ReadFile(file);
  test::ToolRun run = RunTool("date --shift +1:00 " + Quoted(file));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.err, "ImageUniqueID")) << run.err;
  EXPECT_TRUE(Has(run.err, "--force")) << run.err;
  EXPECT_EQ(test::ReadFile(file), before);
  run = RunTool("date --shift +1:00 --force " + Quoted(file));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(DateOf(file), "2004-03-07 10:05:02");
}

TEST(DateShiftCli, BadShiftsAreUsageErrors) {
  for (const char* args :
       {"--shift 1:60 x.jpg", "--shift abc x.jpg", "--shift '' x.jpg", "--shift '+1 weeks' x.jpg",
        "--shift +1:00:60 x.jpg", "--shift '1 days -1:00' x.jpg",
        "--shift +1:00 --set '2004-01-01 00:00:00' x.jpg", "--shift +1:00 --delete x.jpg"}) {
    SCOPED_TRACE(args);
    const test::ToolRun run = RunTool("date " + std::string(args));
    EXPECT_EQ(run.status, 2) << run.err;
  }
  const test::ToolRun run = RunTool("date --shift 1:60 x.jpg");
  EXPECT_TRUE(Has(run.err, "is not a shift such as +1:00:00")) << run.err;
}

}  // namespace
}  // namespace molva
