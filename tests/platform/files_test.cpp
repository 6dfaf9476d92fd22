// Tests of the file services: reading and writing, the refusal of what is
// not a regular file, and the replacement of a file by an edit (its
// temporary file, the edit lock, failures that leave the old content).
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "platform/edit_fixture.h"
#include "platform/platform.h"
#include "support/file_times.h"
#include "support/test_support.h"

namespace molva::platform {
namespace {

using test::TempDir;

// FileWrite, FileRead and FileSeek report their counts or positions through the last argument,
// while the return value only says whether the call worked. The test has to look at both.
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
  uint64_t size = 0;
  EXPECT_TRUE(FileSize(f, &size));
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(FileLinkCount(f), 1u);
  EXPECT_TRUE(FileIsNamed(f, name.c_str()));
  // The other file really exists, so a false answer means the handle belongs to a different file,
  // not that the name leads nowhere.
  EXPECT_FALSE(FileIsNamed(f, dir.Write("other", {1}).c_str()));
  uint32_t position = 0;
  // Offset 6 lies just past "hello ", so 5 of the 11 bytes are left for the 16-byte request that
  // follows. The zeroed buffer supplies the terminator that the string comparison needs.
  EXPECT_TRUE(FileSeek(f, 6, SeekFrom::kBegin, &position));
  EXPECT_EQ(position, 6u);
  char buffer[16] = {};
  EXPECT_TRUE(FileRead(f, buffer, sizeof buffer, &done));
  EXPECT_EQ(done, 5u);  // a read at the end returns what is there
  EXPECT_STREQ(buffer, "world");
  // The end of the file is a success with a count of 0, not an error, so a read loop must stop on
  // the count.
  EXPECT_TRUE(FileRead(f, buffer, 4, &done));
  EXPECT_EQ(done, 0u);
  FileClose(f);
}

// Reads at offsets: what lies there, fewer bytes at the end, none beyond.
TEST(Files, ReadAtOffsets) {
  TempDir dir;
  const std::string name =
      dir.Write("a.bin", std::vector<uint8_t>{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
  FileHandle f = FileOpenRead(name.c_str());
  ASSERT_NE(f, kInvalidFile);
  const struct {
    uint64_t offset;
    uint32_t count;
    const char* bytes;
  } rows[] = {
      {0, 4, "0123"}, {6, 4, "6789"}, {8, 4, "89"}, {10, 4, ""}, {0xFFFFFFFFFull, 4, ""}, {3, 0, ""},
  };
  // The row at 6 ends exactly at the last byte, and the row at 8 is cut from 4 bytes to 2. Offset
  // 10 is the first one past the data, and 0xFFFFFFFFF does not fit in 32 bits. The last row asks
  // for nothing at all.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.offset);
    char buffer[8] = {};
    // Starts at a value no row expects, so a call that succeeds without setting the count is
    // noticed, even in the rows that read nothing.
    uint32_t done = 99;
    EXPECT_TRUE(FileReadAt(f, row.offset, buffer, row.count, &done));
    EXPECT_EQ(done, std::strlen(row.bytes));
    EXPECT_STREQ(buffer, row.bytes);
  }
  FileClose(f);
}

TEST(Files, OpenFailures) {
  TempDir dir;
  EXPECT_EQ(FileOpenRead(dir.File("missing").c_str()), kInvalidFile);
  EXPECT_FALSE(LastErrorText().empty());                      // the system's words for it
  EXPECT_EQ(FileOpenRead(dir.path().c_str()), kInvalidFile);  // a folder is not a file
  EXPECT_EQ(LastError(), kErrorNotAFile);
  EXPECT_NE(LastErrorText().find("folder"), std::string::npos) << LastErrorText();
  EXPECT_EQ(FileCreateAlways(dir.path().c_str()), kInvalidFile);
  EXPECT_EQ(FileOpenRead(nullptr), kInvalidFile);
  std::string name = dir.Write("x", {1});
  EXPECT_EQ(FileCreateNew(name.c_str()), kInvalidFile);  // exists already
}

TEST(Files, BackslashSeparatesFolders) {
  TempDir dir;
  dir.Write("b.txt", {'x'});
  // On POSIX a backslash is an ordinary character in a file name, so this name opens only if the
  // file services themselves take it as a separator.
  std::string windows_style = dir.path() + "\\b.txt";
  FileHandle f = FileOpenRead(windows_style.c_str());
  ASSERT_NE(f, kInvalidFile);
  FileClose(f);
  uint32_t attributes = FileAttributes(windows_style.c_str());
  // The failure value is ruled out first, because testing single bits of it would say nothing
  // about the file.
  EXPECT_NE(attributes, kInvalidAttributes);
  EXPECT_EQ(attributes & kAttributeDirectory, 0u);
  EXPECT_NE(FileAttributes(dir.path().c_str()) & kAttributeDirectory, 0u);
  EXPECT_EQ(FileAttributes(dir.File("none").c_str()), kInvalidAttributes);
}

// The whole course of an edit: EditOpen gives the old content through edit_.file, WriteTemp fills
// the temporary file, EditCommit puts it in the target's place and EditClose ends the edit.
// TearDown closes edit_ once more, so EditClose must bear a second call.
TEST_F(Replace, ReplacesTheFileItReads) {
  ASSERT_TRUE(EditOpen(target_.c_str(), true, 0, &edit_));
  char buffer[8] = {};
  uint32_t done = 0;
  ASSERT_TRUE(FileRead(edit_.file, buffer, sizeof buffer, &done));
  EXPECT_EQ(std::string(buffer, done), "old");
  WriteTemp("new");
  ASSERT_TRUE(EditCommit(&edit_));
  EditClose(&edit_);
  EXPECT_EQ(Content(), "new");
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"target.jpg"});
}

TEST_F(Replace, CreatesANewFileOnlyWhenAllowed) {
  const std::string fresh = dir_.File("fresh.jpg");
  EXPECT_FALSE(EditOpen(fresh.c_str(), true, 0, &edit_));
  EditClose(&edit_);
  // With false as the second argument a missing file is allowed. The edit then has no old content
  // to read, which edit_.file shows by being kInvalidFile.
  ASSERT_TRUE(EditOpen(fresh.c_str(), false, 0, &edit_));
  EXPECT_EQ(edit_.file, kInvalidFile);
  WriteTemp("made");
  ASSERT_TRUE(EditCommit(&edit_));
  EditClose(&edit_);
  EXPECT_EQ(test::ReadFile(fresh), (std::vector<uint8_t>{'m', 'a', 'd', 'e'}));
  EXPECT_FALSE(EditOpen(dir_.path().c_str(), false, 0, &edit_));  // a folder is not a file
}

TEST_F(Replace, FailuresAndAbandonedEditsKeepTheOldContentAndLeaveNothing) {
  // Each row fails at one step, or is given up before the commit.
  const inject::Point points[] = {inject::Point::kCreate, inject::Point::kRename, inject::Point::kCount};
  // kCount injects no failure: its pass writes the temporary file and closes the edit without a
  // commit. kCreate stops before there is a temporary file, and kRename fails inside the commit.
  for (inject::Point point : points) {
    ASSERT_TRUE(EditOpen(target_.c_str(), true, 0, &edit_));
    if (point == inject::Point::kCreate) {
      inject::FailAt(point, 1);
      EXPECT_FALSE(EditCreateTemp(&edit_));
    } else {
      WriteTemp("new");
      if (point == inject::Point::kRename) {
        inject::FailAt(point, 1);
        EXPECT_FALSE(EditCommit(&edit_));
      }
    }
    // EditClose has to drop the temporary file before the folder is listed, or the listing would
    // show more than the target.
    EditClose(&edit_);
    inject::Reset();
    EXPECT_EQ(Content(), "old") << static_cast<int>(point);
    EXPECT_EQ(dir_.List(), std::vector<std::string>{"target.jpg"}) << static_cast<int>(point);
  }
}

TEST_F(Replace, OneEditAtATime) {
  ASSERT_TRUE(EditOpen(target_.c_str(), true, 0, &edit_));
  EditFile second;
  EXPECT_FALSE(EditOpen(target_.c_str(), true, 30, &second));  // waits 30 ms, then gives up
  EXPECT_EQ(LastError(), kErrorLocked);
  // Closing the attempt that never got the lock must leave the first edit usable, as its commit
  // further down still has to succeed.
  EditClose(&second);
  // Readers are not hindered.
  FileHandle reader = FileOpenRead(target_.c_str());
  EXPECT_NE(reader, kInvalidFile);
  char buffer[4] = {};
  uint32_t done = 0;
  EXPECT_TRUE(FileRead(reader, buffer, 3, &done));
  EXPECT_EQ(done, 3u);
  FileClose(reader);
  WriteTemp("new");
  ASSERT_TRUE(EditCommit(&edit_));
  // The first edit must be closed before the next open, which waits 0 ms and so cannot outlast a
  // lock that is still held.
  EditClose(&edit_);
  // The next edit finds the new content.
  ASSERT_TRUE(EditOpen(target_.c_str(), true, 0, &second));
  EXPECT_TRUE(FileRead(second.file, buffer, 4, &done));
  EXPECT_EQ(std::string(buffer, done), "new");
  EditClose(&second);
}

TEST(Files, StaleTempFiles) {
  TempDir dir;
  // Written long ago: only the first is one of the replacement's own.
  for (const char* name : {"XIF1A.TMP", "XIF12345.TMP", "XIFZZ.TMP", "XIF1B.JPG", "ABC1.TMP"}) {
    // Each of the other names differs in one respect: five digits after the prefix, letters that
    // are not hexadecimal, another extension, another prefix.
    ASSERT_TRUE(test::SetLocalWriteTime(dir.Write(name, {1}), 2001, 2, 3, 4, 5, 6)) << name;
  }
  // This name has the right form, so only its age keeps it out of the result.
  dir.Write("XIF2B.TMP", {1});  // written just now
  std::vector<std::string> names;
  ASSERT_TRUE(FindStaleTempFiles(dir.path().c_str(), 60, &names));
  EXPECT_EQ(names, std::vector<std::string>{"XIF1A.TMP"});
  // A folder that cannot be read is reported as a failure, not as an empty list.
  EXPECT_FALSE(FindStaleTempFiles(dir.File("missing").c_str(), 60, &names));
}

// A new file that must not take the place of one: a file that takes the
// name between the open and the commit stays, and the commit fails.
TEST_F(Replace, NewFileNeverReplacesOneThatAppeared) {
  const std::string fresh = dir_.File("KIMG0001.JPG");
  ASSERT_TRUE(EditOpen(fresh.c_str(), false, 0, &edit_));
  ASSERT_EQ(edit_.file, kInvalidFile);
  // Set after the open has found the name free. The commit must then refuse a name taken in the
  // meantime instead of renaming over it.
  edit_.replace_existing = false;
  WriteTemp("new");
  test::WriteFile(fresh, {'o', 't', 'h', 'e', 'r'});
  EXPECT_FALSE(EditCommit(&edit_));
  EXPECT_EQ(LastError(), kErrorFileExists);
  EditClose(&edit_);
  EXPECT_EQ(test::ReadFile(fresh), (std::vector<uint8_t>{'o', 't', 'h', 'e', 'r'}));
  EXPECT_EQ(dir_.List(), (std::vector<std::string>{"KIMG0001.JPG", "target.jpg"}));

  // With the same setting, a name that stays free is committed as usual.
  const std::string free_name = dir_.File("KIMG0002.JPG");
  ASSERT_TRUE(EditOpen(free_name.c_str(), false, 0, &edit_));
  edit_.replace_existing = false;
  WriteTemp("made");
  ASSERT_TRUE(EditCommit(&edit_));
  EditClose(&edit_);
  EXPECT_EQ(test::ReadFile(free_name), (std::vector<uint8_t>{'m', 'a', 'd', 'e'}));
}

TEST(Files, DiskFullIsToldApart) {
  TempDir dir;
  FileHandle f = FileCreateAlways(dir.File("f").c_str());
  uint32_t done = 0;
  inject::FailAt(inject::Point::kDiskFull, 1);
  EXPECT_FALSE(FileWrite(f, "x", 1, &done));
  EXPECT_EQ(LastError(), kErrorDiskFull);
  // The same write fails again, this time for another reason, so a full disk can be told from
  // other write errors by LastError alone.
  inject::FailAt(inject::Point::kWrite, 1);
  EXPECT_FALSE(FileWrite(f, "x", 1, &done));
  EXPECT_NE(LastError(), kErrorDiskFull);
  inject::Reset();
  FileClose(f);
}

TEST(Files, TempPathEndsWithSeparator) {
  std::string folder;
  ASSERT_TRUE(TempPath(&folder));
  // Calling back() on an empty string is undefined, so the test must stop here if there is no
  // path.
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
  // The lower bound catches a time left at zero or counted from a wrong epoch.
  EXPECT_GE(file_time.year, 2020);
  EXPECT_EQ(file_time.year, now.year);
  // Months count from 1 here, unlike tm_mon in the C library, which starts at 0.
  EXPECT_GE(file_time.month, 1);
  EXPECT_LE(file_time.month, 12);
}

TEST(Times, AFixedLocalTimeStandsUntilItIsLetGo) {
  const LocalTime fixed{2003, 1, 5, 9, 5, 3};
  inject::FixLocalTime(&fixed);
  LocalTime now{};
  LocalTimeNow(&now);
  // The clock is let go before the checks; now already holds the fixed time, and later tests see
  // the real one.
  inject::FixLocalTime(nullptr);
  EXPECT_EQ(now.year, 2003);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 5);
  EXPECT_EQ(now.hour, 9);
  EXPECT_EQ(now.minute, 5);
  EXPECT_EQ(now.second, 3);
  LocalTimeNow(&now);
  // The fixed year 2003 would fail this bound, so passing it shows that the real clock is back.
  EXPECT_GE(now.year, 2020);
}

}  // namespace
}  // namespace molva::platform
