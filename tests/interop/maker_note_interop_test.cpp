// Maker notes through every edit of the tool, against an independent
// reader: each editing command runs on a copy of every file of the corpus,
// and exiftool decodes the whole maker note of the original and of the
// edited copy ("exiftool -j -G1 -n -MakerNotes:all", with its warnings
// about maker notes). An edit either leaves the maker note as exiftool
// reads it, or refuses the file and leaves it byte for byte. Forced, an
// edit whose loss report names nothing in the maker note keeps it as well.
// exiftool runs once over all originals and once over all copies. Skips
// itself without exiftool or the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace molva {
namespace {

std::string Quote(const std::string& path) { return "'" + path + "'"; }

// The edits of the tool, by their names for "molva loss --edit". The
// format-3 conversion (modify) is left out: it marks the maker note on
// purpose. The tool has no GPS edit (GPS data is only read).
struct Edit {
  const char* name;
  const char* command;
  const char* arguments;  // behind "molva COMMAND FILE"; rewrite writes FILE itself
};
constexpr Edit kEdits[] = {
    {"rewrite", "rewrite", ""},
    {"date", "date", "--set '2003-01-05 09:05:03'"},
    {"memo", "memo", "--set 'corpus memo' --code ascii"},
    {"rotate", "rotate", "--set 6"},
    {"related", "related", "--set KSOU0001.WAV"},
    {"clip", "clip", "--store "},  // the clip file's path follows
    {"kmeta", "kmeta", "--set --names a,b --text corpus"},
    {"kmeta-long", "kmeta", "--set --names a,b --text corpus --long"},
    {"segorder", "segorder", ""},
};

// Every file of the corpus but its README.
std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(test::CorpusFile(""))) {
    if (entry.is_regular_file() && entry.path().filename() != "README.md") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// What exiftool decodes of each file's maker note: its "Group:Tag": value
// members (and its warnings about maker notes), one string each, by file.
// One exiftool run over all the files.
std::map<std::string, std::set<std::string>> MakerNotes(const std::vector<std::string>& files) {
  std::string command = "exiftool -j -G1 -n -MakerNotes:all -Warning";
  for (const std::string& f : files) command += " " + Quote(f);
  std::istringstream out(test::RunCommand(command + " 2>/dev/null"));
  std::map<std::string, std::set<std::string>> notes;
  std::set<std::string>* current = nullptr;
  const std::string source = "\"SourceFile\": \"";
  for (std::string line; std::getline(out, line);) {
    while (!line.empty() && (line.back() == ',' || line.back() == ']' || line.back() == '}')) line.pop_back();
    const size_t start = line.find_first_not_of(" [{");
    if (start == std::string::npos) continue;
    line.erase(0, start);
    if (line.compare(0, source.size(), source) == 0) {
      current = &notes[line.substr(source.size(), line.size() - source.size() - 1)];
    } else if (current != nullptr && (line.rfind("\"ExifTool:Warning\"", 0) != 0 ||
                                      Lower(line).find("maker") != std::string::npos)) {
      current->insert(line);
    }
  }
  return notes;
}

// The files whose loss report for the edit names something in the maker
// note or its camera information: one "molva --json loss" run over all.
std::set<std::string> MakerNoteLosses(const std::vector<std::string>& files, const Edit& edit) {
  std::string command = std::string(MOLVA_CLI) + " --json loss --edit " + edit.name;
  for (const std::string& f : files) command += " " + Quote(f);
  const std::string out = test::RunCommand(command + " 2>/dev/null");
  std::set<std::string> lossy;
  const std::string key = "{\"file\":\"";
  for (size_t at = out.find(key); at != std::string::npos;) {
    const size_t name_at = at + key.size();
    const size_t next = out.find(key, name_at);
    const std::string entry = out.substr(at, next == std::string::npos ? std::string::npos : next - at);
    if (entry.find("\"place\":\"maker note\"") != std::string::npos ||
        entry.find("\"place\":\"camera information\"") != std::string::npos) {
      lossy.insert(out.substr(name_at, out.find('"', name_at) - name_at));
    }
    at = next;
  }
  return lossy;
}

TEST(MakerNoteInterop, EveryEditKeepsTheMakerNoteOrRefuses) {
  if (!test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  test::TempDir dir;
  const std::string clip = dir.Write("CLIP.BIN", {'c', 'l', 'i', 'p', 0x00, 0xFF, 0x10});
  const std::vector<std::string> originals = CorpusFiles();
  ASSERT_FALSE(originals.empty());
  const auto before = MakerNotes(originals);

  // Each edit on its own copies, plain and forced: the copy and the
  // original it came from, for the edits that were made.
  std::vector<std::pair<std::string, std::string>> made;
  for (const Edit& edit : kEdits) {
    const std::set<std::string> lossy = MakerNoteLosses(originals, edit);
    for (const bool force : {false, true}) {
      const std::string folder = dir.File(std::string(edit.name) + (force ? "-force" : ""));
      std::filesystem::create_directory(folder);
      for (const std::string& original : originals) {
        const std::string name = std::filesystem::path(original).filename();
        // Forced, only where the report names no loss in the maker note.
        if (force && lossy.count(original) != 0) continue;
        SCOPED_TRACE(name + ", " + edit.name + (force ? " --force" : ""));
        const std::vector<uint8_t> bytes = test::ReadFile(original);
        const std::string copy = folder + "/" + name;
        test::WriteFile(copy, bytes);
        std::string arguments = edit.arguments;
        if (std::string(edit.name) == "rewrite") arguments = Quote(copy);
        if (std::string(edit.name) == "clip") arguments += Quote(clip);
        int status = -1;
        const std::string out =
            test::RunCommand(std::string(MOLVA_CLI) + " " + edit.command + " " + Quote(copy) + " " +
                                 arguments + (force ? " --force" : "") + " 2>&1",
                             &status);
        if (status == 0) {
          made.push_back({copy, original});
        } else {
          EXPECT_EQ(test::ReadFile(copy), bytes) << "an edit that was not made changed the file:\n" << out;
        }
      }
    }
  }

  std::vector<std::string> copies;
  for (const auto& [copy, original] : made) copies.push_back(copy);
  ASSERT_FALSE(copies.empty());
  const auto after = MakerNotes(copies);
  for (const auto& [copy, original] : made) {
    SCOPED_TRACE(copy);
    auto a = after.find(copy);
    auto b = before.find(original);
    ASSERT_NE(a, after.end()) << "exiftool did not read the edited file";
    ASSERT_NE(b, before.end()) << "exiftool did not read the original";
    std::vector<std::string> lost, gained;
    std::set_difference(b->second.begin(), b->second.end(), a->second.begin(), a->second.end(),
                        std::back_inserter(lost));
    std::set_difference(a->second.begin(), a->second.end(), b->second.begin(), b->second.end(),
                        std::back_inserter(gained));
    std::string diff;
    for (const std::string& line : lost) diff += "  - " + line + "\n";
    for (const std::string& line : gained) diff += "  + " + line + "\n";
    EXPECT_TRUE(diff.empty()) << "the maker note as exiftool reads it changed:\n" << diff;
  }
}

}  // namespace
}  // namespace molva
