// Tests of the file services that only the POSIX backend has: special files
// refused without waiting, the unnamed temporary file and its named
// fallback, what the new file takes over from the old one (permission bits,
// owner and group, extended attributes and ACLs), symbolic links, names
// swapped by another program during an edit, and drives as mount points.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/edit_fixture.h"
#include "platform/platform.h"
#include "support/posix/file_attributes.h"
#include "support/test_support.h"

namespace molva::platform {
namespace {

using test::AccessAcl;
using test::Attribute;
using test::TempDir;

struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(Files, SpecialFilesAreRefusedWithoutWaiting) {
  TempDir dir;
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket_name = dir.File("sock");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_name.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string path;
    const char* kind;
  };
  const Case cases[] = {
      {fifo, "FIFO"}, {"/dev/zero", "character device"}, {socket_name, "socket"}, {dir.path(), "folder"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FileOpenRead(c.path.c_str()), kInvalidFile) << c.path;
    EXPECT_EQ(LastError(), kErrorNotAFile) << c.path;
    EXPECT_NE(LastErrorText().find(c.kind), std::string::npos) << LastErrorText();
    EditFile edit;
    EXPECT_FALSE(EditOpen(c.path.c_str(), false, 0, &edit)) << c.path;
    EXPECT_NE(LastErrorText().find(c.kind), std::string::npos) << LastErrorText();
    EditClose(&edit);
  }
  // Written to, a FIFO nobody reads would block as well.
  EXPECT_EQ(FileCreateAlways(fifo.c_str()), kInvalidFile);
  EXPECT_NE(LastErrorText().find("FIFO"), std::string::npos) << LastErrorText();
  close(sock);
}

TEST_F(Replace, TheTemporaryFileHasNoNameUntilTheRename) {
  ASSERT_TRUE(EditOpen(target_.c_str(), true, 0, &edit_));
  WriteTemp("new");
  if (!edit_.temp_name.empty())
    GTEST_SKIP() << "the file system of " << dir_.path() << " has no unnamed files";
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"target.jpg"});  // a kill now leaves nothing
  ASSERT_TRUE(EditCommit(&edit_));
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"target.jpg"});
  EXPECT_EQ(Content(), "new");
}

TEST_F(Replace, NamedTemporaryFileIsPrivateAndRemovedOnASignal) {
  inject::FailAt(inject::Point::kUnnamed, 1);  // a file system without unnamed files
  ASSERT_TRUE(EditOpen(target_.c_str(), true, 0, &edit_));
  WriteTemp("new");
  ASSERT_FALSE(edit_.temp_name.empty());
  EXPECT_EQ(edit_.temp_name.rfind("XIF", 0), 0u);
  EXPECT_EQ(Stat(dir_.File(edit_.temp_name)).st_mode & 0777, 0600u);  // no other user can read it
  RemovePendingTempFiles();                                           // what the tool's signal handler does
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"target.jpg"});
  EXPECT_EQ(Content(), "old");
}

TEST_F(Replace, NewFileKeepsThePermissionBits) {
  ASSERT_EQ(chmod(target_.c_str(), 0640), 0);
  ASSERT_TRUE(EditOpen(target_.c_str(), true, 0, &edit_));
  WriteTemp("new");
  ASSERT_TRUE(EditCommit(&edit_));
  EXPECT_EQ(Stat(target_).st_mode & 07777, 0640u);
  // A file that did not exist gets the usual bits.
  EditClose(&edit_);
  const std::string fresh = dir_.File("fresh.jpg");
  ASSERT_TRUE(EditOpen(fresh.c_str(), false, 0, &edit_));
  WriteTemp("made");
  ASSERT_TRUE(EditCommit(&edit_));
  const mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(Stat(fresh).st_mode & 0777, 0666u & ~mask);
}

TEST_F(Replace, NewFileKeepsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ASSERT_EQ(chown(target_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(chmod(target_.c_str(), 04750), 0);  // chown clears set-user-ID: it is set again after it
  ASSERT_TRUE(EditOpen(target_.c_str(), true, 0, &edit_));
  WriteTemp("new");
  ASSERT_TRUE(EditCommit(&edit_));
  const struct stat st = Stat(target_);
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
  EXPECT_EQ(st.st_gid, nobody->pw_gid);
  EXPECT_EQ(st.st_mode & 07777, 04750u);
}

TEST_F(Replace, NewFileKeepsExtendedAttributesAndAcl) {
  if (setxattr(target_.c_str(), "user.molva.test", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "no user extended attributes on " << dir_.path() << ": " << std::strerror(errno);
  }
  const std::string acl = AccessAcl(65534, 4);
  const bool have_acl = setxattr(target_.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  const mode_t mode = Stat(target_).st_mode & 07777;
  ASSERT_TRUE(EditOpen(target_.c_str(), true, 0, &edit_));
  WriteTemp("new");
  ASSERT_TRUE(EditCommit(&edit_));
  EXPECT_EQ(Attribute(target_, "user.molva.test"), "kept");
  if (have_acl) {
    EXPECT_EQ(Attribute(target_, "system.posix_acl_access"), acl);
  }
  EXPECT_EQ(Stat(target_).st_mode & 07777, mode);
}

TEST_F(Replace, NewFileGainsNoAclTheOldOneDidNotHave) {
  // The folder gives new files an ACL; the target was made before it did.
  std::string folder_acl = AccessAcl(65534, 6);
  if (setxattr(dir_.path().c_str(), "system.posix_acl_default", folder_acl.data(), folder_acl.size(), 0) !=
      0) {
    GTEST_SKIP() << "no ACLs on " << dir_.path() << ": " << std::strerror(errno);
  }
  ASSERT_TRUE(EditOpen(target_.c_str(), true, 0, &edit_));
  WriteTemp("new");
  ASSERT_TRUE(EditCommit(&edit_));
  EXPECT_EQ(Attribute(target_, "system.posix_acl_access"), "");
}

TEST_F(Replace, ALinkIsFollowedAndStays) {
  const std::string link = dir_.File("link.jpg");
  ASSERT_EQ(symlink("target.jpg", link.c_str()), 0);
  ASSERT_TRUE(EditOpen(link.c_str(), true, 0, &edit_));
  WriteTemp("new");
  ASSERT_TRUE(EditCommit(&edit_));
  EXPECT_TRUE(S_ISLNK(Stat(link).st_mode));
  EXPECT_EQ(Content(), "new");
  EXPECT_EQ(dir_.List(), (std::vector<std::string>{"link.jpg", "target.jpg"}));
  // A link that points at nothing is not replaced by a file.
  EditClose(&edit_);
  const std::string dangling = dir_.File("dangling.jpg");
  ASSERT_EQ(symlink("none.jpg", dangling.c_str()), 0);
  EXPECT_FALSE(EditOpen(dangling.c_str(), false, 0, &edit_));
}

TEST_F(Replace, RefusesATargetReplacedDuringTheEdit) {
  ASSERT_TRUE(EditOpen(target_.c_str(), true, 0, &edit_));
  WriteTemp("new");
  // Another program, which takes no lock, puts its own file in the
  // target's place.
  ASSERT_EQ(rename(dir_.Write("other.jpg", {'t', 'h', 'e', 'i', 'r', 's'}).c_str(), target_.c_str()), 0);
  EXPECT_FALSE(EditCommit(&edit_));
  EXPECT_EQ(LastError(), kErrorLocked);
  EditClose(&edit_);
  EXPECT_EQ(Content(), "theirs");
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"target.jpg"});
}

TEST_F(Replace, ASwappedTemporaryNameChangesNothingOutside) {
  // Someone who may write the folder swaps the temporary file's name for a
  // link to a file of their choice before the rename.
  TempDir outside;
  const std::string secret = outside.Write("secret", {'s', 'e', 'c', 'r', 'e', 't'});
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  inject::FailAt(inject::Point::kUnnamed, 1);
  ASSERT_TRUE(EditOpen(target_.c_str(), true, 0, &edit_));
  WriteTemp("new");
  const std::string temp = dir_.File(edit_.temp_name);
  ASSERT_EQ(unlink(temp.c_str()), 0);
  ASSERT_EQ(symlink(secret.c_str(), temp.c_str()), 0);
  EXPECT_FALSE(EditCommit(&edit_));
  EditClose(&edit_);
  EXPECT_EQ(test::ReadFile(secret), (std::vector<uint8_t>{'s', 'e', 'c', 'r', 'e', 't'}));
  EXPECT_EQ(Stat(secret).st_mode & 07777, 0600u);
  EXPECT_TRUE(S_ISREG(Stat(target_).st_mode));
  EXPECT_EQ(Content(), "old");
}

TEST_F(Replace, AnEditWaitingForTheLockEditsTheNewFile) {
  ASSERT_TRUE(EditOpen(target_.c_str(), true, 0, &edit_));
  std::string seen;
  bool opened = false;
  std::thread second([&] {
    EditFile edit;
    opened = EditOpen(target_.c_str(), true, 10000, &edit);
    char buffer[8] = {};
    uint32_t done = 0;
    if (opened && FileRead(edit.file, buffer, sizeof buffer, &done)) seen.assign(buffer, done);
    EditClose(&edit);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the second edit waits for the lock
  WriteTemp("new");
  ASSERT_TRUE(EditCommit(&edit_));
  EditClose(&edit_);
  second.join();
  EXPECT_TRUE(opened);
  EXPECT_EQ(seen, "new");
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

// FileMove gives a regular file a new name and nothing else: it never
// replaces a file, moves no folder, link or special file, and tells a new
// name on another file system apart so that the caller can copy.
TEST(Files, FileMoveRenamesRegularFilesOnly) {
  TempDir dir;
  const std::string file = dir.Write("a.jpg", {1, 2, 3});
  const std::string other = dir.Write("b.jpg", {4, 5});
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0700), 0);
  ASSERT_EQ(symlink(file.c_str(), dir.File("link").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);

  EXPECT_TRUE(FileMove(file.c_str(), dir.File("sub/c.jpg").c_str()));
  EXPECT_FALSE(test::FileExists(file));
  EXPECT_EQ(test::ReadFile(dir.File("sub/c.jpg")), (std::vector<uint8_t>{1, 2, 3}));

  // Never over another file.
  EXPECT_FALSE(FileMove(other.c_str(), dir.File("sub/c.jpg").c_str()));
  EXPECT_EQ(LastError(), kErrorFileExists);
  EXPECT_EQ(test::ReadFile(other), (std::vector<uint8_t>{4, 5}));
  EXPECT_EQ(test::ReadFile(dir.File("sub/c.jpg")), (std::vector<uint8_t>{1, 2, 3}));

  for (const char* name : {"sub", "link", "pipe"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(FileMove(dir.File(name).c_str(), dir.File("moved").c_str()));
    EXPECT_EQ(LastError(), kErrorNotAFile);
    EXPECT_FALSE(LastErrorText().empty());
  }
  EXPECT_FALSE(FileMove(dir.File("missing").c_str(), dir.File("moved").c_str()));
  EXPECT_EQ(LastErrorText(), std::strerror(ENOENT));
  EXPECT_FALSE(test::FileExists(dir.File("moved")));

  // Another file system, where the machine has one (tmpfs).
  struct stat shm {};
  if (stat("/dev/shm", &shm) == 0 && shm.st_dev != Stat(other).st_dev && access("/dev/shm", W_OK) == 0) {
    const std::string there = "/dev/shm/molva-move-" + std::to_string(getpid());
    EXPECT_FALSE(FileMove(other.c_str(), there.c_str()));
    EXPECT_EQ(LastError(), kErrorNotSameDevice);
    EXPECT_TRUE(test::FileExists(other));
    EXPECT_FALSE(test::FileExists(there));
  }
}

}  // namespace
}  // namespace molva::platform
