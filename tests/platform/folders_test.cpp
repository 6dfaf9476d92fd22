// Tests of folder listing: the Win32 wildcard semantics as a table of
// patterns and names, and listings of real folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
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
  mkdir(dir.File("100KESTO").c_str(), 0755);

  EXPECT_EQ(List(dir.path() + "/KIM?????.???"),
            (std::vector<std::string>{"KIM00001.JPG", "kim00002.wav"}));
  std::vector<bool> folders;
  auto names = List(dir.path() + "\\????????", &folders);
  ASSERT_EQ(names, (std::vector<std::string>{"100KESTO"}));
  EXPECT_TRUE(folders[0]);
  EXPECT_EQ(List(dir.path() + "/*.*").size(), 4u);
  EXPECT_TRUE(List(dir.path() + "/NONE*").empty());
  EXPECT_TRUE(List(dir.File("missing") + "/*.*").empty());
}

TEST(Text, AlphaNumeric) {
  EXPECT_TRUE(IsCharAlphaNumeric('a'));
  EXPECT_TRUE(IsCharAlphaNumeric('Z'));
  EXPECT_TRUE(IsCharAlphaNumeric('5'));
  EXPECT_FALSE(IsCharAlphaNumeric('_'));
  EXPECT_FALSE(IsCharAlphaNumeric(' '));
  EXPECT_FALSE(IsCharAlphaNumeric('-'));
  EXPECT_FALSE(IsCharAlphaNumeric(static_cast<char>(0xE9)));
}

TEST(Text, CharNextStepsWholeCharacters) {
  const char* s = "a\xC3\xA9\xE3\x83\x95\\";  // a, e-acute, katakana fu, backslash
  const char* p = CharNext(s);
  EXPECT_EQ(p - s, 1);
  p = CharNext(p);
  EXPECT_EQ(p - s, 3);
  p = CharNext(p);
  EXPECT_EQ(p - s, 6);
  p = CharNext(p);
  EXPECT_EQ(p - s, 7);
  EXPECT_EQ(CharNext(p), p);  // never beyond the zero byte
  const char* broken = "\xE3\x83";  // a cut sequence steps byte by byte
  EXPECT_EQ(CharNext(broken) - broken, 1);
}

}  // namespace
}  // namespace molva::platform
