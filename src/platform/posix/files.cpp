// files.cpp - files, replacement of files and attributes for POSIX, with the
// Win32 semantics of the calls named in platform.h.
//
// Every file is worked through the descriptor that opened it: nothing is
// opened twice by name, so a name swapped between two steps (a symbolic
// link planted in a shared folder) cannot redirect a later step.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

#include "platform/platform.h"
#include "platform/posix/posix_util.h"

namespace molva::platform {
namespace {

// The last failure of the calling thread: its Win32 number, the errno it
// came from (0 when none), and for what the library refuses itself a text
// of its own.
thread_local uint32_t t_last_error = 0;
thread_local int t_last_errno = 0;
thread_local const char* t_last_text = nullptr;

// Win32 error numbers for the errno values the library can meet.
uint32_t Win32Error(int err) {
  switch (err) {
    case ENOENT:
      return 2;  // ERROR_FILE_NOT_FOUND
    case ENOTDIR:
      return 3;  // ERROR_PATH_NOT_FOUND
    case EXDEV:
      return kErrorNotSameDevice;
    case EACCES:
    case EPERM:
    case EROFS:
      return 5;  // ERROR_ACCESS_DENIED
    case EEXIST:
      return 80;  // ERROR_FILE_EXISTS
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return kErrorDiskFull;
    default:
      return 29;  // ERROR_WRITE_FAULT
  }
}

void SetError(int err) {
  t_last_error = Win32Error(err);
  t_last_errno = err;
  t_last_text = nullptr;
}

// A failure with the library's own words (text is a string literal).
void SetError(uint32_t win32_error, const char* text) {
  t_last_error = win32_error;
  t_last_errno = 0;
  t_last_text = text;
}

// What a file that is not a regular file is, for the refusal.
void SetNotAFile(mode_t mode) {
  const char* text = S_ISDIR(mode)    ? "it is a folder, not a file"
                     : S_ISFIFO(mode) ? "it is a FIFO (named pipe), not a regular file"
                     : S_ISCHR(mode)  ? "it is a character device, not a regular file"
                     : S_ISBLK(mode)  ? "it is a block device, not a regular file"
                     : S_ISSOCK(mode) ? "it is a socket, not a regular file"
                                      : "it is not a regular file";
  SetError(kErrorNotAFile, text);
}

// open(2) of the name with the flags, retried on EINTR.
int OpenPath(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Takes O_NONBLOCK off again: it served only to open a FIFO without
// waiting for a writer.
void ClearNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// A failed open(2): sockets and FIFOs without a reader do not open at all
// (ENXIO), and are named for what they are.
void SetOpenError(const std::string& path, int err) {
  struct stat st;
  if ((err == ENXIO || err == ENODEV || err == EOPNOTSUPP) && ::stat(path.c_str(), &st) == 0 &&
      !S_ISREG(st.st_mode)) {
    SetNotAFile(st.st_mode);
  } else {
    SetError(err);
  }
}

// Opens the name for reading, regular files only.
int OpenRegular(const std::string& path) {
  int fd = OpenPath(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) {
    SetOpenError(path, errno);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    SetError(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    SetNotAFile(st.st_mode);
    ::close(fd);
    return -1;
  }
  ClearNonBlocking(fd);
  return fd;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The umask of the process, read without changing it (umask(2) would race
// with other threads).
mode_t CurrentUmask() {
  mode_t mask = 022;
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned value;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        break;
      }
    }
    std::fclose(f);
  }
  return mask;
}

// ---------------------------------------------------------------------------
// The temporary files of replacements in progress that have a name, for
// RemovePendingTempFiles (which a signal handler calls: it only reads the
// slots and calls unlinkat). A slot is published by storing its folder
// after its name.
// ---------------------------------------------------------------------------
constexpr int kPendingSlots = 32;
constexpr size_t kTempNameRoom = 16;  // "XIFFFFF.TMP" and its zero byte

struct PendingSlot {
  std::atomic<int> folder{-1};
  char name[kTempNameRoom];
};
PendingSlot g_pending[kPendingSlots];
std::atomic<bool> g_slot_taken[kPendingSlots];

int AddPending(int folder, const std::string& name) {
  if (name.size() >= kTempNameRoom) return -1;
  for (int i = 0; i < kPendingSlots; ++i) {
    bool expected = false;
    if (g_slot_taken[i].compare_exchange_strong(expected, true)) {
      std::memcpy(g_pending[i].name, name.c_str(), name.size() + 1);
      g_pending[i].folder.store(folder, std::memory_order_release);
      return i;
    }
  }
  return -1;  // a full table: the file is still removed on every failure path
}

void DropPending(int* slot) {
  if (*slot < 0) return;
  g_pending[*slot].folder.store(-1, std::memory_order_release);
  g_slot_taken[*slot].store(false);
  *slot = -1;
}

// A unique name "XIFxxxx.TMP" (the numbers of GetTempFileNameA, 1 to
// FFFF, tried from a random start) made by make(name): true when one was
// made, false at the first failure other than "exists".
template <class Make>
bool UniqueTempName(std::string* made, Make&& make) {
  std::random_device random;
  const uint32_t start = random() & 0xFFFFu;
  for (uint32_t i = 0; i < 0x10000u; ++i) {
    const uint32_t unique = (start + i) & 0xFFFFu;
    if (unique == 0) continue;
    char name[kTempNameRoom];
    std::snprintf(name, sizeof name, "XIF%X.TMP", unique);
    if (make(name)) {
      *made = name;
      return true;
    }
    if (errno != EEXIST) {
      SetError(errno);
      return false;
    }
  }
  SetError(EEXIST);
  return false;
}

bool IsTempName(const char* name) {
  if (std::strncmp(name, "XIF", 3) != 0) return false;
  const char* p = name + 3;
  int digits = 0;
  while (std::isxdigit(static_cast<unsigned char>(*p)) && !std::islower(static_cast<unsigned char>(*p))) {
    ++p;
    ++digits;
  }
  return digits >= 1 && digits <= 4 && std::strcmp(p, ".TMP") == 0;
}

// Splits "folder/name" (links of the name followed where it exists) into
// the folder and the name in it.
bool SplitTarget(const std::string& path, bool exists, std::string* folder, std::string* base) {
  std::string full = path;
  if (exists) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
      SetError(errno);
      return false;
    }
    full = real;
    std::free(real);
  }
  const std::string::size_type slash = full.rfind('/');
  if (slash == std::string::npos) {
    *folder = ".";
    *base = full;
  } else {
    *folder = slash == 0 ? "/" : full.substr(0, slash);
    *base = full.substr(slash + 1);
  }
  if (base->empty() || *base == "." || *base == "..") {
    SetError(EISDIR);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// What the new file takes over from the one it replaces.
// ---------------------------------------------------------------------------

// The names of the extended attributes of the file (empty where the file
// system has none).
bool AttributeNames(int fd, std::vector<std::string>* names) {
  names->clear();
  std::vector<char> list;
  for (;;) {
    ssize_t n = ::flistxattr(fd, nullptr, 0);
    if (n < 0) {
      if (errno == ENOTSUP || errno == ENOSYS) return true;
      SetError(errno);
      return false;
    }
    if (n == 0) return true;
    list.resize(static_cast<size_t>(n));
    n = ::flistxattr(fd, list.data(), list.size());
    if (n >= 0) {
      list.resize(static_cast<size_t>(n));
      break;
    }
    if (errno != ERANGE) {  // ERANGE: the list grew meanwhile
      SetError(errno);
      return false;
    }
  }
  for (size_t at = 0; at < list.size();) {
    const size_t length = ::strnlen(list.data() + at, list.size() - at);
    if (length > 0) names->emplace_back(list.data() + at, length);
    at += length + 1;
  }
  return true;
}

// Labels of security modules are given to a new file by the system's
// policy and may not be settable by the editor: they are copied where
// permitted, and a refusal does not stop the edit.
bool IsPolicyAttribute(const std::string& name) { return name.compare(0, 9, "security.") == 0; }

// The new file gets exactly the extended attributes of the old one (the
// access ACL is one of them, so is a default one that the folder gave the
// new file and the old one did not have).
bool CopyAttributes(int from, int to) {
  std::vector<std::string> wanted, present;
  if (!AttributeNames(from, &wanted) || !AttributeNames(to, &present)) return false;
  for (const std::string& name : present) {
    if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) continue;
    if (::fremovexattr(to, name.c_str()) != 0 && !IsPolicyAttribute(name) && errno != ENODATA) {
      SetError(errno);
      return false;
    }
  }
  std::vector<char> value;
  for (const std::string& name : wanted) {
    ssize_t n = ::fgetxattr(from, name.c_str(), nullptr, 0);
    if (n < 0) {
      if (errno == ENODATA) continue;  // removed meanwhile
      SetError(errno);
      return false;
    }
    value.resize(static_cast<size_t>(n));
    n = ::fgetxattr(from, name.c_str(), value.data(), value.size());
    if (n < 0) {
      SetError(errno);
      return false;
    }
    if (::fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(n), 0) != 0 &&
        !IsPolicyAttribute(name)) {
      SetError(errno);
      return false;
    }
  }
  return true;
}

// Owner and group first (a change of owner clears the set-user-ID bits),
// then the extended attributes, then the permission bits (which also set
// the ACL's mask to what the old file had).
bool TakeOver(int from, int to) {
  struct stat old_file, new_file;
  if (::fstat(from, &old_file) != 0 || ::fstat(to, &new_file) != 0) {
    SetError(errno);
    return false;
  }
  if ((old_file.st_uid != new_file.st_uid || old_file.st_gid != new_file.st_gid) &&
      ::fchown(to, old_file.st_uid, old_file.st_gid) != 0) {
    SetError(5, "the new file cannot be given the owner and group of the old one (not permitted)");
    return false;
  }
  if (!CopyAttributes(from, to)) return false;
  if (::fchmod(to, old_file.st_mode & 07777) != 0) {
    SetError(errno);
    return false;
  }
  return true;
}

void SyncFolder(int folder) { ::fsync(folder); }

// The access and modification times of one file given to another.
bool TakeTimes(int from, int to) {
  struct stat old_file;
  if (::fstat(from, &old_file) != 0) {
    SetError(errno);
    return false;
  }
  const struct timespec times[2] = {old_file.st_atim, old_file.st_mtim};
  if (::futimens(to, times) != 0) {
    SetError(errno);
    return false;
  }
  return true;
}

// The old file kept as `backup` in the folder, before the new one takes
// its name: a second link where the file system has them, else a copy
// made exclusively and given the old file's owner, mode and times. A
// backup that exists already is left as it is (it holds an older
// original). *made: whether this call made it.
bool KeepBackup(int folder, const std::string& target, int file, const std::string& backup, bool* made) {
  *made = false;
  if (::linkat(folder, target.c_str(), folder, backup.c_str(), 0) == 0) {
    *made = true;
    return true;
  }
  if (errno == EEXIST) return true;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS) {
    SetError(errno);
    return false;
  }
  const int copy =
      ::openat(folder, backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (copy < 0) {
    if (errno == EEXIST) return true;
    SetError(errno);
    return false;
  }
  bool ok = true;
  char buffer[1 << 16];
  off_t at = 0;
  while (ok) {
    const ssize_t n = ::pread(file, buffer, sizeof buffer, at);
    if (n == 0) break;
    ok = n > 0;
    for (ssize_t put = 0; ok && put < n;) {
      const ssize_t w = ::write(copy, buffer + put, static_cast<size_t>(n - put));
      ok = w > 0;
      put += w > 0 ? w : 0;
    }
    at += n > 0 ? n : 0;
  }
  if (!ok) SetError(errno != 0 ? errno : EIO);
  ok = ok && TakeOver(file, copy) && TakeTimes(file, copy) && ::fsync(copy) == 0;
  ::close(copy);
  if (!ok) {
    ::unlinkat(folder, backup.c_str(), 0);
    return false;
  }
  *made = true;
  return true;
}

}  // namespace

namespace posix {

std::string SystemPath(const char* name) {
  std::string path(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

}  // namespace posix

FileHandle FileOpenRead(const char* name) {
  if (inject::ShouldFail(inject::Point::kOpen)) {
    SetError(EACCES);
    return kInvalidFile;
  }
  if (name == nullptr) {
    SetError(ENOENT);
    return kInvalidFile;
  }
  const int fd = OpenRegular(posix::SystemPath(name));
  return fd < 0 ? kInvalidFile : fd;
}

FileHandle FileCreateAlways(const char* name) {
  if (inject::ShouldFail(inject::Point::kCreate)) {
    SetError(EACCES);
    return kInvalidFile;
  }
  if (name == nullptr) {
    SetError(ENOENT);
    return kInvalidFile;
  }
  const std::string path = posix::SystemPath(name);
  // Emptied only once it is known to be a regular file.
  int fd = OpenPath(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) {
    SetOpenError(path, errno);
    return kInvalidFile;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    SetError(errno);
    ::close(fd);
    return kInvalidFile;
  }
  if (!S_ISREG(st.st_mode)) {
    SetNotAFile(st.st_mode);
    ::close(fd);
    return kInvalidFile;
  }
  if (::ftruncate(fd, 0) != 0) {
    SetError(errno);
    ::close(fd);
    return kInvalidFile;
  }
  ClearNonBlocking(fd);
  return fd;
}

FileHandle FileCreateNew(const char* name) {
  if (inject::ShouldFail(inject::Point::kCreate)) {
    SetError(EACCES);
    return kInvalidFile;
  }
  if (name == nullptr) {
    SetError(ENOENT);
    return kInvalidFile;
  }
  const int fd = OpenPath(posix::SystemPath(name), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY, 0600);
  if (fd < 0) {
    SetError(errno);
    return kInvalidFile;
  }
  return fd;
}

bool FileRead(FileHandle file, void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  if (inject::ShouldFail(inject::Point::kRead)) {
    SetError(EIO);
    return false;
  }
  auto* p = static_cast<unsigned char*>(buffer);
  // read(2) may deliver less than asked for, so the loop goes on until count is met or the file
  // ends. A true result with *done below count therefore means the end of the file; after an error
  // *done still holds what was read before it.
  while (*done < count) {
    ssize_t n = ::read(static_cast<int>(file), p + *done, count - *done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(errno);
      return false;
    }
    if (n == 0) break;  // end of file
    *done += static_cast<uint32_t>(n);
  }
  return true;
}

bool FileReadAt(FileHandle file, uint64_t offset, void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  if (inject::ShouldFail(inject::Point::kRead)) {
    SetError(EIO);
    return false;
  }
  auto* p = static_cast<unsigned char*>(buffer);
  while (*done < count) {
    const uint64_t at = offset + *done;
    if (at > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) break;  // beyond any file
    ssize_t n = ::pread(static_cast<int>(file), p + *done, count - *done, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(errno);
      return false;
    }
    if (n == 0) break;  // end of file
    *done += static_cast<uint32_t>(n);
  }
  return true;
}

bool FileWrite(FileHandle file, const void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  // The disk-full point is asked first, and a call it fails does not count at kWrite. With both
  // armed at 1, the first write fails with 112 and the second with 29.
  if (inject::ShouldFail(inject::Point::kDiskFull)) {
    SetError(ENOSPC);
    return false;
  }
  if (inject::ShouldFail(inject::Point::kWrite)) {
    SetError(EIO);
    return false;
  }
  const auto* p = static_cast<const unsigned char*>(buffer);
  while (*done < count) {
    ssize_t n = ::write(static_cast<int>(file), p + *done, count - *done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(errno);
      return false;
    }
    *done += static_cast<uint32_t>(n);
  }
  return true;
}

bool FileSeek(FileHandle file, int32_t distance, SeekFrom from, uint32_t* position) {
  int whence = from == SeekFrom::kBegin ? SEEK_SET : from == SeekFrom::kCurrent ? SEEK_CUR : SEEK_END;
  off_t pos = ::lseek(static_cast<int>(file), distance, whence);
  if (pos < 0) {
    SetError(errno);
    return false;
  }
  if (position != nullptr) *position = static_cast<uint32_t>(pos);
  return true;
}

bool FileSize(FileHandle file, uint64_t* size) {
  struct stat st;
  if (::fstat(static_cast<int>(file), &st) != 0) {
    SetError(errno);
    return false;
  }
  *size = st.st_size < 0 ? 0 : static_cast<uint64_t>(st.st_size);
  return true;
}

bool FileFlush(FileHandle file) {
  if (::fsync(static_cast<int>(file)) != 0) {
    SetError(errno);
    return false;
  }
  return true;
}

void FileClose(FileHandle file) {
  if (file != kInvalidFile) ::close(static_cast<int>(file));
}

uint32_t FileLinkCount(FileHandle file) {
  struct stat st;
  if (::fstat(static_cast<int>(file), &st) != 0) return 0;
  return st.st_nlink > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(st.st_nlink);
}

bool FileIsNamed(FileHandle file, const char* name) {
  if (name == nullptr) return false;
  struct stat open_file, named;
  return ::fstat(static_cast<int>(file), &open_file) == 0 &&
         ::stat(posix::SystemPath(name).c_str(), &named) == 0 && SameFile(open_file, named);
}

uint32_t LastError() { return t_last_error; }

std::string LastErrorText() {
  if (t_last_text != nullptr) return t_last_text;
  if (t_last_errno != 0) return std::strerror(t_last_errno);
  return std::string();
}

bool FileDelete(const char* name) {
  if (name == nullptr) return false;
  if (::unlink(posix::SystemPath(name).c_str()) != 0) {
    SetError(errno);
    return false;
  }
  return true;
}

namespace {

// The folder of a path (opened for reading, so that it can be synced) and
// the last component; false with the error set.
int OpenFolderOf(const std::string& path, std::string* base) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  *base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base->empty() || *base == "." || *base == "..") {
    SetError(EISDIR);
    return -1;
  }
  const int fd = OpenPath(folder, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) SetError(errno);
  return fd;
}

void SetMoveError(int err) {
  if (err == EEXIST) {
    SetError(kErrorFileExists, "a file of the new name exists");
  } else if (err == EXDEV) {
    SetError(kErrorNotSameDevice, "the new name is on another file system");
  } else {
    SetError(err);
  }
}

// The rename without replacing: renameat2, else a hard link and the
// removal of the old name, else (no links: FAT) a rename right after the
// name was found free.
bool MoveNoReplace(int from_folder, const char* from, int to_folder, const char* to) {
  if (::renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) {
    SetMoveError(errno);
    return false;
  }
  if (::linkat(from_folder, from, to_folder, to, 0) == 0) {
    ::unlinkat(from_folder, from, 0);
    return true;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
    SetMoveError(errno);
    return false;
  }
  struct stat st;
  if (::fstatat(to_folder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    SetMoveError(EEXIST);
    return false;
  }
  if (errno != ENOENT) {
    SetError(errno);
    return false;
  }
  if (::renameat(from_folder, from, to_folder, to) == 0) return true;
  SetMoveError(errno);
  return false;
}

}  // namespace

bool FileMove(const char* from, const char* to) {
  if (from == nullptr || to == nullptr || *from == '\0' || *to == '\0') {
    SetError(ENOENT);
    return false;
  }
  std::string from_base, to_base;
  const int from_folder = OpenFolderOf(posix::SystemPath(from), &from_base);
  if (from_folder < 0) return false;
  const int to_folder = OpenFolderOf(posix::SystemPath(to), &to_base);
  if (to_folder < 0) {
    ::close(from_folder);
    return false;
  }
  bool ok = false;
  struct stat st;
  if (::fstatat(from_folder, from_base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    SetError(errno);
  } else if (S_ISLNK(st.st_mode)) {
    SetError(kErrorNotAFile, "it is a symbolic link, not a regular file");
  } else if (!S_ISREG(st.st_mode)) {
    SetNotAFile(st.st_mode);
  } else {
    ok = MoveNoReplace(from_folder, from_base.c_str(), to_folder, to_base.c_str());
  }
  if (ok) {
    // The new name and the removal of the old one reach the disk.
    SyncFolder(to_folder);
    SyncFolder(from_folder);
  }
  ::close(to_folder);
  ::close(from_folder);
  return ok;
}

bool TempPath(std::string* folder) {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, so path is never empty and back() below is valid. Whether the
  // folder exists is not checked here.
  std::string path = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  *folder = path;
  return true;
}

namespace {

// Renames the temporary file to the target. Without replacing, the new
// name is made only while it is free: renameat2 with RENAME_NOREPLACE, or
// where the file system does not offer it a hard link, and on file
// systems without hard links (FAT on memory cards) a rename right after
// the caller found the name free.
bool RenameTemp(int folder, const char* temp, const char* target, bool replace_existing) {
  if (replace_existing) {
    if (::renameat(folder, temp, folder, target) == 0) return true;
    SetError(errno);
    return false;
  }
  if (::renameat2(folder, temp, folder, target, RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) {
    SetError(kErrorFileExists, "another file has taken the name");
    return false;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    SetError(errno);
    return false;
  }
  if (::linkat(folder, temp, folder, target, 0) == 0) {
    ::unlinkat(folder, temp, 0);
    return true;
  }
  if (errno == EEXIST) {
    SetError(kErrorFileExists, "another file has taken the name");
    return false;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
    SetError(errno);
    return false;
  }
  if (::renameat(folder, temp, folder, target) == 0) return true;
  SetError(errno);
  return false;
}

}  // namespace

bool EditOpen(const char* name, bool must_exist, uint32_t wait_ms, EditFile* edit) {
  if (name == nullptr || *name == '\0') {
    SetError(ENOENT);
    return false;
  }
  const std::string path = posix::SystemPath(name);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  auto pause = std::chrono::milliseconds(1);
  int fd = -1;
  for (;;) {
    fd = OpenRegular(path);
    if (fd < 0) {
      struct stat st;
      // A name that names nothing (not even a link that points nowhere)
      // is a new file.
      if (t_last_errno == ENOENT && !must_exist && ::lstat(path.c_str(), &st) != 0 && errno == ENOENT) break;
      return false;
    }
    int lock_error = 0;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      lock_error = errno;
      if ((lock_error != EWOULDBLOCK && lock_error != EINTR) ||
          std::chrono::steady_clock::now() >= deadline) {
        break;
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(50));
      lock_error = 0;
    }
    if (lock_error != 0) {
      if (lock_error == EWOULDBLOCK || lock_error == EINTR) {
        SetError(kErrorLocked, "another edit holds the file and did not finish in time");
      } else {
        SetError(lock_error);
      }
      ::close(fd);
      return false;
    }
    // The lock may have been waited for on a file that the other edit
    // then replaced: it is the file the name now names that is edited.
    struct stat open_file, named;
    if (::fstat(fd, &open_file) == 0 && ::stat(path.c_str(), &named) == 0 && SameFile(open_file, named))
      break;
    ::close(fd);
    fd = -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      SetError(kErrorLocked, "the file was replaced again and again while the edit waited for it");
      return false;
    }
  }
  std::string folder;
  if (!SplitTarget(path, fd >= 0, &folder, &edit->target)) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  const int folder_fd = OpenPath(folder, O_RDONLY | O_DIRECTORY, 0);
  if (folder_fd < 0) {
    SetError(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  edit->file = fd < 0 ? kInvalidFile : fd;
  edit->folder = folder_fd;
  return true;
}

bool EditCreateTemp(EditFile* edit) {
  if (inject::ShouldFail(inject::Point::kCreate)) {
    SetError(EACCES);
    return false;
  }
  if (edit->folder < 0 || edit->temp != kInvalidFile) {
    SetError(EINVAL);
    return false;
  }
  const int folder = static_cast<int>(edit->folder);
#ifdef O_TMPFILE
  if (!inject::ShouldFail(inject::Point::kUnnamed)) {
    int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
      edit->temp = fd;
      return true;
    }
    // Only "not on this file system" falls back to a named file.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
      SetError(errno);
      return false;
    }
  }
#endif
  int fd = -1;
  std::string name;
  const bool made = UniqueTempName(&name, [&](const char* candidate) {
    fd = ::openat(folder, candidate, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return fd >= 0;
  });
  if (!made) return false;
  edit->temp = fd;
  edit->temp_name = name;
  edit->pending = AddPending(folder, name);
  return true;
}

bool EditCommit(EditFile* edit) {
  if (inject::ShouldFail(inject::Point::kRename)) {
    SetError(EACCES);
    return false;
  }
  if (edit->folder < 0 || edit->temp == kInvalidFile) {
    SetError(EINVAL);
    return false;
  }
  const int folder = static_cast<int>(edit->folder);
  const int temp = static_cast<int>(edit->temp);
  const char* target = edit->target.c_str();
  struct stat now;
  const bool target_exists = ::fstatat(folder, target, &now, AT_SYMLINK_NOFOLLOW) == 0;
  if (edit->file != kInvalidFile) {
    struct stat opened;
    if (!target_exists || ::fstat(static_cast<int>(edit->file), &opened) != 0 || !SameFile(opened, now)) {
      SetError(kErrorLocked, "another program moved or replaced the file during the edit");
      return false;
    }
    if (!TakeOver(static_cast<int>(edit->file), temp)) return false;
    if (edit->keep_times && !TakeTimes(static_cast<int>(edit->file), temp)) return false;
  } else {
    if (target_exists && !S_ISREG(now.st_mode)) {
      SetNotAFile(now.st_mode);
      return false;
    }
    if (target_exists && !edit->replace_existing) {
      SetError(kErrorFileExists, "another file has taken the name");
      return false;
    }
    if (::fchmod(temp, 0666 & ~CurrentUmask()) != 0) {
      SetError(errno);
      return false;
    }
  }
  if (!FileFlush(edit->temp)) return false;

  // An unnamed file gets its name only now, just before the rename.
  if (edit->temp_name.empty()) {
    char proc_path[64];
    std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", temp);
    const bool named = UniqueTempName(&edit->temp_name, [&](const char* candidate) {
      if (::linkat(AT_FDCWD, proc_path, folder, candidate, AT_SYMLINK_FOLLOW) == 0) return true;
      // Without /proc the descriptor itself, where the system lets us.
      return errno == ENOENT && ::linkat(temp, "", folder, candidate, AT_EMPTY_PATH) == 0;
    });
    if (!named) return false;
    edit->pending = AddPending(folder, edit->temp_name);
  }
  // The name must still be the new file's: one swapped for something else
  // in a shared folder is not renamed over the target.
  struct stat named, written;
  if (::fstatat(folder, edit->temp_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::fstat(temp, &written) != 0 || !SameFile(named, written)) {
    SetError(5, "another program replaced the temporary file during the edit");
    return false;
  }
  bool backup_made = false;
  const std::string backup = edit->target + edit->backup_suffix;
  if (!edit->backup_suffix.empty() && edit->file != kInvalidFile &&
      !KeepBackup(folder, edit->target, static_cast<int>(edit->file), backup, &backup_made)) {
    return false;
  }
  if (!RenameTemp(folder, edit->temp_name.c_str(), target, edit->replace_existing)) {
    if (backup_made) ::unlinkat(folder, backup.c_str(), 0);
    return false;
  }
  if (!edit->backup_suffix.empty() && edit->file != kInvalidFile) {
    edit->backup = backup_made ? EditFile::Backup::kMade : EditFile::Backup::kExisted;
  }
  DropPending(&edit->pending);
  edit->temp_name.clear();
  SyncFolder(folder);
  // Whatever came between the check and the rename shows now.
  if (::fstatat(folder, target, &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, written)) {
    SetError(5, "another program replaced the temporary file during the edit");
    return false;
  }
  ::close(temp);
  edit->temp = kInvalidFile;
  return true;
}

void EditClose(EditFile* edit) {
  if (edit->temp != kInvalidFile) {
    ::close(static_cast<int>(edit->temp));
    edit->temp = kInvalidFile;
  }
  if (!edit->temp_name.empty() && edit->folder >= 0) {
    ::unlinkat(static_cast<int>(edit->folder), edit->temp_name.c_str(), 0);
    edit->temp_name.clear();
  }
  DropPending(&edit->pending);
  if (edit->file != kInvalidFile) {
    ::close(static_cast<int>(edit->file));  // lets the lock go
    edit->file = kInvalidFile;
  }
  if (edit->folder >= 0) {
    ::close(static_cast<int>(edit->folder));
    edit->folder = -1;
  }
}

void RemovePendingTempFiles() {
  for (PendingSlot& slot : g_pending) {
    const int folder = slot.folder.load(std::memory_order_acquire);
    if (folder >= 0) ::unlinkat(folder, slot.name, 0);
  }
}

bool FindStaleTempFiles(const char* folder, uint32_t min_age_seconds, std::vector<std::string>* names) {
  names->clear();
  if (folder == nullptr) {
    SetError(ENOENT);
    return false;
  }
  const int dir_fd = OpenPath(posix::SystemPath(folder), O_RDONLY | O_DIRECTORY, 0);
  if (dir_fd < 0) {
    SetError(errno);
    return false;
  }
  DIR* dir = ::fdopendir(dir_fd);
  if (dir == nullptr) {
    SetError(errno);
    ::close(dir_fd);
    return false;
  }
  const time_t now = ::time(nullptr);
  while (dirent* entry = ::readdir(dir)) {
    if (!IsTempName(entry->d_name)) continue;
    struct stat st;
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_mtime > now || static_cast<uint64_t>(now - st.st_mtime) <= min_age_seconds) continue;
    names->emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names->begin(), names->end());
  return true;
}

uint32_t FileAttributes(const char* name) {
  if (name == nullptr) return kInvalidAttributes;
  struct stat st;
  if (::stat(posix::SystemPath(name).c_str(), &st) != 0) {
    SetError(errno);
    return kInvalidAttributes;
  }
  return S_ISDIR(st.st_mode) ? kAttributeDirectory : 0x80u;  // FILE_ATTRIBUTE_NORMAL
}

bool SplitDrive(const char* path, std::string* drive, std::string* rest) {
  if (path == nullptr) return false;
  std::string full = posix::SystemPath(path);
  // With "/home/u" as the current folder, "DCIM/X.JPG" becomes "/home/u/DCIM/X.JPG". Parts such as
  // ".." are kept as written.
  if (full.empty() || full[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return false;
    std::string base = cwd;
    if (base.back() != '/') base += '/';
    full = base + full;
  }
  // The device of the deepest existing ancestor (or the path itself).
  std::string probe = full;
  struct stat st;
  // The path need not exist yet: each failed stat drops the last name, so
  // "/media/u/CARD/new/x.jpg" is probed as "/media/u/CARD/new" and then "/media/u/CARD". At the
  // latest the root answers.
  while (::stat(probe.c_str(), &st) != 0) {
    std::string::size_type slash = probe.rfind('/');
    if (slash == std::string::npos || slash == 0) {
      probe.assign(1, '/');
      if (::stat("/", &st) != 0) return false;
      break;
    }
    probe.resize(slash);
  }
  dev_t device = st.st_dev;
  // Walk up while the parent is on the same device: the last folder on it
  // is the mount point.
  std::string mount = probe;
  for (;;) {
    std::string::size_type slash = mount.rfind('/');
    if (slash == std::string::npos || mount == "/") break;
    std::string parent = slash == 0 ? "/" : mount.substr(0, slash);
    struct stat pst;
    // For "/media/u/CARD/DCIM" the parent "/media/u/CARD" has the same device and becomes the
    // mount; its parent "/media/u" has another, so the walk stops with "/media/u/CARD".
    if (::stat(parent.c_str(), &pst) != 0 || pst.st_dev != device) break;
    mount = parent;
  }
  if (mount == "/") mount.clear();  // the root file system: no drive prefix
  // An empty mount matches any path, so on the root file system the drive comes out empty and rest
  // is the full path. When the path is itself the mount point, rest is empty.
  if (full.compare(0, mount.size(), mount) != 0) return false;
  *drive = mount;
  *rest = full.substr(mount.size());
  return true;
}

}  // namespace molva::platform
