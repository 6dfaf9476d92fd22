// files.cpp - files, temporary files, replacement and attributes for POSIX,
// with the Win32 semantics of the calls named in platform.h.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/platform.h"
#include "platform/posix/posix_util.h"

namespace molva::platform {
namespace {

thread_local uint32_t t_last_error = 0;

// Win32 error numbers for the errno values the library can meet.
uint32_t Win32Error(int err) {
  switch (err) {
    case ENOENT:
      return 2;  // ERROR_FILE_NOT_FOUND
    case ENOTDIR:
      return 3;  // ERROR_PATH_NOT_FOUND
    case EACCES:
    case EPERM:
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

void SetError(int err) { t_last_error = Win32Error(err); }

FileHandle OpenWith(const char* name, int flags, mode_t mode) {
  if (name == nullptr) {
    SetError(ENOENT);
    return kInvalidFile;
  }
  std::string path = posix::SystemPath(name);
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetError(errno);
    return kInvalidFile;
  }
  return fd;
}

// The umask of the process, read without changing it (umask(2) would race
// with other threads).
mode_t CurrentUmask() {
  mode_t mask = 022;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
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

void SyncFolderOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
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
  FileHandle f = OpenWith(name, O_RDONLY, 0);
  if (f != kInvalidFile) {
    struct stat st;
    if (::fstat(static_cast<int>(f), &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(static_cast<int>(f));  // CreateFileA does not open folders as files
      SetError(EACCES);
      return kInvalidFile;
    }
  }
  return f;
}

FileHandle FileCreateAlways(const char* name) {
  if (inject::ShouldFail(inject::Point::kCreate)) {
    SetError(EACCES);
    return kInvalidFile;
  }
  return OpenWith(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
}

FileHandle FileCreateNew(const char* name) {
  if (inject::ShouldFail(inject::Point::kCreate)) {
    SetError(EACCES);
    return kInvalidFile;
  }
  return OpenWith(name, O_RDWR | O_CREAT | O_EXCL, 0600);
}

bool FileRead(FileHandle file, void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  if (inject::ShouldFail(inject::Point::kRead)) {
    SetError(EIO);
    return false;
  }
  auto* p = static_cast<unsigned char*>(buffer);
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

bool FileWrite(FileHandle file, const void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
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

bool FileSize(FileHandle file, uint32_t* size) {
  struct stat st;
  if (::fstat(static_cast<int>(file), &st) != 0) {
    SetError(errno);
    return false;
  }
  if (st.st_size > static_cast<off_t>(0xFFFFFFFFu)) {  // the library works on 32-bit sizes
    SetError(EFBIG);
    return false;
  }
  *size = static_cast<uint32_t>(st.st_size);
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

uint32_t LastError() { return t_last_error; }

bool FileDelete(const char* name) {
  if (name == nullptr) return false;
  if (::unlink(posix::SystemPath(name).c_str()) != 0) {
    SetError(errno);
    return false;
  }
  return true;
}

bool TempPath(std::string* folder) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  *folder = path;
  return true;
}

bool TempFileName(const char* folder, const char* prefix, std::string* name) {
  if (inject::ShouldFail(inject::Point::kCreate)) {
    SetError(EACCES);
    return false;
  }
  std::string base = (folder == nullptr || *folder == '\0') ? "." : folder;
  if (!IsPathSeparator(base.back())) base += '/';
  std::string pre = prefix == nullptr ? "" : std::string(prefix).substr(0, 3);
  std::random_device random;
  // GetTempFileNameA has 65535 unique numbers; try them in a random order
  // until one can be created exclusively.
  uint32_t start = random() & 0xFFFFu;
  for (uint32_t i = 0; i < 0x10000u; ++i) {
    uint32_t unique = (start + i) & 0xFFFFu;
    if (unique == 0) continue;
    char tail[16];
    std::snprintf(tail, sizeof tail, "%X.TMP", unique);
    std::string candidate = base + pre + tail;
    int fd =
        ::open(posix::SystemPath(candidate.c_str()).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      *name = candidate;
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

bool FileReplace(const char* from, const char* to) {
  if (inject::ShouldFail(inject::Point::kRename)) {
    SetError(EACCES);
    return false;
  }
  if (from == nullptr || to == nullptr) return false;
  std::string source = posix::SystemPath(from);
  std::string target = posix::SystemPath(to);
  // The new file keeps the permission bits of the one it replaces (a
  // temporary file is created private); a new target gets the usual ones.
  struct stat st;
  mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  ::chmod(source.c_str(), mode);
  if (::rename(source.c_str(), target.c_str()) != 0) {
    SetError(errno);
    return false;
  }
  SyncFolderOf(target);
  return true;
}

bool FileMoveNew(const char* from, const char* to) {
  if (inject::ShouldFail(inject::Point::kRename)) {
    SetError(EACCES);
    return false;
  }
  if (from == nullptr || to == nullptr) return false;
  std::string source = posix::SystemPath(from);
  std::string target = posix::SystemPath(to);
  ::chmod(source.c_str(), 0666 & ~CurrentUmask());  // a temporary file is created private
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) {
      SetError(errno);
      return false;
    }
    // The file system cannot rename without replacing: a hard link makes
    // the new name only when it is free. File systems without hard links
    // (FAT on memory cards) are left with a check just before the rename.
    if (::link(source.c_str(), target.c_str()) == 0) {
      ::unlink(source.c_str());
    } else if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
      SetError(errno);
      return false;
    } else {
      struct stat st;
      if (::lstat(target.c_str(), &st) == 0) {
        SetError(EEXIST);
        return false;
      }
      if (::rename(source.c_str(), target.c_str()) != 0) {
        SetError(errno);
        return false;
      }
    }
  }
  SyncFolderOf(target);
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
    if (::stat(parent.c_str(), &pst) != 0 || pst.st_dev != device) break;
    mount = parent;
  }
  if (mount == "/") mount.clear();  // the root file system: no drive prefix
  if (full.compare(0, mount.size(), mount) != 0) return false;
  *drive = mount;
  *rest = full.substr(mount.size());
  return true;
}

}  // namespace molva::platform
