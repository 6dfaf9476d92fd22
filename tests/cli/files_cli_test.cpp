// Tests of how the tool's edits treat the file on disk, through the binary:
// owner, group, permission bits, extended attributes and ACLs kept; links;
// special and huge files; the temporary file raced by another process; two
// edits at once; edits killed midway; "molva clean"; the system's reason
// for a failed write. Tests that switch to another user (nobody) need root
// and skip themselves without it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "molva.h"
#include "support/camera_files.h"
#include "support/file_times.h"
#include "support/posix/file_attributes.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::TempDir;

std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

struct stat Lstat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The user the ownership tests give files to, and the prefix that runs a
// command as that user; empty when the tests cannot switch users.
const passwd* Nobody() {
  if (geteuid() != 0 || !test::HaveProgram("setpriv")) return nullptr;
  return getpwnam("nobody");
}
const char* kAsNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";

// A picture that every edit takes without a loss; scan_bytes makes it as
// large as a test needs.
std::vector<uint8_t> Picture(size_t scan_bytes = 64) {
  test::CameraJpeg jpeg;
  jpeg.scan_bytes = scan_bytes;
  return jpeg.Build();
}

// The names of the folder that look like temporary files of an edit.
std::vector<std::string> TempFiles(const TempDir& dir) {
  std::vector<std::string> names;
  for (const std::string& name : dir.List()) {
    if (name.rfind("XIF", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".TMP") == 0) {
      names.push_back(name);
    }
  }
  return names;
}

// Starts the tool with the arguments in a process of its own.
pid_t Start(const std::vector<std::string>& args) {
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(MOLVA_CLI));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(MOLVA_CLI, argv.data());
    _exit(127);
  }
  return child;
}

// Waits (at most a few seconds) until the process has a file open in the
// folder other than `except`: an edit that writes its new file.
bool WaitUntilWriting(pid_t process, const std::string& folder, const std::string& except) {
  const std::string fds = "/proc/" + std::to_string(process) + "/fd";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
      const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
      if (!error && target.rfind(folder + "/", 0) == 0 && target != except) return true;
    }
    if (error && error != std::errc::no_such_file_or_directory) return false;
  }
  return false;
}

int Wait(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(FilesCli, AnEditByRootKeepsOwnerGroupAndPermissions) {
  const passwd* nobody = Nobody();
  if (nobody == nullptr) GTEST_SKIP() << "needs root and setpriv to give a file to nobody";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string jpeg = dir.Write("a.jpg", Picture());
  ASSERT_EQ(chown(jpeg.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(chmod(jpeg.c_str(), 0640), 0);
  int status = -1;
  std::string out = Molva("rotate " + Quoted(jpeg) + " --set 3", &status);
  ASSERT_EQ(status, 0) << out;
  const struct stat st = Lstat(jpeg);
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
  EXPECT_EQ(st.st_gid, nobody->pw_gid);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The owner can still read their file.
  out = test::RunCommand(std::string(kAsNobody) + MOLVA_CLI + " rotate " + Quoted(jpeg) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "orientation 3")) << out;
}

TEST(FilesCli, AnEditThatCannotKeepTheOwnerIsRefused) {
  const passwd* nobody = Nobody();
  if (nobody == nullptr) GTEST_SKIP() << "needs root and setpriv to edit as nobody";
  // nobody may write the folder and the file, which belongs to root: the
  // new file would be nobody's.
  TempDir dir;
  ASSERT_EQ(chown(dir.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const std::vector<uint8_t> picture = Picture();
  const std::string jpeg = dir.Write("a.jpg", picture);
  ASSERT_EQ(chmod(jpeg.c_str(), 0666), 0);
  int status = -1;
  const std::string out = test::RunCommand(
      std::string(kAsNobody) + MOLVA_CLI + " rotate " + Quoted(jpeg) + " --set 3 2>&1", &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "3 XIF_ERR_CREATE")) << out;
  EXPECT_TRUE(Has(out, "owner")) << out;
  EXPECT_EQ(test::ReadFile(jpeg), picture);
  EXPECT_EQ(Lstat(jpeg).st_uid, 0u);
  EXPECT_EQ(TempFiles(dir), std::vector<std::string>{});
}

TEST(FilesCli, AnEditKeepsExtendedAttributesAndAcl) {
  TempDir dir;
  const std::string jpeg = dir.Write("a.jpg", Picture());
  if (setxattr(jpeg.c_str(), "user.molva.note", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "no user extended attributes on " << dir.path() << ": " << std::strerror(errno);
  }
  // An ACL that lets one more user read the file.
  const std::string acl = test::AccessAcl(65534, 4);
  const bool have_acl = setxattr(jpeg.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  int status = -1;
  std::string out = Molva("date " + Quoted(jpeg) + " --set \"2010-11-12 13:14:15\"", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(test::Attribute(jpeg, "user.molva.note"), "kept");
  if (have_acl) {
    EXPECT_EQ(test::Attribute(jpeg, "system.posix_acl_access"), acl);
  }
}

TEST(FilesCli, LinksAndHardLinks) {
  TempDir dir;
  const std::vector<uint8_t> picture = Picture();
  const std::string jpeg = dir.Write("a.jpg", picture);
  // Through a symbolic link: the file it names is edited, the link stays.
  const std::string link = dir.File("link.jpg");
  ASSERT_EQ(symlink("a.jpg", link.c_str()), 0);
  int status = -1;
  std::string out = Molva("rotate " + Quoted(link) + " --set 6", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(S_ISLNK(Lstat(link).st_mode));
  EXPECT_TRUE(Has(Molva("rotate " + Quoted(jpeg), &status), "orientation 6"));

  // A file of two names: refused without --force, since the other name
  // would keep the old content; with it, only this name is edited.
  const std::string other = dir.File("other.jpg");
  ASSERT_EQ(::link(jpeg.c_str(), other.c_str()), 0);
  const std::vector<uint8_t> before = test::ReadFile(jpeg);
  out = Molva("rotate " + Quoted(jpeg) + " --set 3", &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "2 names (hard links)")) << out;
  EXPECT_TRUE(Has(out, "not changed")) << out;
  EXPECT_EQ(test::ReadFile(jpeg), before);
  out = Molva("--json rotate " + Quoted(jpeg) + " --set 3", &status);
  EXPECT_TRUE(Has(out, "\"refused\":true")) << out;
  EXPECT_TRUE(Has(out, "\"hard_links\":2")) << out;
  out = Molva("rotate " + Quoted(jpeg) + " --set 3 --force", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(Molva("rotate " + Quoted(jpeg), &status), "orientation 3"));
  EXPECT_EQ(test::ReadFile(other), before);
}

TEST(FilesCli, SpecialFilesAreRefusedAtOnce) {
  TempDir dir;
  const std::string fifo = dir.File("pipe.jpg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string command;
    const char* kind;
  };
  const Case cases[] = {
      {"date " + Quoted(fifo), "FIFO"},
      {"rotate " + Quoted(fifo) + " --set 3", "FIFO"},
      {"loss " + Quoted(fifo), "FIFO"},
      {"date /dev/zero", "character device"},
      {"info /dev/urandom", "character device"},
      {"rewrite " + Quoted(dir.path()) + " " + Quoted(dir.File("out.jpg")), "folder"},
  };
  for (const Case& c : cases) {
    int status = -1;
    // The time limit turns a hang into a failure.
    const std::string out =
        test::RunCommand("timeout 20 " + std::string(MOLVA_CLI) + " " + c.command + " 2>&1", &status);
    EXPECT_EQ(status, 1) << c.command << "\n" << out;
    EXPECT_TRUE(Has(out, "1 XIF_ERR_OPEN")) << c.command << "\n" << out;
    EXPECT_TRUE(Has(out, c.kind)) << c.command << "\n" << out;
  }
  // A FIFO that a writer holds open does not hang the read either.
  int status = -1;
  const std::string out =
      test::RunCommand("sleep 30 > " + Quoted(fifo) + " & writer=$!; timeout 20 " + std::string(MOLVA_CLI) +
                           " date " + Quoted(fifo) + " 2>&1; echo status=$?; kill $writer",
                       &status);
  EXPECT_TRUE(Has(out, "status=1")) << out;
  EXPECT_TRUE(Has(out, "FIFO")) << out;
}

TEST(FilesCli, FilesAboveTheSizeLimitAreRefusedBeforeTheyAreRead) {
  TempDir dir;
  const std::string jpeg = dir.Write("a.jpg", Picture());
  int status = -1;
  // The setting: a small limit refuses the picture, a larger one takes it.
  std::string out = Molva("--max-file-size 1K date " + Quoted(jpeg), &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "6 XIF_ERR_TOO_LARGE")) << out;
  EXPECT_TRUE(Has(out, "more than the limit of 1024")) << out;
  out = Molva("--max-file-size 1M date " + Quoted(jpeg), &status);
  EXPECT_EQ(status, 0) << out;
  out = Molva("--max-file-size 5G date " + Quoted(jpeg), &status);
  EXPECT_EQ(status, 2) << out;
  // Sparse files of 2 GiB and beyond 4 GiB cost nothing to make; refused,
  // they cost nothing to read.
  for (uint64_t size : {uint64_t{1} << 31, (uint64_t{1} << 32) + 1}) {
    const std::string huge = dir.Write("huge.jpg", Picture());
    std::error_code error;
    std::filesystem::resize_file(huge, size, error);
    if (error) GTEST_SKIP() << "no sparse files here: " << error.message();
    for (const char* command : {"date ", "rotate --set 3 ", "loss "}) {
      out = Molva(std::string(command) + Quoted(huge), &status);
      EXPECT_EQ(status, 1) << out;
      EXPECT_TRUE(Has(out, "6 XIF_ERR_TOO_LARGE")) << command << size << "\n" << out;
    }
  }
}

TEST(FilesCli, ARacedTemporaryNameChangesNothingOutsideTheTarget) {
  // Someone who may write the picture's folder swaps every temporary file
  // that appears there for a link to a file of their choice, while root
  // edits the picture again and again. The edits work through descriptors
  // only, so the file the link names is never written or changed.
  TempDir dir, outside;
  const std::vector<uint8_t> secret_bytes = {'s', 'e', 'c', 'r', 'e', 't'};
  const std::string secret = outside.Write("secret", secret_bytes);
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  const std::string jpeg = dir.Write("a.jpg", Picture(64 * 1024));
  const std::string folder = dir.path();
  const pid_t attacker = fork();
  if (attacker == 0) {
    for (;;) {
      DIR* d = opendir(folder.c_str());
      if (d == nullptr) _exit(0);
      while (dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, "XIF", 3) != 0) continue;
        const std::string name = folder + "/" + e->d_name;
        unlink(name.c_str());
        symlink(secret.c_str(), name.c_str());
      }
      closedir(d);
    }
  }
  int succeeded = 0;
  for (int i = 0; i < 40; ++i) {
    const int status = Wait(Start({"rotate", jpeg, "--set", i % 2 == 0 ? "3" : "6"}));
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ok) ++succeeded;
    // Someone who may write the folder may put a link in the picture's
    // place at any time; when the swapped name was renamed there, the edit
    // that found it so failed and said so. The picture is put back.
    if (!S_ISREG(Lstat(jpeg).st_mode)) {
      EXPECT_FALSE(ok) << "edit " << i;
      unlink(jpeg.c_str());
      test::WriteFile(jpeg, Picture(64 * 1024));
    }
  }
  kill(attacker, SIGKILL);
  Wait(attacker);
  EXPECT_EQ(test::ReadFile(secret), secret_bytes);
  EXPECT_EQ(Lstat(secret).st_mode & 07777, 0600u);
  EXPECT_GT(succeeded, 0);
  for (const std::string& name : TempFiles(dir)) unlink(dir.File(name).c_str());
}

TEST(FilesCli, TwoEditsAtOnceBothTakeEffect) {
  TempDir dir;
  // Large enough that the two edits overlap.
  const std::string jpeg = dir.Write("a.jpg", Picture(2 << 20));
  for (int round = 0; round < 8; ++round) {
    const std::string date = "2010-11-12 13:14:" + std::to_string(10 + round);
    const std::string memo = "round " + std::to_string(round);
    const pid_t first = Start({"date", jpeg, "--set", date});
    const pid_t second = Start({"memo", jpeg, "--set", memo});
    EXPECT_EQ(Wait(first), 0);
    EXPECT_EQ(Wait(second), 0);
    int status = -1;
    EXPECT_TRUE(Has(Molva("date " + Quoted(jpeg), &status), date)) << "round " << round;
    EXPECT_TRUE(Has(Molva("memo " + Quoted(jpeg), &status), memo)) << "round " << round;
  }
}

TEST(FilesCli, AKilledEditLeavesNothingBehind) {
  TempDir dir;
  const std::string jpeg = dir.Write("a.jpg", Picture(4 << 20));
  const int signals[] = {SIGKILL, SIGTERM, SIGINT};
  int killed_while_writing = 0;
  for (int i = 0; i < 12; ++i) {
    // Killed while it writes the new picture, a little later each time.
    const pid_t edit = Start({"date", jpeg, "--set", "2010-11-12 13:14:" + std::to_string(10 + i)});
    const bool writing = WaitUntilWriting(edit, dir.path(), jpeg);
    std::this_thread::sleep_for(std::chrono::microseconds(300 * (i / 3)));
    kill(edit, signals[i % 3]);
    const int end = Wait(edit);
    if (!writing || !WIFSIGNALED(end)) continue;  // it ended before the signal
    EXPECT_EQ(WTERMSIG(end), signals[i % 3]);
    ++killed_while_writing;
    EXPECT_EQ(TempFiles(dir), std::vector<std::string>{}) << "edit " << i;
    int status = -1;
    const std::string out = Molva("date " + Quoted(jpeg), &status);
    EXPECT_EQ(status, 0) << out;  // the old picture or the new one, whole
  }
  EXPECT_GT(killed_while_writing, 0);
}

TEST(FilesCli, CleanRemovesOnlyStaleTemporaryFiles) {
  TempDir dir;
  for (const char* name : {"XIF1A2B.TMP", "XIF7.TMP", "XIF12345.TMP", "XIFG.TMP", "notes.TMP"}) {
    ASSERT_TRUE(test::SetLocalWriteTime(dir.Write(name, {1}), 2004, 3, 7, 9, 5, 2)) << name;
  }
  dir.Write("XIF2C.TMP", {1});  // an edit in progress
  const std::string link = dir.File("XIF3D.TMP");
  ASSERT_EQ(symlink("notes.TMP", link.c_str()), 0);
  int status = -1;
  std::string out = Molva("clean " + Quoted(dir.path()) + " --dry-run", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "XIF1A2B.TMP: would be removed")) << out;
  EXPECT_EQ(dir.List().size(), 7u);
  out = Molva("--json clean " + Quoted(dir.path()), &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "{\"name\":\"XIF1A2B.TMP\",\"removed\":true}")) << out;
  EXPECT_EQ(dir.List(),
            (std::vector<std::string>{"XIF12345.TMP", "XIF2C.TMP", "XIF3D.TMP", "XIFG.TMP", "notes.TMP"}));
  out = Molva("clean " + Quoted(dir.path()), &status);
  EXPECT_TRUE(Has(out, "no temporary files left behind")) << out;
  out = Molva("clean " + Quoted(dir.File("missing")), &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "43 XIF_ERR_DIRECTORY")) << out;
}

TEST(FilesCli, AFailedWriteSaysWhy) {
  const passwd* nobody = Nobody();
  if (nobody == nullptr) GTEST_SKIP() << "needs root and setpriv to edit as nobody";
  TempDir dir;
  const std::string jpeg = dir.Write("a.jpg", Picture());
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(jpeg.c_str(), 0666), 0);
  int status = -1;
  std::string out = test::RunCommand(
      std::string(kAsNobody) + MOLVA_CLI + " rotate " + Quoted(jpeg) + " --set 3 2>&1", &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "3 XIF_ERR_CREATE: the output file cannot be created or replaced: Permission denied"))
      << out;
  // A full disk: a file system of a few blocks, in a mount of this command's
  // own where the system allows it.
  if (!test::HaveProgram("unshare")) return;
  const std::string big = dir.Write("big.jpg", Picture(256 * 1024));
  const std::string small = dir.File("small");
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  out =
      test::RunCommand("unshare -m sh -c 'mount -t tmpfs -o size=300k none " + small + " && cp " + big + " " +
                           small + "/b.jpg && " + MOLVA_CLI + " memo " + small + "/b.jpg --set full' 2>&1",
                       &status);
  if (Has(out, "mount:") || Has(out, "unshare:")) return;  // not allowed here
  EXPECT_TRUE(Has(out, "5 XIF_ERR_DISK_FULL")) << out;
  EXPECT_TRUE(Has(out, "No space left on device")) << out;
}

}  // namespace
}  // namespace molva
