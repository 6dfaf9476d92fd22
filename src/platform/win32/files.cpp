// files.cpp - files, temporary files, replacement, attributes and drives on
// Windows, each through the Win32 call named in platform.h, with the
// failure-injection points of the platform layer.
#include <string>
#include <vector>

#include "platform/win32/win32.h"

namespace molva::platform {
namespace {

using win32::FromHandle;
using win32::ToHandle;

FileHandle Create(const char* name, DWORD access, DWORD share, DWORD disposition) {
  if (name == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return kInvalidFile;
  }
  HANDLE h = CreateFileA(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? kInvalidFile : FromHandle(h);
}

bool Injected(inject::Point point, DWORD error) {
  if (!inject::ShouldFail(point)) return false;
  SetLastError(error);
  return true;
}

}  // namespace

FileHandle FileOpenRead(const char* name) {
  if (Injected(inject::Point::kOpen, ERROR_ACCESS_DENIED)) return kInvalidFile;
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open.
  return Create(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

FileHandle FileCreateAlways(const char* name) {
  if (Injected(inject::Point::kCreate, ERROR_ACCESS_DENIED)) return kInvalidFile;
  return Create(name, GENERIC_WRITE, 0, CREATE_ALWAYS);
}

FileHandle FileCreateNew(const char* name) {
  if (Injected(inject::Point::kCreate, ERROR_ACCESS_DENIED)) return kInvalidFile;
  return Create(name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
}

bool FileRead(FileHandle file, void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  if (Injected(inject::Point::kRead, ERROR_READ_FAULT)) return false;
  auto* p = static_cast<unsigned char*>(buffer);
  // ReadFile may return less than asked before the end (pipes, some
  // redirectors); read on until the count or the end of the file.
  while (*done < count) {
    DWORD n = 0;
    if (!ReadFile(ToHandle(file), p + *done, count - *done, &n, nullptr)) return false;
    if (n == 0) break;  // end of file
    *done += n;
  }
  return true;
}

bool FileWrite(FileHandle file, const void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  if (Injected(inject::Point::kDiskFull, ERROR_DISK_FULL)) return false;
  if (Injected(inject::Point::kWrite, ERROR_WRITE_FAULT)) return false;
  const auto* p = static_cast<const unsigned char*>(buffer);
  while (*done < count) {
    DWORD n = 0;
    if (!WriteFile(ToHandle(file), p + *done, count - *done, &n, nullptr)) return false;
    if (n == 0) {  // nothing taken without an error: report it as one
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    *done += n;
  }
  return true;
}

bool FileSeek(FileHandle file, int32_t distance, SeekFrom from, uint32_t* position) {
  DWORD method = from == SeekFrom::kBegin ? FILE_BEGIN : from == SeekFrom::kCurrent ? FILE_CURRENT : FILE_END;
  // 0xFFFFFFFF is also a valid position: only the error code tells.
  SetLastError(NO_ERROR);
  DWORD pos = SetFilePointer(ToHandle(file), distance, nullptr, method);
  if (pos == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
  if (position != nullptr) *position = pos;
  return true;
}

bool FileSize(FileHandle file, uint32_t* size) {
  DWORD high = 0;
  SetLastError(NO_ERROR);
  DWORD low = GetFileSize(ToHandle(file), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
  if (high != 0) {  // the library works on 32-bit sizes
    SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
  }
  *size = low;
  return true;
}

bool FileFlush(FileHandle file) { return FlushFileBuffers(ToHandle(file)) != FALSE; }

void FileClose(FileHandle file) {
  if (file != kInvalidFile) CloseHandle(ToHandle(file));
}

uint32_t LastError() { return GetLastError(); }

bool FileDelete(const char* name) { return name != nullptr && DeleteFileA(name) != FALSE; }

bool TempPath(std::string* folder) {
  std::vector<char> buffer(MAX_PATH + 1);
  DWORD n = GetTempPathA(static_cast<DWORD>(buffer.size()), buffer.data());
  if (n > buffer.size()) {  // too small: n is the size needed
    buffer.resize(n);
    n = GetTempPathA(static_cast<DWORD>(buffer.size()), buffer.data());
  }
  if (n == 0 || n >= buffer.size()) return false;
  folder->assign(buffer.data(), n);
  return true;
}

bool TempFileName(const char* folder, const char* prefix, std::string* name) {
  if (Injected(inject::Point::kCreate, ERROR_ACCESS_DENIED)) return false;
  // An empty folder is the current one, as on POSIX. The folder and the
  // 14 characters of "<prefix>XXXX.TMP" must fit in MAX_PATH.
  const char* dir = (folder == nullptr || *folder == '\0') ? "." : folder;
  char buffer[MAX_PATH];
  if (GetTempFileNameA(dir, prefix == nullptr ? "" : prefix, 0, buffer) == 0) return false;
  *name = buffer;
  return true;
}

bool FileReplace(const char* from, const char* to) {
  if (Injected(inject::Point::kRename, ERROR_ACCESS_DENIED)) return false;
  if (from == nullptr || to == nullptr) return false;
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool FileMoveNew(const char* from, const char* to) {
  if (Injected(inject::Point::kRename, ERROR_ACCESS_DENIED)) return false;
  if (from == nullptr || to == nullptr) return false;
  // Without MOVEFILE_REPLACE_EXISTING an existing "to" makes the move fail.
  return MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH) != FALSE;
}

uint32_t FileAttributes(const char* name) {
  if (name == nullptr) return kInvalidAttributes;
  return GetFileAttributesA(name);
}

bool SplitDrive(const char* path, std::string* drive, std::string* rest) {
  if (path == nullptr) return false;
  DWORD n = GetFullPathNameA(path, 0, nullptr, nullptr);
  if (n == 0) return false;
  std::vector<char> buffer(n);
  n = GetFullPathNameA(path, n, buffer.data(), nullptr);
  if (n == 0 || n >= buffer.size()) return false;
  std::string full(buffer.data(), n);
  size_t end;
  if (full.size() >= 2 && full[1] == ':') {
    end = 2;  // "C:"
  } else if (full.size() >= 2 && full[0] == '\\' && full[1] == '\\') {
    // "\\server\share": the drive runs to the separator after the share.
    // Scanned by character, so a trail byte is never taken for one.
    int separators = 0;
    const char* p = full.c_str() + 2;
    while (*p != '\0') {
      if (IsPathSeparator(*p) && ++separators == 2) break;
      p = CharNextA(p);
    }
    end = static_cast<size_t>(p - full.c_str());
  } else {
    return false;
  }
  *drive = full.substr(0, end);
  *rest = full.substr(end);
  return true;
}

}  // namespace molva::platform
