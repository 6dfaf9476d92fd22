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
#include <vector>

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
// GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT) of a block whose pages the
// system provides only where they are first touched, for the image of a
// large file of which only some parts are loaded (the head-only loader):
// the untouched rest costs neither memory nor a pass of zeros. POSIX: an
// anonymous mapping of its own (a heap that reuses memory would fill the
// whole block with zeros first). Windows: GlobalAlloc, whose large blocks
// come from the system's demand-zero pages. Freed, locked and resized as
// any other block.
MemBlock MemAllocSparse(uint32_t size);

// ---------------------------------------------------------------------------
// Files (CreateFileA family). Only regular files are opened: a folder, a
// FIFO, a socket or a device is refused (it would block, or never end), and
// LastErrorText says what it is.
// ---------------------------------------------------------------------------
using FileHandle = intptr_t;
inline constexpr FileHandle kInvalidFile = -1;

// Win32 error numbers that the callers tell apart (LastError).
inline constexpr uint32_t kErrorNotSameDevice = 17;  // ERROR_NOT_SAME_DEVICE: a move to another volume
inline constexpr uint32_t kErrorLocked = 33;         // ERROR_LOCK_VIOLATION: another edit holds the file
inline constexpr uint32_t kErrorFileExists = 80;     // ERROR_FILE_EXISTS
inline constexpr uint32_t kErrorDiskFull = 112;      // ERROR_DISK_FULL
inline constexpr uint32_t kErrorNotAFile = 222;      // ERROR_BAD_FILE_TYPE: not a regular file

// CreateFileA(GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING); not a regular
// file: kErrorNotAFile. POSIX: opened without blocking, so that a FIFO
// without a writer is refused rather than waited for.
FileHandle FileOpenRead(const char* name);
// CreateFileA(GENERIC_WRITE, no sharing, CREATE_ALWAYS): an existing file
// is emptied, one that is not a regular file refused (kErrorNotAFile).
FileHandle FileCreateAlways(const char* name);
// CreateFileA(GENERIC_READ | GENERIC_WRITE, no sharing, CREATE_NEW).
FileHandle FileCreateNew(const char* name);
// ReadFile: false on an error; *done holds the bytes read (0 at the end).
bool FileRead(FileHandle file, void* buffer, uint32_t count, uint32_t* done);
// ReadFile with an OVERLAPPED offset on a synchronous handle: reads at the
// offset, also beyond 4 GiB, as FileRead reads (up to count bytes, fewer
// only at the end of the file). POSIX pread leaves the file position where
// it was; Windows moves it behind the bytes read. The failure point kRead.
bool FileReadAt(FileHandle file, uint64_t offset, void* buffer, uint32_t count, uint32_t* done);
// WriteFile: false on an error (LastError tells a full disk apart).
bool FileWrite(FileHandle file, const void* buffer, uint32_t count, uint32_t* done);
enum class SeekFrom { kBegin, kCurrent, kEnd };
// SetFilePointer with a signed 32-bit distance.
bool FileSeek(FileHandle file, int32_t distance, SeekFrom from, uint32_t* position);
// GetFileSizeEx: the whole size, also beyond 4 GiB.
bool FileSize(FileHandle file, uint64_t* size);
// FlushFileBuffers: the file's bytes reach stable storage.
bool FileFlush(FileHandle file);
// CloseHandle.
void FileClose(FileHandle file);
// GetFileInformationByHandle: the number of names (hard links) of the file.
uint32_t FileLinkCount(FileHandle file);
// GetFileInformationByHandle of both: the name (links followed) names the
// open file itself, not another one that took its name.
bool FileIsNamed(FileHandle file, const char* name);
// GetLastError of the calling thread, in Win32 numbering (112 disk full).
uint32_t LastError();
// FormatMessageA of the last error of the calling thread: the system's
// words for it ("No space left on device"), or what a refused file is ("a
// FIFO (named pipe), not a regular file"). Empty when there is none.
std::string LastErrorText();
// DeleteFileA.
bool FileDelete(const char* name);
// MoveFileExA(MOVEFILE_WRITE_THROUGH), without replacing and without
// copying: gives a regular file a new name on the same volume. A file
// that has the new name is never replaced (kErrorFileExists); what is not
// a regular file, a symbolic link included, is refused (kErrorNotAFile); a
// new name on another volume gives kErrorNotSameDevice (the caller copies).
// POSIX: worked through the two folders opened once (renameat2 with
// RENAME_NOREPLACE, else a hard link and the removal of the old name, and
// on file systems without links a rename right after the name was found
// free), the new name's folder synced afterwards.
bool FileMove(const char* from, const char* to);
// GetTempPathA: the folder for temporary files, ending in a separator.
bool TempPath(std::string* folder);

// ---------------------------------------------------------------------------
// Replacing a file by new content (an edit's write-back). The new content
// goes to a temporary file in the target's folder, created exclusively and
// worked through its handle alone (never reopened by name); only when it is
// complete does it take the target's place, in one rename. POSIX: the
// temporary file is created unnamed (O_TMPFILE) where the file system has
// it and named "XIFxxxx.TMP" only just before the rename, so that a killed
// edit leaves nothing; elsewhere it is "XIFxxxx.TMP" from the start.
// Windows: "XIFxxxx.TMP" marked for deletion until the rename, renamed
// through its handle (SetFileInformationByHandle).
//
//   EditFile edit;
//   if (EditOpen(name, true, wait_ms, &edit)) {   // edit.file: read it
//     if (EditCreateTemp(&edit)) { ... FileWrite(edit.temp, ...) ...; EditCommit(&edit); }
//   }
//   EditClose(&edit);                              // always
// ---------------------------------------------------------------------------
struct EditFile {
  FileHandle file = kInvalidFile;  // the file being edited, open for reading and locked; none for a new one
  FileHandle temp = kInvalidFile;  // the new content, open for writing (EditCreateTemp)
  intptr_t folder = -1;            // POSIX: the target's folder, open
  std::string target;              // the target, links followed (POSIX: its name in the folder)
  std::string temp_name;           // the temporary file's name while it has one
  int pending = -1;                // POSIX: its slot in the table RemovePendingTempFiles empties
  bool replace_existing = true;    // false: a new file that must not take the place of one (EditCommit)
  // Asked of EditCommit by the tool (POSIX; the Windows backend has no
  // caller that asks): the new file takes the old one's access and
  // modification times; the old file is kept under the target's name and
  // backup_suffix (a hard link, or a copy with its owner, mode and times
  // where the file system has no links) unless a file of that name exists.
  bool keep_times = false;
  std::string backup_suffix;
  enum class Backup { kNone, kMade, kExisted } backup = Backup::kNone;  // what EditCommit did
};
// CreateFileA(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
// OPEN_EXISTING) and LockFileEx: opens the named file (a symbolic link is
// followed to the file it names), refuses what is not a regular file
// (kErrorNotAFile), and takes the edit lock, an advisory lock that only
// other edits take (POSIX flock; Windows a byte range beyond any end of
// file, so readers are not hindered). When another edit holds it, waits up
// to wait_ms for it (then kErrorLocked); a lock taken on a file that
// another edit has replaced meanwhile is let go and the new file opened.
// A name that names nothing is, unless must_exist, a new file: edit->file
// stays kInvalidFile. False on failure (call EditClose all the same).
bool EditOpen(const char* name, bool must_exist, uint32_t wait_ms, EditFile* edit);
// CreateFileA(CREATE_NEW) of a unique temporary file in the target's
// folder, kept open in edit->temp.
bool EditCreateTemp(EditFile* edit);
// Flushes the temporary file and renames it over the target
// (MoveFileExA(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)). POSIX:
// first the new file takes the owner and group of the old one (where that
// is not permitted and they would change, the edit is refused with
// ERROR_ACCESS_DENIED rather than hand the file to another user), its
// extended attributes (ACLs among them) and its permission bits; a new
// target gets the usual permission bits. The target must still be the file
// that EditOpen opened, a regular file (else kErrorLocked). Windows: the
// edit lock ends just before the rename. With replace_existing false (a
// new file, which EditOpen found no file for), a file that has taken the
// target's name meanwhile is never replaced: the rename fails
// (kErrorFileExists). False on failure: the target keeps its old content
// (call EditClose to discard the temporary file).
bool EditCommit(EditFile* edit);
// Discards the temporary file (unless committed), lets the lock go and
// closes everything; an EditFile that was never opened is left as it is.
void EditClose(EditFile* edit);
// Removes the named temporary files of the replacements in progress in
// this process. Safe in a signal handler (the tool calls it on SIGINT and
// SIGTERM). Windows: nothing to do (the system deletes them).
void RemovePendingTempFiles();
// The temporary files of replacements in the folder that were left behind
// (their process was killed): regular files named "XIF" + one to four hex
// digits + ".TMP", last written more than min_age_seconds ago. Their names
// without the folder, sorted; false when the folder cannot be listed.
bool FindStaleTempFiles(const char* folder, uint32_t min_age_seconds, std::vector<std::string>* names);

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

// The entries of a folder for the tool's file lists (POSIX builds): every
// name but "." and "..", unsorted, with what it is once symbolic links are
// followed, and for folders an identity (device and inode) that tells a
// folder met again through a link. False with the system's reason when the
// folder cannot be listed.
struct FolderEntry {
  enum class Kind { kFile, kFolder, kOther };
  std::string name;
  Kind kind = Kind::kOther;
  uint64_t device = 0, inode = 0;
};
bool ListFolder(const char* folder, std::vector<FolderEntry>* entries, std::string* reason);
// The identity of a folder as ListFolder gives it; false when it is none.
bool FolderIdentity(const char* folder, uint64_t* device, uint64_t* inode);
// Whether stderr is a terminal (for the tool's progress lines).
bool StderrIsTerminal();
// Text converted between character sets by their iconv names, a shift
// state of `to` closed at the end (for the tool's texts in the character
// sets the files name); false when a character has no place in `to`, the
// text is not one in `from`, or the pair is unknown.
bool ConvertText(const char* from, const char* to, const std::string& in, std::string* out);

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
// Only the static library's backend has it (built with
// MOLVA_FAILURE_INJECTION, with inject.cpp); in the shipped libraries no
// call fails on purpose and the points are not there.
// ---------------------------------------------------------------------------
namespace inject {
enum class Point {
  kAlloc,     // MemAlloc, MemReAlloc: out of memory
  kLock,      // MemLock
  kOpen,      // FileOpenRead
  kCreate,    // FileCreateAlways, FileCreateNew, EditCreateTemp
  kRead,      // FileRead: an error
  kWrite,     // FileWrite: an error other than a full disk
  kDiskFull,  // FileWrite: the disk is full
  kRename,    // EditCommit
  kUnnamed,   // POSIX EditCreateTemp: the file system has no unnamed files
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
// From now on LocalTimeNow answers *time (nullptr: the clock again), so
// that files stamped with the local time compare byte for byte.
void FixLocalTime(const LocalTime* time);
// For the backends: true when this call is to fail; true, with the time,
// while a local time is fixed.
#if defined(MOLVA_FAILURE_INJECTION)
bool ShouldFail(Point point);
bool FixedLocalTime(LocalTime* time);
#else
inline constexpr bool ShouldFail(Point) { return false; }
inline bool FixedLocalTime(LocalTime*) { return false; }
#endif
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
