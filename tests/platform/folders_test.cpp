// Tests of folder listing: the Win32 wildcard semantics as a table of
// patterns and names, and listings of real folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/wildcard.h"
#include "support/test_support.h"

namespace molva::platform {
namespace {

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(Wildcard, Table) {
  const WildcardCase cases[] = {
      {"*.*", "notes.txt", true},
      {"*.*", "notes", true},  // "*.*" matches names without a point too
      {"*.*", "a.b.c", true},
      {"*", "anything", true},
      {"KIM?????.???", "KIM00001.JPG", true},
      {"KIM?????.???", "kim00001.jpg", true},  // letter case is ignored
      {"KIM?????.???", "KIM0001.JPG", true},   // "?" runs match less in front of "."
      {"KIM?????.???", "KIM000012.JPG", false},
      {"KIM?????.???", "KIX00001.JPG", false},
      {"KIM?????.???", "KIM00001.JPEG", false},
      {"????????", "100KESTO", true},
      {"????????", "100KEST", true},  // and at the end of the name
      {"????????", "100KESTOX", false},
      {"????????", "1.2", false},
      {"IM??????", "IM01KIDX", true},
      {"IM??????", "im01kidx", true},
      {"IM??????", "XM01KIDX", false},
      {"?", "ab", false},
      {"a*b", "aXXb", true},
      {"a*b", "aXXc", false},
      {"*.JPG", "x.jpg", true},
      {"*.JPG", "x.jpgx", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

std::vector<std::string> List(const std::string& pattern, std::vector<bool>* folders = nullptr) {
  std::vector<std::string> names;
  FindData data;
  FindHandle find = FindFirst(pattern.c_str(), &data);
  if (find == kInvalidFind) return names;
  do {
    std::string name = data.name;
    if (name == "." || name == "..") continue;
    names.push_back(name);
    if (folders != nullptr) folders->push_back(data.is_folder);
  } while (FindNext(find, &data));
  FindEnd(find);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Folders, ListsCaseInsensitivelyAndTellsFoldersApart) {
  test::TempDir dir;
  dir.Write("KIM00001.JPG", {});
  dir.Write("kim00002.wav", {});
  dir.Write("notes.txt", {});
  std::filesystem::create_directory(dir.File("100KESTO"));

  EXPECT_EQ(List(dir.path() + "/KIM?????.???"), (std::vector<std::string>{"KIM00001.JPG", "kim00002.wav"}));
  std::vector<bool> folders;
  auto names = List(dir.path() + "\\????????", &folders);
  ASSERT_EQ(names, (std::vector<std::string>{"100KESTO"}));
  EXPECT_TRUE(folders[0]);
  EXPECT_EQ(List(dir.path() + "/*.*").size(), 4u);
  EXPECT_TRUE(List(dir.path() + "/NONE*").empty());
  EXPECT_TRUE(List(dir.File("missing") + "/*.*").empty());
}

// Windows also matches a pattern against the 8.3 aliases of long names
// ("KIM000123.JPG" is "KIM0~W2M.JPG" there), so a listing may return more
// names than the pattern fits; what it returns is always the long name of
// an entry, and every name the pattern fits is among them.
TEST(Folders, ListingReturnsLongNames) {
  test::TempDir dir;
  const std::vector<std::string> fitting = {"KIM00002.JPG", "kim00003.jpg"};
  const std::vector<std::string> longer = {"KIM000123.JPG", "KIM00001.JPEG", "LONGNAMEFILE.TXT"};
  for (const auto& name : fitting) dir.Write(name, {});
  for (const auto& name : longer) dir.Write(name, {});
  std::vector<std::string> names = List(dir.File("KIM?????.???"));
  for (const auto& name : fitting) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  std::vector<std::string> all = dir.List();
  for (const auto& name : names) {
    EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name << " is not a long name";
    EXPECT_EQ(name.find('~'), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace molva::platform
