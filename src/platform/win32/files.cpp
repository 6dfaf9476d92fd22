// files.cpp - files, replacement of files, attributes and drives on
// Windows, each through the Win32 call named in platform.h, with the
// failure-injection points of the platform layer.
#include <algorithm>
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

// The last failure that the backend itself describes: its error number and
// words. LastErrorText uses them while GetLastError still gives that number.
thread_local DWORD t_text_error = 0;
thread_local const char* t_text = nullptr;

void SetError(DWORD error, const char* text) {
  t_text_error = error;
  t_text = text;
  SetLastError(error);
}

// A name that CreateFileA refused because it is a folder.
void ExplainFolder(const char* name) {
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesA(name);
  if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    SetError(kErrorNotAFile, "it is a folder, not a file");
  } else {
    SetLastError(error);
  }
}

// Only files on a disk: a pipe, a console or a serial port would block or
// never end.
bool RefuseOtherThanDisk(HANDLE h) {
  if (GetFileType(h) == FILE_TYPE_DISK) return false;
  CloseHandle(h);
  SetError(kErrorNotAFile, "it is a pipe, a console or a device, not a file on a disk");
  return true;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The edit lock: one byte at the largest offset, far beyond any end of
// file, so that it keeps other edits out and hinders no reader.
bool TryEditLock(HANDLE h) {
  OVERLAPPED at = {};
  at.Offset = 0xFFFFFFFEu;
  at.OffsetHigh = 0x7FFFFFFFu;
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != FALSE;
}

// While the flag is set the system deletes the file when its handle is
// closed, also when the process is killed.
bool DeleteOnClose(HANDLE h, bool remove) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

// Renames the open file over the one named (a full path in the system
// code page).
bool RenameOver(HANDLE h, const std::string& target, bool replace_existing) {
  const int units = MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, nullptr, 0);
  if (units <= 0) return false;
  const size_t bytes = sizeof(FILE_RENAME_INFO) + static_cast<size_t>(units) * sizeof(WCHAR);
  std::vector<unsigned char> buffer(bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace_existing ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(units - 1) * sizeof(WCHAR);
  if (MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, info->FileName, units) != units) return false;
  return SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(bytes)) != FALSE;
}

bool FullPath(const char* name, std::string* full) {
  DWORD n = GetFullPathNameA(name, 0, nullptr, nullptr);
  if (n == 0) return false;
  std::vector<char> buffer(n);
  n = GetFullPathNameA(name, n, buffer.data(), nullptr);
  if (n == 0 || n >= buffer.size()) return false;
  full->assign(buffer.data(), n);
  return true;
}

// The folder part of a full path, with its last separator (scanned by
// character, so a trail byte is never taken for one).
std::string FolderOf(const std::string& full) {
  size_t end = 0;
  for (const char* p = full.c_str(); *p != '\0'; p = CharNextA(p)) {
    if (IsPathSeparator(*p)) end = static_cast<size_t>(p - full.c_str()) + 1;
  }
  return full.substr(0, end);
}

bool IsTempName(const char* name) {
  if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name, 3, "XIF", 3) != CSTR_EQUAL) return false;
  const char* p = name + 3;
  int digits = 0;
  while ((*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'F') || (*p >= 'a' && *p <= 'f')) {
    ++p;
    ++digits;
  }
  return digits >= 1 && digits <= 4 && lstrcmpiA(p, ".TMP") == 0;
}

}  // namespace

FileHandle FileOpenRead(const char* name) {
  if (Injected(inject::Point::kOpen, ERROR_ACCESS_DENIED)) return kInvalidFile;
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open.
  FileHandle f = Create(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (f == kInvalidFile) {
    if (name != nullptr) ExplainFolder(name);
    return kInvalidFile;
  }
  return RefuseOtherThanDisk(ToHandle(f)) ? kInvalidFile : f;
}

FileHandle FileCreateAlways(const char* name) {
  if (Injected(inject::Point::kCreate, ERROR_ACCESS_DENIED)) return kInvalidFile;
  FileHandle f = Create(name, GENERIC_WRITE, 0, CREATE_ALWAYS);
  if (f == kInvalidFile) {
    if (name != nullptr) ExplainFolder(name);
    return kInvalidFile;
  }
  return RefuseOtherThanDisk(ToHandle(f)) ? kInvalidFile : f;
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

bool FileReadAt(FileHandle file, uint64_t offset, void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  if (Injected(inject::Point::kRead, ERROR_READ_FAULT)) return false;
  auto* p = static_cast<unsigned char*>(buffer);
  while (*done < count) {
    const uint64_t at = offset + *done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    if (!ReadFile(ToHandle(file), p + *done, count - *done, &n, &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;  // the offset lies at or beyond the end
      return false;
    }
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

bool FileSize(FileHandle file, uint64_t* size) {
  LARGE_INTEGER bytes;
  if (!GetFileSizeEx(ToHandle(file), &bytes)) return false;
  *size = bytes.QuadPart < 0 ? 0 : static_cast<uint64_t>(bytes.QuadPart);
  return true;
}

bool FileFlush(FileHandle file) { return FlushFileBuffers(ToHandle(file)) != FALSE; }

void FileClose(FileHandle file) {
  if (file != kInvalidFile) CloseHandle(ToHandle(file));
}

uint32_t FileLinkCount(FileHandle file) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(ToHandle(file), &info) ? info.nNumberOfLinks : 0;
}

bool FileIsNamed(FileHandle file, const char* name) {
  if (name == nullptr) return false;
  BY_HANDLE_FILE_INFORMATION open_file, named;
  if (!GetFileInformationByHandle(ToHandle(file), &open_file)) return false;
  // Opened for its attributes only, sharing everything: no reader or
  // writer is hindered.
  HANDLE h = CreateFileA(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool same = GetFileInformationByHandle(h, &named) && SameFile(open_file, named);
  CloseHandle(h);
  return same;
}

uint32_t LastError() { return GetLastError(); }

std::string LastErrorText() {
  const DWORD error = GetLastError();
  if (error == NO_ERROR) return std::string();
  if (t_text != nullptr && error == t_text_error) return t_text;
  char buffer[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                           buffer, sizeof buffer, nullptr);
  while (n > 0 &&
         (buffer[n - 1] == '\n' || buffer[n - 1] == '\r' || buffer[n - 1] == ' ' || buffer[n - 1] == '.')) {
    --n;
  }
  if (n == 0) return "system error " + std::to_string(error);
  return std::string(buffer, n);
}

bool FileDelete(const char* name) { return name != nullptr && DeleteFileA(name) != FALSE; }

bool FileMove(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  const DWORD attributes = GetFileAttributesA(from);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
    SetError(kErrorNotAFile, "it is a folder, a link or a device, not a regular file");
    return false;
  }
  if (MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH) != FALSE) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
    SetError(kErrorFileExists, "a file of the new name exists");
  }
  return false;
}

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

bool EditOpen(const char* name, bool must_exist, uint32_t wait_ms, EditFile* edit) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  const ULONGLONG deadline = GetTickCount64() + wait_ms;
  DWORD pause = 1;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (;;) {
    h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if ((error == ERROR_FILE_NOT_FOUND) && !must_exist) break;  // a new file
      ExplainFolder(name);
      return false;
    }
    if (RefuseOtherThanDisk(h)) return false;
    bool locked;
    while (!(locked = TryEditLock(h)) && GetLastError() == ERROR_LOCK_VIOLATION &&
           GetTickCount64() < deadline) {
      Sleep(pause);
      pause = pause < 50 ? pause * 2 : 50;
    }
    if (!locked) {
      const DWORD error = GetLastError();
      CloseHandle(h);
      if (error == ERROR_LOCK_VIOLATION) {
        SetError(kErrorLocked, "another edit holds the file and did not finish in time");
      } else {
        SetLastError(error);
      }
      return false;
    }
    // The lock may have been waited for on a file that the other edit
    // then replaced: it is the file the name now names that is edited.
    if (FileIsNamed(FromHandle(h), name)) break;
    CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
    if (GetTickCount64() >= deadline) {
      SetError(kErrorLocked, "the file was replaced again and again while the edit waited for it");
      return false;
    }
  }
  if (!FullPath(name, &edit->target)) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return false;
  }
  edit->file = h == INVALID_HANDLE_VALUE ? kInvalidFile : FromHandle(h);
  return true;
}

bool EditCreateTemp(EditFile* edit) {
  if (Injected(inject::Point::kCreate, ERROR_ACCESS_DENIED)) return false;
  if (edit->target.empty() || edit->temp != kInvalidFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The numbers of GetTempFileNameA, tried from one that depends on the
  // time, until one is new.
  const std::string folder = FolderOf(edit->target);
  const DWORD start = GetTickCount() ^ (GetCurrentProcessId() << 8);
  for (DWORD i = 0; i < 0x10000u; ++i) {
    const DWORD unique = (start + i) & 0xFFFFu;
    if (unique == 0) continue;
    char tail[16];
    wsprintfA(tail, "XIF%X.TMP", static_cast<unsigned>(unique));
    const std::string name = folder + tail;
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return false;
    }
    DeleteOnClose(h, true);  // where the file system cannot, EditClose deletes it by name
    edit->temp = FromHandle(h);
    edit->temp_name = name;
    return true;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return false;
}

bool EditCommit(EditFile* edit) {
  if (Injected(inject::Point::kRename, ERROR_ACCESS_DENIED)) return false;
  if (edit->temp == kInvalidFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (edit->file != kInvalidFile) {
    if (!FileIsNamed(edit->file, edit->target.c_str())) {
      SetError(kErrorLocked, "another program moved or replaced the file during the edit");
      return false;
    }
    // A file that is open cannot be renamed over: the lock ends here.
    CloseHandle(ToHandle(edit->file));
    edit->file = kInvalidFile;
  } else {
    const DWORD attributes = GetFileAttributesA(edit->target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      SetError(kErrorNotAFile, "it is a folder, not a file");
      return false;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && !edit->replace_existing) {
      SetError(kErrorFileExists, "another file has taken the name");
      return false;
    }
  }
  HANDLE temp = ToHandle(edit->temp);
  if (!FlushFileBuffers(temp)) return false;
  DeleteOnClose(temp, false);
  if (!RenameOver(temp, edit->target, edit->replace_existing)) {
    const DWORD error = GetLastError();
    DeleteOnClose(temp, true);
    SetLastError(error);
    return false;
  }
  CloseHandle(temp);
  edit->temp = kInvalidFile;
  edit->temp_name.clear();
  return true;
}

void EditClose(EditFile* edit) {
  if (edit->temp != kInvalidFile) {
    CloseHandle(ToHandle(edit->temp));
    edit->temp = kInvalidFile;
  }
  if (!edit->temp_name.empty()) {
    DeleteFileA(edit->temp_name.c_str());  // gone already where it was marked for deletion
    edit->temp_name.clear();
  }
  if (edit->file != kInvalidFile) {
    CloseHandle(ToHandle(edit->file));  // lets the lock go
    edit->file = kInvalidFile;
  }
}

void RemovePendingTempFiles() {}

bool FindStaleTempFiles(const char* folder, uint32_t min_age_seconds, std::vector<std::string>* names) {
  names->clear();
  if (folder == nullptr) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string base = *folder == '\0' ? "." : folder;
  if (!IsPathSeparator(base.back())) base += '\\';
  const DWORD attributes = GetFileAttributesA(base.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  FILETIME now_time;
  GetSystemTimeAsFileTime(&now_time);
  const ULONGLONG now = (ULONGLONG{now_time.dwHighDateTime} << 32) | now_time.dwLowDateTime;
  const ULONGLONG min_age = ULONGLONG{min_age_seconds} * 10000000u;  // in 100 ns
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((base + "XIF*.TMP").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return true;  // none
  do {
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    if (!IsTempName(data.cFileName)) continue;
    const ULONGLONG written =
        (ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
    if (written > now || now - written <= min_age) continue;
    names->emplace_back(data.cFileName);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  std::sort(names->begin(), names->end());
  return true;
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
