// Tests of multibyte-safe path splitting.
#include <gtest/gtest.h>

#include "core/paths.h"

namespace molva {
namespace {

// Checks how a path is cut into folder, base and extension, and how a folder and a name are
// joined. Each table row pairs an input with the three pieces expected from SplitPath; put end to
// end, they give the input back.
struct SplitCase {
  const char* name;
  const char* folder;
  const char* base;
  const char* extension;
};

// The extension starts at the last dot after the last separator, so "file.tar.gz" yields ".gz"
// while the dot in "dir.d/noext" yields none.
TEST(Paths, SplitTable) {
  const SplitCase cases[] = {
      {"C:\\DCIM\\100KESTO\\KIMG0001.JPG", "C:\\DCIM\\100KESTO\\", "KIMG0001", ".JPG"},
      {"/media/u/CARD/DCIM/100KESTO/KIMG0001.JPG", "/media/u/CARD/DCIM/100KESTO/", "KIMG0001", ".JPG"},
      {"mixed/dir\\file.tar.gz", "mixed/dir\\", "file.tar", ".gz"},
      {"noext", "", "noext", ""},
      {"dir.d/noext", "dir.d/", "noext", ""},
      {"trailing\\", "trailing\\", "", ""},
      // UTF-8: the bytes of a multibyte character are never a separator.
      {"\xE5\x86\x99\xE7\x9C\x9F/\xE7\x94\xBB\xE5\x83\x8F.jpg", "\xE5\x86\x99\xE7\x9C\x9F/",
       "\xE7\x94\xBB\xE5\x83\x8F", ".jpg"},
  };
  for (const auto& c : cases) {
    PathParts p = SplitPath(c.name);
    EXPECT_EQ(p.folder, c.folder) << c.name;
    EXPECT_EQ(p.base, c.base) << c.name;
    EXPECT_EQ(p.extension, c.extension) << c.name;
  }
}

TEST(Paths, LastSeparatorAndJoin) {
  EXPECT_EQ(LastSeparator("a\\b/c"), 3u);
  EXPECT_EQ(LastSeparator("abc"), std::string::npos);
  EXPECT_EQ(LastSeparator(nullptr), std::string::npos);
  // A backslash is added only when a non-empty folder lacks a closing separator.
  EXPECT_EQ(JoinPath("dir", "f.jpg"), "dir\\f.jpg");
  EXPECT_EQ(JoinPath("dir/", "f.jpg"), "dir/f.jpg");
  EXPECT_EQ(JoinPath("", "f.jpg"), "f.jpg");
}

}  // namespace
}  // namespace molva
