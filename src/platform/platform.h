// platform.h - the only door from the library to the operating system.
//
// Every function maps one to one onto a Win32 call (named beside it), so the
// Win32 backend is a thin layer and the POSIX backend emulates the Win32
// semantics the rest of the library relies on. The backend is chosen by the
// build (posix/ or win32/); nothing outside src/platform includes a system
// header for files, folders, memory or time.
//
// Paths: on POSIX both "\" and "/" separate folder names; the POSIX backend
// turns every "\" into "/" before it hands a path to the system, so a file
// name cannot hold a literal backslash there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "molva.h"

namespace molva::platform {

// ---------------------------------------------------------------------------
// Global memory (GlobalAlloc family). Handles are 32-bit and never reused
// while live. A block is movable: its bytes may move between locks, never
// while it is locked. Locks nest.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kMemMoveable = 0x0002;
inline constexpr uint32_t kMemZeroInit = 0x0040;
inline constexpr uint32_t kMemDefault = kMemMoveable | kMemZeroInit;  // 66

MemBlock MemAlloc(uint32_t flags, uint32_t size);                    // GlobalAlloc
void* MemLock(MemBlock block);                                       // GlobalLock
bool MemUnlock(MemBlock block);                                      // GlobalUnlock: true while still locked
uint32_t MemSize(MemBlock block);                                    // GlobalSize
MemBlock MemReAlloc(MemBlock block, uint32_t size, uint32_t flags);  // GlobalReAlloc
MemBlock MemFree(MemBlock block);                                    // GlobalFree: 0 on success

// ---------------------------------------------------------------------------
// Files (CreateFileA family).
// ---------------------------------------------------------------------------
using FileHandle = intptr_t;
inline constexpr FileHandle kInvalidFile = -1;

inline constexpr uint32_t kErrorDiskFull = 112;  // ERROR_DISK_FULL

// CreateFileA(GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING).
FileHandle FileOpenRead(const char* name);
// CreateFileA(GENERIC_WRITE, no sharing, CREATE_ALWAYS).
FileHandle FileCreateAlways(const char* name);
// CreateFileA(GENERIC_READ | GENERIC_WRITE, no sharing, CREATE_NEW).
FileHandle FileCreateNew(const char* name);
// ReadFile: false on an error; *done holds the bytes read (0 at the end).
bool FileRead(FileHandle file, void* buffer, uint32_t count, uint32_t* done);
// WriteFile: false on an error (LastError tells a full disk apart).
bool FileWrite(FileHandle file, const void* buffer, uint32_t count, uint32_t* done);
enum class SeekFrom { kBegin, kCurrent, kEnd };
// SetFilePointer with a signed 32-bit distance.
bool FileSeek(FileHandle file, int32_t distance, SeekFrom from, uint32_t* position);
// GetFileSize (low 32 bits).
bool FileSize(FileHandle file, uint32_t* size);
// FlushFileBuffers: the file's bytes reach stable storage.
bool FileFlush(FileHandle file);
// CloseHandle.
void FileClose(FileHandle file);
// GetLastError of the calling thread, in Win32 numbering (112 disk full).
uint32_t LastError();
// DeleteFileA.
bool FileDelete(const char* name);
// GetTempPathA: the folder for temporary files, ending in a separator.
bool TempPath(std::string* folder);
// GetTempFileNameA(folder, prefix, 0, out): creates a new empty file with a
// unique name "<prefix>XXXX.TMP" in the folder (created exclusively, so no
// other user can plant it) and returns its full name.
bool TempFileName(const char* folder, const char* prefix, std::string* name);
// MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH):
// replaces "to" by "from" atomically; the rename itself is made durable.
// The caller flushes "from" first (FileFlush). On POSIX the new file takes
// the permission bits of the file it replaces.
bool FileReplace(const char* from, const char* to);
// MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH): gives "from" the name "to"
// only when no file of that name exists, so that nothing is replaced (false
// when one does); the rename itself is made durable. The caller flushes
// "from" first. On POSIX the new file gets the usual permission bits (0666
// less the umask).
bool FileMoveNew(const char* from, const char* to);

// ---------------------------------------------------------------------------
// Folders (FindFirstFileA family, GetFileAttributesA).
// ---------------------------------------------------------------------------
struct FindData {
  char name[260];  // the long name, zero-terminated
  bool is_folder;
};
using FindHandle = intptr_t;
inline constexpr FindHandle kInvalidFind = -1;

// FindFirstFileA("folder\pattern"): the wildcards "?" and "*" with the
// system's case-insensitive name matching ("*.*" matches every name).
FindHandle FindFirst(const char* path_pattern, FindData* data);
bool FindNext(FindHandle find, FindData* data);  // FindNextFileA
void FindEnd(FindHandle find);                   // FindClose

inline constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;
inline constexpr uint32_t kAttributeDirectory = 0x10u;
uint32_t FileAttributes(const char* name);  // GetFileAttributesA

// Splits an absolute form of the path into its drive and the rest (which
// starts with a separator when the path names something on that drive).
// Windows: "C:" of "C:\DCIM\X.JPG". POSIX: the mount point that holds the
// path ("/media/u/CARD" of "/media/u/CARD/DCIM/X.JPG"); a relative path is
// first made absolute.
bool SplitDrive(const char* path, std::string* drive, std::string* rest);

// ---------------------------------------------------------------------------
// Times.
// ---------------------------------------------------------------------------
struct LocalTime {  // the fields of a SYSTEMTIME
  uint16_t year;
  uint16_t month;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
};
// GetFileTime + FileTimeToLocalFileTime + FileTimeToSystemTime: the file's
// last-write time in local time.
bool FileLastWriteTime(FileHandle file, LocalTime* time);
// GetLocalTime.
void LocalTimeNow(LocalTime* time);

// ---------------------------------------------------------------------------
// Text (IsCharAlphaNumericA, CharNextA).
// ---------------------------------------------------------------------------
// A letter or a digit by the system's classification. POSIX: ASCII only.
bool IsCharAlphaNumeric(char c);
// The next character of a multibyte string (never beyond its zero byte).
// Windows: the system code page (a double-byte character's trail byte is
// never a separator). POSIX: UTF-8.
const char* CharNext(const char* p);
// "\"; on POSIX also "/".
bool IsPathSeparator(char c);

// ---------------------------------------------------------------------------
// Failure injection, for tests: the n-th next call at a point fails as the
// system would fail it. Process-wide; tests that use it run single-threaded.
// ---------------------------------------------------------------------------
namespace inject {
enum class Point {
  kAlloc,     // MemAlloc, MemReAlloc: out of memory
  kLock,      // MemLock
  kOpen,      // FileOpenRead
  kCreate,    // FileCreateAlways, FileCreateNew, TempFileName
  kRead,      // FileRead: an error
  kWrite,     // FileWrite: an error other than a full disk
  kDiskFull,  // FileWrite: the disk is full
  kRename,    // FileReplace, FileMoveNew
  kCount
};
// Arms the point: the nth call from now fails (1 = the next one); 0 disarms.
void FailAt(Point point, uint32_t nth);
// Disarms every point.
void Reset();
// The calls at the point still to come before its armed failure: 0 once
// the failure happened (or when the point is not armed). A test arms the
// n-th call and, when the count is still above 0 after the operation,
// knows that the operation makes fewer than n such calls.
uint32_t Pending(Point point);
// For the backends: true when this call is to fail.
bool ShouldFail(Point point);
}  // namespace inject

// For tests: the number of live memory blocks, so that a test can tell
// that a call left nothing allocated. POSIX: the blocks of the table.
// Windows: the blocks made by MemAlloc and not yet freed by MemFree (blocks
// a caller makes with GlobalAlloc itself are not seen).
uint32_t MemLiveBlocks();

// ---------------------------------------------------------------------------
// Module.
// ---------------------------------------------------------------------------
// The instance handle (HINSTANCE) of the library's module, for loading its
// own resources (the dialog templates). Windows: stored by DllMain at
// process and thread attach; 0 when the library is linked into a program
// rather than loaded as a DLL. POSIX: always 0.
uintptr_t ModuleInstance();

}  // namespace molva::platform
