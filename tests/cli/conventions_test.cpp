// The conventions every command follows, through the real binary: option
// parsing, exit status, stdout for results and stderr for errors, usage
// errors that say what is allowed, one JSON shape, file lists, output in
// the order of the files on several threads, rows and templates, and the
// edit options that keep the file's time or its original.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/camera_files.h"
#include "support/file_times.h"
#include "support/media_builders.h"
#include "support/test_support.h"
#include "support/tool_run.h"

namespace molva {
namespace {

using test::CameraJpeg;
using test::Quoted;
using test::RunTool;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A camera JPEG recorded at the date given (Exif form).
std::vector<uint8_t> Jpeg(const std::string& date = "2004:03:07 09:05:02") {
  CameraJpeg j;
  j.date_time_original = date;
  return j.Build();
}

TEST(Conventions, StreamsAndExitStatus) {
  test::TempDir dir;
  const std::string good = Quoted(dir.Write("KIMG0001.JPG", Jpeg()));
  const std::string missing = Quoted(dir.File("KIMG0009.JPG"));
  struct Row {
    std::string args;
    int status;
    std::string out;  // a part of stdout ("" for nothing at all)
    std::string err;  // a part of stderr ("" for nothing at all)
  };
  const Row rows[] = {
      {"date " + good, 0, "KIMG0001.JPG: 2004-03-07 09:05:02\n", ""},
      // One file fails: its error on stderr by code, name, meaning and the
      // system's reason; the other file's result on stdout alone.
      {"date " + good + " " + missing, 1, "KIMG0001.JPG: 2004-03-07 09:05:02\n",
       "KIMG0009.JPG: 1 XIF_ERR_OPEN: no file name was given, or the file cannot be opened for reading: No "
       "such "
       "file or directory\n"},
      {"date --bogus " + good, 2, "", "molva date: unknown option --bogus (see molva help date)\n"},
      {"date " + good + " -x", 2, "", "unknown option -x"},
      {"nosuch " + good, 2, "", "molva: no command nosuch"},
      {"", 2, "", "usage: molva"},
      {"date", 2, "", "molva date: missing FILE..."},
      {"date --set 2004-03-07 " + good, 2, "", "is not a date of the form YYYY-MM-DD hh:mm:ss"},
      // A repeated option is an error; a flag takes no value.
      {"date --set \"2004-03-07 09:05:02\" --set=\"2005-01-01 00:00:00\" " + good, 2, "",
       "molva date: --set is given 2 times: give it once"},
      {"rotate --force=yes " + good, 2, "", "--force takes no value"},
      {"--json --csv date " + good, 2, "", "--json, --csv, --tsv and --print exclude each other"},
      {"codes extra", 2, "", "unexpected argument \"extra\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    const test::ToolRun run = RunTool(row.args);
    EXPECT_EQ(run.status, row.status) << run.out << run.err;
    if (row.out.empty()) {
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_TRUE(Has(run.out, row.out)) << run.out;
    }
    if (row.err.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_TRUE(Has(run.err, row.err)) << run.err;
    }
  }
}

// A well-formed file that a command does not handle says why, where a
// broken file keeps the plain answer of its result code.
TEST(Conventions, FilesACommandDoesNotHandleSayWhy) {
  test::TempDir dir;
  CameraJpeg plain;
  plain.exif = false;
  // A progressive frame: the camera JPEG with its SOF0 marker made SOF2
  // (no thumbnail, so the only SOF0 is the frame's).
  CameraJpeg baseline;
  baseline.thumbnail = false;
  std::vector<uint8_t> progressive = baseline.Build();
  for (size_t i = 2; i + 1 < progressive.size(); ++i) {
    if (progressive[i] == 0xFF && progressive[i + 1] == 0xC0) {
      progressive[i + 1] = 0xC2;
      break;
    }
  }
  // An RGB TIFF must have an Exif IFD to be a camera file.
  test::CameraTiff no_exif_tiff;
  no_exif_tiff.kind = test::CameraTiffKind::kRgb;
  no_exif_tiff.exif = false;
  const test::Bytes pcm = test::riff::File(
      "WAVE", test::Join({test::riff::WaveFmt(test::riff::kPcm16At11k), test::riff::WaveData(100)}));
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* command;
    const char* err;
  } rows[] = {
      {"PLAIN.JPG", plain.Build(), "rotate", "not handled by this command: a JPEG without Exif data (37"},
      {"PROG.JPG", progressive, "date",
       "not handled by this command: a progressive JPEG (SOF2), not a baseline one (37"},
      {"PLAIN.TIF", no_exif_tiff.Build(), "rotate",
       "not handled by this command: a TIFF file without an Exif IFD ("},
      {"PCM.WAV", pcm, "date", "not handled by this command: a WAVE file without the camera's exif list"},
      // A kind the command does not read at all.
      {"CAMERA.TIF", test::CameraTiff().Build(), "head",
       "not handled by this command: a TIFF file; molva head reads JPEG files only (37"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = dir.Write(row.name, row.bytes);
    const test::ToolRun run = RunTool(std::string(row.command) + " " + Quoted(file));
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(Has(run.err, row.err)) << run.err;
  }
  // In JSON the reason is a member of the result.
  const test::ToolRun json = RunTool("--json rotate " + Quoted(dir.File("PLAIN.JPG")));
  EXPECT_EQ(nlohmann::json::parse(json.out)[0]["result"]["not_handled"], "a JPEG without Exif data")
      << json.out;
  // wav and avi on another kind of file name the kind it is.
  const std::string jpeg = Quoted(dir.Write("KIMG0001.JPG", Jpeg()));
  for (const char* command : {"wav", "avi"}) {
    const test::ToolRun run = RunTool(std::string(command) + " " + jpeg);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, ": it is a JPEG file (37 XIF_ERR_FORMAT")) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// Out-of-range values are usage errors that say what is allowed.
TEST(Conventions, ValuesOutOfRangeSayWhatIsAllowed) {
  const struct {
    const char* args;
    const char* err;
  } rows[] = {
      {"date --set \"1990-01-01 00:00:00\" x.jpg", "the year is 1997 to 2099, not 1990"},
      {"date --set \"2021-02-30 10:00:00\" x.jpg", "February 2021 has days 01 to 28, not 30"},
      {"date --set \"2024-02-30 10:00:00\" x.jpg", "February 2024 has days 01 to 29, not 30"},
      {"date --set \"2021-04-31 10:00:00\" x.jpg", "April 2021 has days 01 to 30, not 31"},
      {"date --set \"2021-13-01 10:00:00\" x.jpg", "the month is 01 to 12, not 13"},
      {"date --set \"2021-01-01 24:00:00\" x.jpg", "the time is 00:00:00 to 23:59:59, not 24:00:00"},
      {"rotate --set 9 x.jpg", "--set takes a number from 1 to 8, not 9"},
      {"rotate --set 0x10 x.jpg", "--set takes a number from 1 to 8, not 0x10"},
      {"rotate --set six x.jpg", "--set takes a number from 1 to 8, not \"six\""},
      {"check --format 6 x.jpg", "--format is 3, 4, 5, 7, 8, 9, 10 or 256, not \"6\""},
      {"-j 0 date x.jpg", "--jobs takes a number from 1 to 256, not 0"},
      {"--max-file-size 5T date x.jpg", "--max-file-size takes a size of at most 4294967295 bytes"},
      {"memo --set x --code utf8 x.jpg", "--code is ascii, jis, unicode or none, not \"utf8\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    const test::ToolRun run = RunTool(row.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Has(run.err, row.err)) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// Both forms of a value, the three forms of a date, options after the
// files, and "--" ending the options.
TEST(Conventions, OptionForms) {
  test::TempDir dir;
  const std::string file = dir.Write("KIMG0001.JPG", Jpeg());
  for (const std::string& args : {"date --set \"2005-06-07 08:09:10\" " + Quoted(file),
                                  "date --set=\"2005:06:07 08:09:10\" " + Quoted(file),
                                  "date " + Quoted(file) + " --set 2005-06-07T08:09:10"}) {
    SCOPED_TRACE(args);
    test::WriteFile(file, Jpeg());
    const test::ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(RunTool("date " + Quoted(file)).out, "2005-06-07 08:09:10"));
  }
  // A file whose name looks like an option.
  dir.Write("--set", Jpeg());
  const test::ToolRun run =
      test::RunProgram("cd " + Quoted(dir.path()) + " && " + std::string(MOLVA_CLI) + " date -- --set");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "--set: 2004-03-07 09:05:02\n");
}

TEST(Conventions, AFailedWriteToStdoutFails) {
  test::TempDir dir;
  const std::string file = Quoted(dir.Write("KIMG0001.JPG", Jpeg()));
  for (const std::string& args : {"date " + file, "--json date " + file, std::string("--version")}) {
    SCOPED_TRACE(args);
    const test::ToolRun run = RunTool(args + " >/dev/full");
    EXPECT_EQ(run.status, 1);
    if (args != "--version") {
      EXPECT_TRUE(Has(run.err, "the output cannot be written: No space left on device")) << run.err;
    }
  }
}

// Every command's JSON is an array of one object per item, also for one
// file and for none.
TEST(Conventions, JsonIsAlwaysAnArrayOfObjects) {
  test::TempDir dir;
  const std::string file = Quoted(dir.Write("KIMG0001.JPG", Jpeg()));
  const std::string empty = Quoted(dir.path() + "/empty");
  ASSERT_EQ(mkdir((dir.path() + "/empty").c_str(), 0700), 0);
  const struct {
    std::string args;
    size_t items;
  } rows[] = {
      {"gps " + file, 1},
      {"clip " + file, 1},
      {"dirname " + Quoted(dir.path()), 1},
      {"date " + empty, 0},
      {"date " + file + " " + file, 2},
      {"template 7", 1},
      {"rotate " + file, 1},
      {"sample " + Quoted(dir.File("s.jpg")), 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    const test::ToolRun run = RunTool("--json " + row.args);
    const nlohmann::json json = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(json.is_array()) << run.out;
    EXPECT_EQ(json.size(), row.items) << run.out;
    for (const auto& item : json) {
      EXPECT_TRUE(item.is_object());
      EXPECT_TRUE(item.contains("result")) << item.dump();
    }
  }
}

// Folders stand for their camera files; "-" and -@ read names; hidden and
// other files are skipped with a count.
TEST(Conventions, FoldersAndLists) {
  test::TempDir dir;
  const std::string top = dir.path();
  ASSERT_EQ(mkdir((top + "/sub").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((top + "/.hidden").c_str(), 0700), 0);
  dir.Write("b.jpg", Jpeg("2004:01:02 00:00:00"));
  dir.Write("a.JPG", Jpeg("2004:01:01 00:00:00"));
  dir.Write(".c.jpg", Jpeg());
  dir.Write("notes.txt", {'h', 'i'});
  dir.Write("sub/d.jpg", Jpeg("2004:01:04 00:00:00"));
  dir.Write(".hidden/e.jpg", Jpeg());
  const std::string list = top + "/b.jpg\n" + top + "/sub/d.jpg\n";
  dir.Write("list.txt", std::vector<uint8_t>(list.begin(), list.end()));
  const struct {
    std::string args;
    std::string out;
    std::string err;
  } rows[] = {
      {"-p '$FileName' date " + Quoted(top), "a.JPG\nb.jpg\n",
       "molva date: skipped 1 hidden and 2 non-camera files in the folders"},
      {"-p '$FileName' date -r " + Quoted(top), "a.JPG\nb.jpg\nd.jpg\n", "skipped 1 hidden and 2 non-camera"},
      {"-q -p '$FileName' date " + Quoted(top) + " --ext txt --ext .JPG",
       "a.JPG\nb.jpg\nlist.txt\nnotes.txt\n", "notes.txt: 2 XIF_ERR_READ"},
      {"-q -p '$FileName' date " + Quoted(top) + " --ext txt", "list.txt\nnotes.txt\n",
       "list.txt: not handled by this command: not a JPEG, TIFF, RIFF or QuickTime file (37 XIF_ERR_FORMAT"},
      {"-p '$FileName' date -@ " + Quoted(top + "/list.txt"), "b.jpg\nd.jpg\n", ""},
      {"-p '$FileName' date - < " + Quoted(top + "/list.txt"), "b.jpg\nd.jpg\n", ""},
      {"-p '$FileName' date -@ - < " + Quoted(top + "/list.txt"), "b.jpg\nd.jpg\n", ""},
      // A file named on the command line is read whatever its name.
      {"-p '$FileName' date " + Quoted(top + "/.c.jpg"), ".c.jpg\n", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    const test::ToolRun run = RunTool(row.args);
    EXPECT_EQ(run.out, row.out);
    if (row.err.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_TRUE(Has(run.err, row.err)) << run.err;
    }
  }
  const test::ToolRun missing = RunTool("date -@ " + Quoted(top + "/none.txt"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(Has(missing.err, "none.txt: the list cannot be read")) << missing.err;
}

// On several threads the output keeps the order of the files.
TEST(Conventions, ThreadsKeepTheOrderOfTheFiles) {
  test::TempDir dir;
  for (int i = 0; i < 60; ++i) {
    char name[32], date[32];
    std::snprintf(name, sizeof name, "KIMG%04d.JPG", i + 1);
    std::snprintf(date, sizeof date, "2004:03:07 09:%02d:02", i);
    dir.Write(name, Jpeg(date));
  }
  dir.Write("KIMG0030.WAV", {'n', 'o'});  // a failure among them
  const std::string args = "-q date --ext jpg --ext wav " + Quoted(dir.path());
  const test::ToolRun one = RunTool("-j 1 " + args);
  const test::ToolRun many = RunTool("-j 8 " + args);
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(many.status, 1);
  EXPECT_EQ(many.out, one.out);
  EXPECT_EQ(many.err, one.err);
  EXPECT_TRUE(Has(one.out, "KIMG0060.JPG: 2004-03-07 09:59:02\n"));
  EXPECT_EQ(RunTool("-j 8 --json " + args).out, RunTool("-j 1 --json " + args).out);
}

TEST(Conventions, RowsAndTemplates) {
  test::TempDir dir;
  const std::string a = dir.Write("a,1.jpg", Jpeg("2004:03:07 09:05:02"));
  const std::string b = dir.Write("b.jpg", Jpeg("2005:01:02 03:04:05"));
  const std::string missing = dir.File("c.jpg");
  const std::string files = Quoted(a) + " " + Quoted(b) + " " + Quoted(missing);
  const test::ToolRun csv = RunTool("--csv date " + files);
  EXPECT_EQ(csv.status, 1);
  EXPECT_EQ(
      csv.out,
      "file,result.code,result.name,result.meaning,date,from_file_time,result.reason\n"
      "\"" +
          a + "\",0,XIF_OK,success,2004-03-07 09:05:02,false,\n" + b +
          ",0,XIF_OK,success,2005-01-02 03:04:05,false,\n" + missing +
          ",1,XIF_ERR_OPEN,\"no file name was given, or the file cannot be opened for reading\",,false,No "
          "such file or directory\n");
  EXPECT_TRUE(Has(csv.err, "c.jpg: 1 XIF_ERR_OPEN")) << csv.err;
  const test::ToolRun tsv = RunTool("--tsv rotate " + Quoted(a));
  EXPECT_EQ(tsv.out, "file\tresult.code\tresult.name\tresult.meaning\torientation\tmeaning\n" + a +
                         "\t0\tXIF_OK\tsuccess\t1\tupright\n");
  const test::ToolRun print = RunTool("-p '$FileName: ${date} $$ $none' date " + files);
  EXPECT_EQ(print.out, "a,1.jpg: 2004-03-07 09:05:02 $ -\nb.jpg: 2005-01-02 03:04:05 $ -\nc.jpg: - $ -\n");
}

time_t ModificationTime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtime;
}

TEST(Conventions, KeepTimeAndBackup) {
  test::TempDir dir;
  const std::string file = dir.Write("KIMG0001.JPG", Jpeg());
  const std::vector<uint8_t> original = test::ReadFile(file);
  ASSERT_TRUE(test::SetLocalWriteTime(file, 2004, 3, 7, 9, 5, 2));
  const time_t stamp = ModificationTime(file);

  test::ToolRun run = RunTool("rotate --set 3 --keep-time --backup " + Quoted(file));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.out, "the original is kept as " + file + "_original")) << run.out;
  EXPECT_EQ(ModificationTime(file), stamp);
  EXPECT_EQ(test::ReadFile(file + "_original"), original);
  EXPECT_NE(test::ReadFile(file), original);

  // A second edit keeps the first original, and without --keep-time the
  // file gets the time of the edit.
  run = RunTool("--json rotate --set 6 --backup " + Quoted(file));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.out, "\"backup\":{\"name\":\"" + file + "_original\",\"made\":false}")) << run.out;
  EXPECT_EQ(test::ReadFile(file + "_original"), original);
  EXPECT_NE(ModificationTime(file), stamp);

  // A dry run and a refused edit make no backup.
  const std::string other = dir.Write("KIMG0002.JPG", Jpeg());
  run = RunTool("rotate --set 3 --backup --dry-run " + Quoted(other));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(test::FileExists(other + "_original"));
}

}  // namespace
}  // namespace molva
