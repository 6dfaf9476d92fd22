// loader.h - loading files into memory blocks and writing blocks back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/blocks.h"
#include "core/byte_demand.h"
#include "core/bytes.h"
#include "core/file_bytes.h"
#include "core/maker_readers.h"
#include "molva.h"
#include "platform/platform.h"

namespace molva {

// ---------------------------------------------------------------------------
// Limits of the file layer, process-wide. The library reads no settings:
// the limit comes from the build (MOLVA_MAX_FILE_SIZE, 1 GiB unless set
// otherwise) and a program that links the library's internals (the tool)
// may change it.
// ---------------------------------------------------------------------------

// The largest file a memory block can hold.
inline constexpr uint64_t kLargestFileSize = 0xFFFFFFFFu;
// Every loader refuses a larger file with 6 before it allocates anything:
// the camera line's files are far smaller, and memory and time would grow
// with the file.
uint64_t MaxFileSize();
// Sets the limit (at most kLargestFileSize).
void SetMaxFileSize(uint64_t bytes);
// The limit the library starts with.
uint64_t DefaultMaxFileSize();

// How long an edit waits for another edit of the same file to finish
// before it gives up with 7.
inline constexpr uint32_t kDefaultEditLockWaitMs = 10000;
uint32_t EditLockWaitMs();
void SetEditLockWaitMs(uint32_t milliseconds);

// The system's words for the last failure of a load or a write on this
// thread ("No space left on device", "it is a FIFO (named pipe), not a
// regular file", the size of a file above the limit), for messages beside
// the result code; empty when the failure has no such reason (a truncated
// file) or the last load or write succeeded.
std::string FileFailureReason();

// Loads the whole file (a QuickTime file as its skeleton image) into a new
// block: 0, 1 (also for what is not a regular file), 2, 6 (above the file
// size limit), 16 or 37 (truncated JPEG or TIFF structure: 2).
ResultCode LoadFile(const char* name, MemBlock* block, uint32_t* size);

// Loads every byte of the file, QuickTime files included (for the editing
// file forms, which must never write a skeleton back over a movie); the
// truncation check as for LoadFile.
ResultCode LoadWholeFile(const char* name, MemBlock* block, uint32_t* size);

// The selective loader of the read-only queries: WAVE files load only their
// first 7000 bytes (the stated size is what was loaded), AVI files only
// their header, index and first frame (at their own offsets in a block of
// the file's size), QuickTime files as skeletons; *file_size receives the
// real size of the file on disk.
ResultCode LoadSelective(const char* name, MemBlock* block, uint32_t* size, uint32_t* file_size);

// Which of the loaders loads a file.
enum class LoadMode {
  kFile,          // LoadFile: every byte, a QuickTime movie as its skeleton
  kWhole,         // LoadWholeFile: every byte
  kSelective,     // LoadSelective: the parts the read-only queries read
  kHead,          // LoadHead: the metadata of the file, read where it lies
  kHeadWithClip,  // LoadHead, with the clip image a JPEG's maker note locates
};

// How a read-only file form of the library's internals loads its file: as
// its export loads it (LoadFile or LoadSelective), or its metadata only
// (LoadHead), as the tool reads files unless asked to read them whole.
enum class FileReading { kAsExport, kHeadOnly };

// The loader of a file form that its export loads with as_export.
inline LoadMode ReadingMode(FileReading reading, LoadMode as_export) {
  return reading == FileReading::kHeadOnly ? LoadMode::kHead : as_export;
}

// A loaded file, its block freed when it goes out of scope.
struct LoadedFile {
  OwnedBlock block;
  uint32_t size = 0;       // of the loaded image
  uint32_t file_size = 0;  // of the file on disk (LoadSelective and LoadHead)
  // False when a JPEG image is to be parsed without its scan data
  // (LoadHead): parse it under a ScanDataNotRead (core/scanner.h).
  bool scan_data_read = true;
};

// How the head-only loader reads. The defaults read the first 64 KB (all
// of most camera files' metadata) in one read; the tests and the fuzz
// targets read a few bytes at a time and nothing ahead, so that every byte
// a parse reads must have been asked for.
struct HeadLoadOptions {
  bool with_clip = false;  // also the clip image a JPEG's maker note locates
  // The maker's readers for the parses that tell what to read (the clip
  // image's place is in the maker note); none: kNoMakerReaders, which find
  // no clip image.
  const MakerReaders* readers = nullptr;
  uint32_t first_read = 64 << 10;  // read first; a file of at most this size is read whole
  uint32_t read_ahead = 16 << 10;  // a part not loaded yet is read with at least this many bytes
  uint32_t tail = 4096;            // the bytes at the end of a JPEG that tell whether it ends
};

// The head-only loader: the metadata of a file, read where it lies, into
// an image of the file's size in which nothing else is loaded (zero; from
// 1 MB on a block of MemAllocSparse). A file of at most first_read bytes
// is read whole in one read, and then treated as any other:
//   JPEG       the segments up to and including SOS, as the truncation
//              check walks them (a file cut before SOS gives 2), and the
//              file's last `tail` bytes: when they hold an end-of-image
//              marker the scan data are not read (scan_data_read false,
//              also where they happen to be loaded), else the rest of the
//              file is read as well and the scan reads it as usual.
//   TIFF       the header, every IFD the truncation check or the IFD reader
//              reads, the values they reference, free areas and the
//              thumbnail, each where it lies; never the strips.
//   combined   the 1024-byte header, the picture part as above, the sound
//              part whole.
//   WAVE       every chunk but the body of "data".
//   AVI        what LoadSelective loads (2 where it fails; a file read
//              whole stays whole).
//   QuickTime  the skeleton, as LoadFile makes it.
//   other      its first bytes.
// *file receives the image, its size (the file's), the file size. Results
// as LoadFile's: 0, 2, 6, 16, 37.
ResultCode LoadHead(FileBytes& bytes, const HeadLoadOptions& options, LoadedFile* file);

// Loads the file in the mode given into *file (which is emptied first): the
// loader's results. readers: those of HeadLoadOptions, for the head-only
// modes.
ResultCode Load(const char* name, LoadMode mode, LoadedFile* file, const MakerReaders* readers = nullptr);

// The truncation check of a whole JPEG or TIFF image: 0, 2 or 37. demand,
// when given, is told of what the check reads before it reads it, and of
// every JPEG segment it passes whole (with the SOS segment), so that a
// JPEG scan reads only what the check's walk brought in.
ResultCode CheckTruncation(const ByteView& image, ByteDemand* demand = nullptr);

// The JPEG walk of the truncation check, which CheckTruncation runs: 0 with
// *scan_start at the end of the SOS segment (as its length field states
// it, cut at the image end), or 2 when the walk ends without SOS. demand as
// for CheckTruncation.
ResultCode WalkJpegToScan(const ByteView& image, ByteDemand* demand, size_t* scan_start);

// Writes the first count bytes of the block to a new file of that name (an
// existing regular file is overwritten, anything else refused with 3).
ResultCode WriteBlockToFile(MemBlock block, uint32_t count, const char* name);

// What a write does when a file of the target's name exists.
enum class ExistingFile {
  kReplace,  // the new file takes its place, as ReplaceFileFromBlock
  kKeep,     // it stays, and the write fails with 3
};

// Writes the first count bytes of the block to the named file as
// ReplaceFileFromBlock writes the whole block (temporary file, flush,
// rename: the target is never missing or half-written, and a failed write
// leaves nothing behind). With kKeep the file must be new: a file of that
// name, found before the write or appearing before the rename, is never
// replaced (3). Also 21 when count exceeds the block.
ResultCode WriteFileFromBlock(MemBlock block, uint32_t count, const char* name, ExistingFile existing);

// Replaces the named file by the block through a temporary file in the
// target's folder: the target is never missing or half-written. A symbolic
// link is followed and stays; the new file keeps the owner, group,
// permission bits, extended attributes and ACLs of the old one (refused
// with 3 where the owner or group cannot be kept); a file of several hard
// links gets a new file under this name only. Results 0, 3 (also for a
// target that is not a regular file), 4, 5, 7 (another edit holds the
// file), 16. A file that does not exist yet is created.
ResultCode ReplaceFileFromBlock(MemBlock block, const char* name, uint32_t size);

// The temporary files that edits killed before their end left in the
// folder (where the file system has no unnamed files): the library's own
// names, regular files last written more than kStaleTempFileSeconds ago,
// sorted. 0, or 43 when the folder cannot be listed (with the reason).
inline constexpr uint32_t kStaleTempFileSeconds = 60;
ResultCode FindStaleTempFiles(const char* folder, std::vector<std::string>* names);
// Removes one of them: false with the reason in FileFailureReason.
bool RemoveTempFile(const std::string& folder, const std::string& name);

// An edit of a file on disk, from loading it to replacing it: the file is
// opened once and locked against other edits (which wait for it, see
// EditLockWaitMs), loaded through that descriptor and replaced by the
// edited block as ReplaceFileFromBlock replaces it. The lock ends when the
// FileEdit goes out of scope.
class FileEdit {
 public:
  FileEdit() = default;
  ~FileEdit();
  FileEdit(const FileEdit&) = delete;
  FileEdit& operator=(const FileEdit&) = delete;

  // Opens, locks and loads the whole file (as LoadWholeFile) into *file:
  // the loader's results, and 7 when another edit held the file longer
  // than the wait.
  ResultCode Load(const char* name, LoadedFile* file);
  // Replaces the loaded file by the block: ReplaceFileFromBlock's results;
  // 7 also when another program replaced the file meanwhile.
  ResultCode Replace(MemBlock block);
  // What a replacement may also do (the tool's --keep-time and --backup):
  // the new file keeps the old one's modification time; the old file is
  // kept under its name and the suffix, unless that name exists already.
  struct Extras {
    bool keep_time = false;
    std::string backup_suffix;
  };
  ResultCode Replace(MemBlock block, const Extras& extras);
  // After a replacement with a backup suffix: the backup was made, or a
  // file of its name existed and was left as it was.
  platform::EditFile::Backup backup() const { return edit_.backup; }
  // The names (hard links) of the loaded file: a replacement gives only the
  // name that was loaded the new content.
  uint32_t LinkCount() const;
  // The name names the loaded file.
  bool IsFile(const char* name) const;
  // Ends the edit without a replacement: the lock is let go.
  void Close();

 private:
  platform::EditFile edit_;
};

}  // namespace molva
