// The list conventions on a card-sized tree, through the real binary: a
// generated tree of a few thousand files in nested folders (pictures,
// sounds, hidden files, files of other kinds) read by folder with -r, by a
// list on stdin and in a file, on threads by default, with every file
// reported once, in the order of the walk, and the skipped files counted.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/camera_files.h"
#include "support/media_builders.h"
#include "support/test_support.h"
#include "support/tool_run.h"

namespace molva {
namespace {

using test::Quoted;
using test::RunTool;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t Lines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// DCIM/1NNKESTO (8 folders), each with 3 subfolders of 100 pictures and 5
// sounds, a hidden file and 10 files of other kinds; pictures numbered in
// walk order, each recorded at its own minute.
struct Tree {
  static constexpr int kFolders = 8, kSubfolders = 3, kPictures = 100, kSounds = 5, kOther = 10;
  static constexpr int kCameraFiles = kFolders * kSubfolders * (kPictures + kSounds);
  static constexpr int kHidden = kFolders * kSubfolders, kNonCamera = kFolders * kSubfolders * kOther;

  test::TempDir dir;
  std::string top;
  std::vector<std::string> pictures;  // in walk order

  Tree() {
    top = dir.path() + "/DCIM";
    mkdir(top.c_str(), 0700);
    const std::vector<uint8_t> sound = test::riff::CameraWave();
    int n = 0;
    for (int f = 0; f < kFolders; ++f) {
      char folder[64];
      std::snprintf(folder, sizeof folder, "%s/%03dKESTO", top.c_str(), 100 + f);
      mkdir(folder, 0700);
      for (int s = 0; s < kSubfolders; ++s) {
        const std::string sub = std::string(folder) + "/s" + std::to_string(s);
        mkdir(sub.c_str(), 0700);
        for (int p = 0; p < kPictures; ++p, ++n) {
          char name[32], date[32];
          std::snprintf(name, sizeof name, "/KIMG%04d.JPG", p + 1);
          std::snprintf(date, sizeof date, "2004:03:%02d %02d:%02d:00", 1 + n / 1440, n / 60 % 24, n % 60);
          test::CameraJpeg jpeg;
          jpeg.thumbnail = false;
          jpeg.date_time_original = date;
          test::WriteFile(sub + name, jpeg.Build());
          pictures.push_back(sub + name);
        }
        for (int w = 0; w < kSounds; ++w) {
          test::WriteFile(sub + "/KSND000" + std::to_string(w + 1) + ".WAV", sound);
        }
        test::WriteFile(sub + "/.thumbs", {'x'});
        for (int o = 0; o < kOther; ++o) test::WriteFile(sub + "/notes" + std::to_string(o) + ".txt", {'h'});
      }
    }
  }
};

TEST(FolderTree, ListsOfAFewThousandFiles) {
  const Tree tree;
  const std::string top = Quoted(tree.top);
  const std::string skipped = "skipped " + std::to_string(Tree::kHidden) + " hidden and " +
                              std::to_string(Tree::kNonCamera) + " non-camera files in the folders";

  // Every camera file once, on threads (the default for such a list), in
  // the order one thread gives; the skipped files counted on stderr.
  const test::ToolRun threads = RunTool("-p '$Directory/$FileName' date -r " + top);
  const test::ToolRun one = RunTool("-j 1 -p '$Directory/$FileName' date -r " + top);
  EXPECT_EQ(threads.status, 0) << threads.err;
  EXPECT_EQ(Lines(threads.out), static_cast<size_t>(Tree::kCameraFiles));
  EXPECT_EQ(threads.out, one.out);
  EXPECT_TRUE(Has(threads.err, skipped)) << threads.err;
  std::string walked_pictures;
  size_t from = 0;
  for (size_t to; (to = threads.out.find('\n', from)) != std::string::npos; from = to + 1) {
    const std::string line = threads.out.substr(from, to - from);
    if (line.size() > 4 && line.compare(line.size() - 4, 4, ".JPG") == 0) walked_pictures += line + "\n";
  }
  std::string expected_pictures;
  for (const std::string& p : tree.pictures) expected_pictures += p + "\n";
  EXPECT_EQ(walked_pictures, expected_pictures);

  // The pictures by extension, as JSON: one object per file, each with its
  // own date.
  const test::ToolRun json = RunTool("-q --json date -r --ext jpg " + top);
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.err, "");
  const nlohmann::json files = nlohmann::json::parse(json.out);
  ASSERT_TRUE(files.is_array());
  ASSERT_EQ(files.size(), tree.pictures.size());
  EXPECT_EQ(files[0]["file"], tree.pictures[0]);
  EXPECT_EQ(files.back()["file"], tree.pictures.back());
  EXPECT_EQ(files.back()["date"], "2004-03-02 15:59:00");

  // The same names from find on stdin and from a list file; a row per file.
  const std::string find = "find " + top + " -name '*.JPG' | sort | ";
  const test::ToolRun piped = test::RunProgram(find + MOLVA_CLI + " -q --csv date -@ -");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(Lines(piped.out), tree.pictures.size() + 1);  // and the header
  const std::string list = tree.dir.File("list.txt");
  ASSERT_EQ(test::RunProgram(find + "cat > " + Quoted(list)).status, 0);
  const test::ToolRun listed = RunTool("-q --csv date -@ " + Quoted(list));
  EXPECT_EQ(listed.out, piped.out);

  // An edit over the whole tree, on threads, then read back.
  const test::ToolRun edit = RunTool("-q rotate --set 6 -r --ext jpg " + top);
  EXPECT_EQ(edit.status, 0) << edit.err;
  const test::ToolRun rotated = RunTool("-q -p '$orientation' rotate -r --ext jpg " + top);
  std::string sixes;
  for (size_t i = 0; i < tree.pictures.size(); ++i) sixes += "6\n";
  EXPECT_EQ(rotated.out, sixes);
}

}  // namespace
}  // namespace molva
