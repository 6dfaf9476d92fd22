// Tests of the file services that only the POSIX backend has: private
// temporary files, permission bits kept across a replacement, and drives as
// mount points.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/platform.h"
#include "support/test_support.h"

namespace molva::platform {
namespace {

using test::TempDir;

TEST(Files, TempFileNameCreatesPrivateFiles) {
  TempDir dir;
  std::string name;
  ASSERT_TRUE(TempFileName(dir.path().c_str(), "XIF", &name));
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // no other user can read or plant it
}

TEST(Files, ReplaceKeepsTargetPermissions) {
  TempDir dir;
  std::string target = dir.Write("target.jpg", {'o', 'l', 'd'});
  chmod(target.c_str(), 0640);
  std::string temp;
  ASSERT_TRUE(TempFileName(dir.path().c_str(), "XIF", &temp));
  test::WriteFile(temp, {'n', 'e', 'w'});
  ASSERT_TRUE(FileReplace(temp.c_str(), target.c_str()));
  EXPECT_EQ(test::ReadFile(target), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_FALSE(test::FileExists(temp));
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(Files, MoveNewGivesTheUsualPermissions) {
  TempDir dir;
  std::string temp;
  ASSERT_TRUE(TempFileName(dir.path().c_str(), "XIF", &temp));
  const std::string target = dir.File("KIMG0001.JPG");
  const mode_t mask = umask(022);
  umask(mask);
  ASSERT_TRUE(FileMoveNew(temp.c_str(), target.c_str()));
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);  // not the temporary file's 0600
}

TEST(Files, SplitDriveOfRootFileSystem) {
  // /proc is its own mount on Linux; its files lie on that "drive".
  std::string drive, rest;
  ASSERT_TRUE(SplitDrive("/proc/self/status", &drive, &rest));
  EXPECT_EQ(drive, "/proc");
  EXPECT_EQ(rest, "/self/status");
}

TEST(Files, FileAttributesOfAFileAreNormal) {
  TempDir dir;
  std::string name = dir.Write("b.txt", {'x'});
  EXPECT_EQ(FileAttributes(name.c_str()), 0x80u);  // FILE_ATTRIBUTE_NORMAL
  EXPECT_EQ(FileAttributes(dir.path().c_str()), kAttributeDirectory);
}

}  // namespace
}  // namespace molva::platform
