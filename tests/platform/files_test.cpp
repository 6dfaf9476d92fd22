// Tests of the file services: reading and writing, temporary files with the
// GetTempFileName semantics, durable replacement and its failure.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "platform/platform.h"
#include "support/test_support.h"

namespace molva::platform {
namespace {

using test::TempDir;

TEST(Files, WriteReadSeekSize) {
  TempDir dir;
  std::string name = dir.File("a.bin");
  FileHandle f = FileCreateAlways(name.c_str());
  ASSERT_NE(f, kInvalidFile);
  uint32_t done = 0;
  EXPECT_TRUE(FileWrite(f, "hello world", 11, &done));
  EXPECT_EQ(done, 11u);
  FileClose(f);

  f = FileOpenRead(name.c_str());
  ASSERT_NE(f, kInvalidFile);
  uint32_t size = 0;
  EXPECT_TRUE(FileSize(f, &size));
  EXPECT_EQ(size, 11u);
  uint32_t position = 0;
  EXPECT_TRUE(FileSeek(f, 6, SeekFrom::kBegin, &position));
  EXPECT_EQ(position, 6u);
  char buffer[16] = {};
  EXPECT_TRUE(FileRead(f, buffer, sizeof buffer, &done));
  EXPECT_EQ(done, 5u);  // a read at the end returns what is there
  EXPECT_STREQ(buffer, "world");
  EXPECT_TRUE(FileRead(f, buffer, 4, &done));
  EXPECT_EQ(done, 0u);
  FileClose(f);
}

TEST(Files, OpenFailures) {
  TempDir dir;
  EXPECT_EQ(FileOpenRead(dir.File("missing").c_str()), kInvalidFile);
  EXPECT_EQ(FileOpenRead(dir.path().c_str()), kInvalidFile);  // a folder is not a file
  EXPECT_EQ(FileOpenRead(nullptr), kInvalidFile);
  std::string name = dir.Write("x", {1});
  EXPECT_EQ(FileCreateNew(name.c_str()), kInvalidFile);  // exists already
}

TEST(Files, BackslashSeparatesFolders) {
  TempDir dir;
  dir.Write("b.txt", {'x'});
  std::string windows_style = dir.path() + "\\b.txt";
  FileHandle f = FileOpenRead(windows_style.c_str());
  ASSERT_NE(f, kInvalidFile);
  FileClose(f);
  uint32_t attributes = FileAttributes(windows_style.c_str());
  EXPECT_NE(attributes, kInvalidAttributes);
  EXPECT_EQ(attributes & kAttributeDirectory, 0u);
  EXPECT_NE(FileAttributes(dir.path().c_str()) & kAttributeDirectory, 0u);
  EXPECT_EQ(FileAttributes(dir.File("none").c_str()), kInvalidAttributes);
}

TEST(Files, TempFileNameCreatesUniqueFiles) {
  TempDir dir;
  std::string first, second;
  ASSERT_TRUE(TempFileName(dir.path().c_str(), "XIF", &first));
  ASSERT_TRUE(TempFileName(dir.path().c_str(), "XIF", &second));
  EXPECT_NE(first, second);
  EXPECT_TRUE(test::FileExists(first));
  std::string base = first.substr(first.find_last_of("/\\") + 1);
  EXPECT_EQ(base.substr(0, 3), "XIF");
  std::string extension = base.substr(base.size() - 4);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(extension, ".TMP");                           // Wine writes it in lower case
  EXPECT_EQ(FileCreateNew(first.c_str()), kInvalidFile);  // it was created, not only named
}

TEST(Files, ReplaceOverwritesTarget) {
  TempDir dir;
  std::string target = dir.Write("target.jpg", {'o', 'l', 'd'});
  std::string temp;
  ASSERT_TRUE(TempFileName(dir.path().c_str(), "XIF", &temp));
  test::WriteFile(temp, {'n', 'e', 'w'});
  ASSERT_TRUE(FileReplace(temp.c_str(), target.c_str()));
  EXPECT_EQ(test::ReadFile(target), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_FALSE(test::FileExists(temp));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"target.jpg"}));
}

TEST(Files, FailedReplaceKeepsOldContent) {
  TempDir dir;
  std::string target = dir.Write("target.jpg", {'o', 'l', 'd'});
  std::string temp = dir.Write("XIF1.TMP", {'n', 'e', 'w'});
  inject::FailAt(inject::Point::kRename, 1);
  EXPECT_FALSE(FileReplace(temp.c_str(), target.c_str()));
  inject::Reset();
  EXPECT_EQ(test::ReadFile(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// The rename of a new file never replaces one that exists.
TEST(Files, MoveNewKeepsAnExistingTarget) {
  TempDir dir;
  std::string target = dir.Write("KIMG0001.JPG", {'o', 'l', 'd'});
  std::string temp = dir.Write("XIF1.TMP", {'n', 'e', 'w'});
  EXPECT_FALSE(FileMoveNew(temp.c_str(), target.c_str()));
  EXPECT_EQ(test::ReadFile(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(test::ReadFile(temp), (std::vector<uint8_t>{'n', 'e', 'w'}));
  std::string fresh = dir.File("KIMG0002.JPG");
  ASSERT_TRUE(FileMoveNew(temp.c_str(), fresh.c_str()));
  EXPECT_EQ(test::ReadFile(fresh), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"KIMG0001.JPG", "KIMG0002.JPG"}));
  std::string again = dir.Write("XIF2.TMP", {'x'});
  inject::FailAt(inject::Point::kRename, 1);
  EXPECT_FALSE(FileMoveNew(again.c_str(), dir.File("KIMG0003.JPG").c_str()));
  inject::Reset();
  EXPECT_FALSE(test::FileExists(dir.File("KIMG0003.JPG")));
}

TEST(Files, DiskFullIsToldApart) {
  TempDir dir;
  FileHandle f = FileCreateAlways(dir.File("f").c_str());
  uint32_t done = 0;
  inject::FailAt(inject::Point::kDiskFull, 1);
  EXPECT_FALSE(FileWrite(f, "x", 1, &done));
  EXPECT_EQ(LastError(), kErrorDiskFull);
  inject::FailAt(inject::Point::kWrite, 1);
  EXPECT_FALSE(FileWrite(f, "x", 1, &done));
  EXPECT_NE(LastError(), kErrorDiskFull);
  inject::Reset();
  FileClose(f);
}

TEST(Files, TempPathEndsWithSeparator) {
  std::string folder;
  ASSERT_TRUE(TempPath(&folder));
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(IsPathSeparator(folder.back()));
}

TEST(Files, FileTimes) {
  TempDir dir;
  std::string name = dir.Write("t", {1});
  FileHandle f = FileOpenRead(name.c_str());
  LocalTime file_time{}, now{};
  ASSERT_TRUE(FileLastWriteTime(f, &file_time));
  FileClose(f);
  LocalTimeNow(&now);
  EXPECT_GE(file_time.year, 2020);
  EXPECT_EQ(file_time.year, now.year);
  EXPECT_GE(file_time.month, 1);
  EXPECT_LE(file_time.month, 12);
}

}  // namespace
}  // namespace molva::platform
