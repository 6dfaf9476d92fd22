// Tests of "molva rename": by recording date into a pattern and into the
// next free DCF names, a picture and its sound kept together (a format-4
// pair recording its new names), never over an existing file, files that
// stay where they are with the reason, the summary, the usage errors, and
// a dry run over a generated tree of a few thousand files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/camera_files.h"
#include "support/media_builders.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"
#include "support/tool_run.h"

namespace molva {
namespace {

namespace fs = std::filesystem;
namespace riff = test::riff;
using test::CameraJpeg;
using test::Quoted;
using test::RunTool;
using test::TempDir;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A DCF picture (format type 7) with the recording date in the Exif form.
std::vector<uint8_t> Picture(const std::string& date = "2004:03:07 09:05:02") {
  CameraJpeg jpeg;
  jpeg.model = "QX-7";
  jpeg.date_time_original = date;
  return jpeg.Build();
}

// A format-4 picture and its sound, each recording the other's name.
std::vector<uint8_t> Picture4(const std::string& sound) {
  CameraJpeg jpeg = CameraJpeg::Format4();
  jpeg.related_sound_file = false;
  auto extra = jpeg.extra;
  jpeg.extra = [=](test::TiffBuilder& t) {
    extra(t);
    t.Exif().Ascii(40964, sound);
  };
  return jpeg.Build();
}
std::vector<uint8_t> Sound4(const std::string& picture) { return riff::CameraWave4(picture).data(); }

// Every file under a folder by its path from there, with its bytes.
std::map<std::string, std::vector<uint8_t>> Tree(const std::string& root) {
  std::map<std::string, std::vector<uint8_t>> files;
  std::error_code error;
  for (const auto& e : fs::recursive_directory_iterator(root, error)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = test::ReadFile(e.path().string());
  }
  return files;
}

std::string RelatedOf(const std::string& file) { return RunTool("related " + Quoted(file)).out; }

TEST(RenameCli, ByDateKeepsPairsTogetherAndNeverOverwrites) {
  TempDir from, to;
  const std::vector<uint8_t> picture = Picture(), sound = riff::CameraWave().data();
  const std::string with_sound = from.Write("KIMG0007.JPG", picture);
  from.Write("KIMG0007.WAV", sound);  // not listed: found beside its picture
  const std::string alone = from.Write("KIMG0008.JPG", Picture());
  const std::string picture4 = from.Write("KIM00009.JPG", Picture4("KIM00009.WAV"));
  const std::string sound4 = from.Write("KIM00009.WAV", Sound4("KIM00009.JPG"));
  const std::string undated = from.Write("KIMG0010.JPG", Picture(""));
  const std::string notes = from.Write("notes.txt", {'h', 'i', '\n'});
  // The pair's sound name is taken: both move on to _1; the picture alone
  // still takes the free .JPG name.
  fs::create_directories(to.File("2004/03/07"));
  const std::string taken = to.Write("2004/03/07/090502.WAV", {9, 9, 9});

  std::string files;
  for (const std::string& f : {with_sound, alone, sound4, picture4, undated, notes}) files += " " + Quoted(f);
  const test::ToolRun run = RunTool("rename" + files + " --to " + Quoted(to.path()) + " --by date");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const std::string day = to.path() + "/2004/03/07/";
  EXPECT_TRUE(Has(run.out, with_sound + " -> " + day + "090502_1.JPG")) << run.out;
  EXPECT_TRUE(Has(run.out, from.File("KIMG0007.WAV") + " -> " + day + "090502_1.WAV")) << run.out;
  EXPECT_TRUE(Has(run.out, alone + " -> " + day + "090502.JPG")) << run.out;
  EXPECT_TRUE(Has(run.out, undated + ": left where it is: it holds no recording date")) << run.out;
  EXPECT_TRUE(Has(run.out, notes + ": left where it is: not a picture, sound or movie")) << run.out;
  EXPECT_TRUE(Has(run.out, "moved 5 files, skipped 2, failed 0")) << run.out;

  const auto moved = Tree(to.path());
  EXPECT_EQ(moved.at("2004/03/07/090502.WAV"), (std::vector<uint8_t>{9, 9, 9}));
  EXPECT_EQ(moved.at("2004/03/07/090502_1.JPG"), picture);  // renamed byte for byte
  EXPECT_EQ(moved.at("2004/03/07/090502_1.WAV"), sound);
  EXPECT_EQ(moved.count("2004/03/07/090502.JPG"), 1u);
  // The format-4 pair (dated as the others) records its new names.
  ASSERT_EQ(moved.count("2004/03/07/090502_2.JPG"), 1u) << run.out;
  EXPECT_TRUE(Has(RelatedOf(day + "090502_2.JPG"), "090502_2.WAV")) << RelatedOf(day + "090502_2.JPG");
  EXPECT_TRUE(Has(RelatedOf(day + "090502_2.WAV"), "090502_2.JPG"));
  EXPECT_EQ(from.List(), (std::vector<std::string>{"KIMG0010.JPG", "notes.txt"}));
}

// The fields of a pattern, shown by a dry run that moves nothing.
TEST(RenameCli, PatternFields) {
  TempDir from, to;
  const std::string file = from.Write("KIMG0001.JPG", Picture("2004:03:07 09:05:02"));
  const struct {
    const char* pattern;
    const char* path;  // below DIR
  } rows[] = {
      {"%Y/%m/%d/%H%M%S.%e", "2004/03/07/090502.JPG"},
      {"%y%m%d-%f", "040307-KIMG0001.JPG"},  // the extension added
      {"%Y/%f.%e", "2004/KIMG0001.JPG"},
      {"100%%/%H%M", "100%/0905.JPG"},
      {"%d.%m.%Y %H.%M.%S.jpeg", "07.03.2004 09.05.02.jpeg.JPG"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pattern);
    const test::ToolRun run = RunTool("rename " + Quoted(file) + " --to " + Quoted(to.path()) +
                                      " --by date --dry-run --pattern " + Quoted(row.pattern));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, file + " would go to " + to.path() + "/" + row.path)) << run.out;
    EXPECT_TRUE(Has(run.out, "dry run: would move 1 file, skipped 0, failed 0")) << run.out;
  }
  EXPECT_TRUE(Tree(to.path()).empty());
  EXPECT_EQ(from.List(), (std::vector<std::string>{"KIMG0001.JPG"}));
}

TEST(RenameCli, UsageErrors) {
  TempDir dir;
  const std::string file = dir.Write("KIMG0001.JPG", Picture());
  const std::string to = " --to " + Quoted(dir.File("out"));
  for (const std::string& args :
       {"--by date " + Quoted(file), to + " " + Quoted(file), to + " --by name " + Quoted(file),
        to + " --by date --pattern '%Q' " + Quoted(file),
        to + " --by date --pattern '../up/%Y' " + Quoted(file),
        to + " --by date --pattern /abs/%Y " + Quoted(file), to + " --by date --pattern 'x/' " + Quoted(file),
        to + " --by dcf --pattern %Y " + Quoted(file),
        to + " --by dcf " + Quoted(file)}) {  // --by dcf needs an existing folder
    SCOPED_TRACE(args);
    const test::ToolRun run = RunTool("rename " + args);
    EXPECT_EQ(run.status, 2) << run.err;
  }
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"KIMG0001.JPG"}));
}

TEST(RenameCli, ByDcfTakesTheNextFreeNames) {
  TempDir from, to;
  to.Write("KIMG0041.JPG", Picture());
  const std::vector<uint8_t> picture = Picture();
  const std::string with_sound = from.Write("IMG_1.JPG", picture);
  from.Write("IMG_1.WAV", riff::CameraWave().data());
  const std::string sound_alone = from.Write("memo.wav", riff::CameraWave().data());
  const std::string movie = from.Write("clip.avi", riff::CameraAvi().data());
  const std::string picture4 = from.Write("KIM00009.JPG", Picture4("KIM00009.WAV"));
  from.Write("KIM00009.WAV", Sound4("KIM00009.JPG"));
  const std::string combined =
      from.Write("KXW00001.KXW",
                 test::combined::File(test::combined::PadTo1024(test::Bytes(Picture())), riff::CameraWave()));
  std::string args;
  for (const std::string& f : {with_sound, sound_alone, movie, picture4, combined}) args += " " + Quoted(f);
  args += " --to " + Quoted(to.path()) + " --by dcf";

  // The dry run names what the run then does.
  const test::ToolRun dry = RunTool("rename" + args + " --dry-run");
  EXPECT_EQ(dry.status, 0) << dry.err;
  const test::ToolRun run = RunTool("rename" + args);
  EXPECT_EQ(run.status, 0) << run.err;
  std::string expected = dry.out;
  for (size_t at; (at = expected.find(" would go to ")) != std::string::npos;)
    expected.replace(at, 13, " -> ");
  expected.replace(expected.find("dry run: would move"), 19, "moved");
  EXPECT_EQ(run.out, expected);

  const std::string d = to.path() + "/";
  EXPECT_TRUE(Has(run.out, with_sound + " -> " + d + "KIMG0042.JPG")) << run.out;
  EXPECT_TRUE(Has(run.out, from.File("IMG_1.WAV") + " -> " + d + "KIMG0042.WAV")) << run.out;
  EXPECT_TRUE(Has(run.out, sound_alone + " -> " + d + "KSOU0043.WAV")) << run.out;
  EXPECT_TRUE(Has(run.out, movie + " -> " + d + "KMOV0044.AVI")) << run.out;
  EXPECT_TRUE(Has(run.out, picture4 + " -> " + d + "KIM00001.JPG")) << run.out;
  EXPECT_TRUE(Has(run.out, combined + ": left where it is: a combined file has no DCF name")) << run.out;
  EXPECT_TRUE(Has(run.out, "moved 6 files, skipped 1, failed 0")) << run.out;
  EXPECT_EQ(Tree(to.path()).at("KIMG0042.JPG"), picture);
  EXPECT_TRUE(Has(RelatedOf(d + "KIM00001.JPG"), "KIM00001.WAV"));
  EXPECT_TRUE(Has(RelatedOf(d + "KIM00001.WAV"), "KIM00001.JPG"));
  EXPECT_EQ(from.List(), (std::vector<std::string>{"KXW00001.KXW"}));

  // JSON: one object per item.
  const std::string more = from.Write("IMG_2.JPG", Picture());
  const test::ToolRun json =
      RunTool("--json rename " + Quoted(more) + " --to " + Quoted(to.path()) + " --by dcf");
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(Has(json.out, "\"file\":\"" + more + "\",\"sound_file\":null,\"action\":\"moved\",\"to\":\"" +
                                d + "KIMG0045.JPG\",\"sound_to\":null"))
      << json.out;
}

// To another file system (where the machine has one): copied, flushed,
// and only then the original removed.
TEST(RenameCli, AcrossFileSystemsCopiesThenRemoves) {
  TempDir from;
  struct stat shm {
  }, here{};
  if (stat("/dev/shm", &shm) != 0 || stat(from.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
      access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second file system to move to";
  }
  const std::string to = "/dev/shm/molva-rename-" + std::to_string(getpid());
  const std::vector<uint8_t> picture = Picture(), sound = riff::CameraWave().data();
  const std::string file = from.Write("KIMG0001.JPG", picture);
  from.Write("KIMG0001.WAV", sound);
  const test::ToolRun run = RunTool("rename " + Quoted(file) + " --to " + Quoted(to) + " --by date");
  EXPECT_EQ(run.status, 0) << run.err;
  const auto moved = Tree(to);
  fs::remove_all(to);
  EXPECT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved.at("2004/03/07/090502.JPG"), picture);
  EXPECT_EQ(moved.at("2004/03/07/090502.WAV"), sound);
  EXPECT_TRUE(from.List().empty());
}

// A dry run over a card-like tree of a few thousand files: every file
// named, nothing moved, in a few seconds.
TEST(RenameCli, DryRunOverAGeneratedTree) {
  TempDir card, to;
  constexpr int kFolders = 20, kPictures = 80;  // each picture with a sound: 3200 files
  const std::vector<uint8_t> sound = riff::CameraWave().data();
  for (int f = 0; f < kFolders; ++f) {
    char folder[32];
    std::snprintf(folder, sizeof folder, "DCIM/%03dKESTO", 100 + f);
    fs::create_directories(card.File(folder));
    for (int p = 1; p <= kPictures; ++p) {
      char name[64], date[32];
      std::snprintf(name, sizeof name, "%s/KIMG%04d", folder, p);
      // Two files of each second: names that collide and get _1.
      std::snprintf(date, sizeof date, "2004:03:%02d 09:%02d:00", 1 + f, p / 2);
      card.Write(std::string(name) + ".JPG", Picture(date));
      card.Write(std::string(name) + ".WAV", sound);
    }
  }
  const auto start = std::chrono::steady_clock::now();
  const test::ToolRun run =
      RunTool("-q rename -r " + Quoted(card.path()) + " --to " + Quoted(to.path()) + " --by date --dry-run");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.out, "dry run: would move 3200 files, skipped 0, failed 0")) << run.err;
  EXPECT_TRUE(Has(run.out, card.File("DCIM/119KESTO/KIMG0080.WAV") + " would go to " + to.path() +
                               "/2004/03/20/094000.WAV"))
      << run.out.substr(0, 400);
  EXPECT_TRUE(Has(run.out, card.File("DCIM/119KESTO/KIMG0079.WAV") + " would go to " + to.path() +
                               "/2004/03/20/093900_1.WAV"));
  EXPECT_TRUE(Tree(to.path()).empty());
  EXPECT_LT(seconds, 60.0);
  std::printf("rename --dry-run over %d files: %.2f s\n", kFolders * kPictures * 2, seconds);
}

}  // namespace
}  // namespace molva
