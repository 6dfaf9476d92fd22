// Tests of the Win32 backend's character services and drives. The
// multibyte tests need the system code page 932 (the test run under Wine
// sets it); elsewhere they skip.
#include <gtest/gtest.h>
#include <windows.h>
// platform.h has functions of these names.
#undef CharNext
#undef IsCharAlphaNumeric

#include <string>

#include "core/loader.h"
#include "core/paths.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace molva::platform {
namespace {

// "表" in code page 932 is 0x95 0x5C: its trail byte is the backslash.
constexpr char kHyo[] = "\x95\x5C";

class CodePage932 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != 932) GTEST_SKIP() << "the system code page is " << GetACP() << ", not 932";
  }
};

TEST_F(CodePage932, CharNextStepsOverDoubleByteCharacters) {
  const std::string s = std::string("a") + kHyo + "\\";
  const char* p = CharNext(s.c_str());
  EXPECT_EQ(p - s.c_str(), 1);
  p = CharNext(p);
  EXPECT_EQ(p - s.c_str(), 3);  // the whole of 0x95 0x5C
  p = CharNext(p);
  EXPECT_EQ(p - s.c_str(), 4);
  EXPECT_EQ(CharNext(p), p);  // never beyond the zero byte
  const char lead_only[] = "\x95";
  EXPECT_EQ(CharNext(lead_only), lead_only + 1);  // a lead byte before the end steps one
}

TEST_F(CodePage932, TrailByteIsNotASeparator) {
  const std::string name = std::string("DCIM\\") + kHyo + ".JPG";
  EXPECT_EQ(LastSeparator(name.c_str()), 4u);
  PathParts parts = SplitPath(name.c_str());
  EXPECT_EQ(parts.folder, "DCIM\\");
  EXPECT_EQ(parts.base, kHyo);
  EXPECT_EQ(parts.extension, ".JPG");
  EXPECT_EQ(LastSeparator(kHyo), std::string::npos);
}

TEST_F(CodePage932, ClassificationOfLeadBytes) {
  EXPECT_TRUE(IsCharAlphaNumeric('a'));
  EXPECT_TRUE(IsCharAlphaNumeric('7'));
  EXPECT_FALSE(IsCharAlphaNumeric('_'));
  EXPECT_FALSE(IsCharAlphaNumeric('\x95'));  // a lead byte alone is no letter
}

// A file whose name ends in the trail byte 0x5C is created, listed and
// replaced in its own folder, not in a folder named by its lead byte.
TEST_F(CodePage932, FilesWithDoubleByteNames) {
  test::TempDir dir;
  const std::string name = dir.path() + "\\" + kHyo + ".JPG";
  FileHandle f = FileCreateAlways(name.c_str());
  ASSERT_NE(f, kInvalidFile);
  FileClose(f);

  FindData data;
  FindHandle find = FindFirst((dir.path() + "\\*.JPG").c_str(), &data);
  ASSERT_NE(find, kInvalidFind);
  EXPECT_EQ(std::string(data.name), std::string(kHyo) + ".JPG");
  FindEnd(find);

  MemBlock block = test::MakeBlock({'n', 'e', 'w'});
  EXPECT_EQ(ReplaceFileFromBlock(block, name.c_str(), 3), XIF_OK);
  MemFree(block);
  FileHandle g = FileOpenRead(name.c_str());
  ASSERT_NE(g, kInvalidFile);
  char bytes[4] = {};
  uint32_t done = 0;
  EXPECT_TRUE(FileRead(g, bytes, sizeof bytes, &done));
  FileClose(g);
  EXPECT_EQ(std::string(bytes, done), "new");
  EXPECT_EQ(dir.List().size(), 1u);  // the temporary file is gone

  // A folder whose name ends in the trail byte holds its own files.
  const std::string folder = dir.path() + "\\" + kHyo;
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  EXPECT_NE(FileAttributes(folder.c_str()) & kAttributeDirectory, 0u);
  MemBlock second = test::MakeBlock({'x'});
  EXPECT_EQ(WriteBlockToFile(second, 1, (folder + "\\A.JPG").c_str()), XIF_OK);
  MemFree(second);
  EXPECT_NE(FileAttributes((folder + "\\A.JPG").c_str()), kInvalidAttributes);
}

TEST(Drives, SplitDrive) {
  struct Case {
    const char* path;
    const char* drive;
    const char* rest;
  };
  const Case cases[] = {
      {"C:\\DCIM\\100KESTO\\KIMG0001.JPG", "C:", "\\DCIM\\100KESTO\\KIMG0001.JPG"},
      {"c:\\", "c:", "\\"},
      {"D:\\DCIM\\..\\X.JPG", "D:", "\\X.JPG"},  // the full form, as the system gives it
      {"\\\\server\\share\\DCIM\\X.JPG", "\\\\server\\share", "\\DCIM\\X.JPG"},
  };
  for (const Case& c : cases) {
    std::string drive, rest;
    ASSERT_TRUE(SplitDrive(c.path, &drive, &rest)) << c.path;
    EXPECT_EQ(drive, c.drive) << c.path;
    EXPECT_EQ(rest, c.rest) << c.path;
  }
  // A relative name lies on the current drive.
  char current[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, current), 0u);
  std::string drive, rest;
  ASSERT_TRUE(SplitDrive("X.JPG", &drive, &rest));
  EXPECT_EQ(drive, std::string(current, 2));
  EXPECT_EQ(rest.substr(rest.size() - 6), "\\X.JPG");
  EXPECT_FALSE(SplitDrive(nullptr, &drive, &rest));
}

TEST(Module, NoInstanceWhenLinkedIntoAProgram) {
  // DllMain runs only when the library is loaded as MOLVA32.DLL.
  EXPECT_EQ(ModuleInstance(), 0u);
}

}  // namespace
}  // namespace molva::platform
