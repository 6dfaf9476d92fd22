// loader.cpp - loading files into memory blocks (whole, as QuickTime
// skeletons, or selectively for the read-only queries), the truncation
// check, and writing blocks back to disk.
#include "core/loader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "core/blocks.h"
#include "core/container.h"
#include "core/jpeg_segments.h"
#include "core/loader_parts.h"
#include "core/open_file.h"
#include "core/paths.h"
#include "core/riff_chunks.h"
#include "platform/platform.h"

// The file size limit that the library starts with: the build option of
// that name (1 GiB unless set otherwise).
#ifndef MOLVA_MAX_FILE_SIZE
#define MOLVA_MAX_FILE_SIZE 1073741824u
#endif

namespace molva {
namespace {

// The reason of the last file failure of this thread (FileFailureReason).
// A plain array: a thread-local object with a destructor makes the C++
// runtime of MOLVA32.DLL hold the DLL loaded until the thread ends and free
// it from the thread's exit, which hangs a thread that loaded the DLL, made
// a file call and freed it.
thread_local char t_failure[512];

void SetFailure(const std::string& text) {
  const size_t length = std::min(text.size(), sizeof t_failure - 1);
  std::memcpy(t_failure, text.data(), length);
  t_failure[length] = '\0';
}

}  // namespace

namespace loader_parts {
namespace {

// The size and the type of an 8-byte atom header (a big-endian size, then
// the type).
uint32_t AtomSize(const ByteView& header) { return header.U32OrZero(0, ByteOrder::kBig); }

bool IsMovie(const ByteView& header) { return header.Equals(4, "moov", 4); }

// Reads the 8-byte header at offset into the block at `at`: false on an
// error; *whole tells whether all 8 bytes were there.
bool ReadHeaderAt(FileBytes& bytes, uint64_t offset, LockedBlock& block, uint32_t at, bool* whole) {
  uint32_t done = 0;
  if (!bytes.ReadAt(offset, block, at, 8, &done)) return false;
  *whole = done == 8;
  return true;
}

// First pass over a QuickTime file: the size of its skeleton image (the
// 8-byte header of every top-level atom, and behind each "moov" header its
// whole body). An atom whose size is below 8 (0: to the end of the file,
// 1: a 64-bit size follows) or a header cut by the end of the file ends the
// walk; the atoms before it make up the skeleton. A "moov" atom reaching
// beyond the end of the file makes the file truncated (2).
ResultCode SkeletonSize(FileBytes& bytes, uint32_t file_size, uint32_t* skeleton) {
  OwnedBlock scratch;
  if (!scratch.Allocate(8)) return XIF_ERR_MEMORY;
  LockedBlock header(scratch.get());
  if (!header.ok()) return XIF_ERR_MEMORY;
  uint64_t position = 0;  // of the current header
  uint64_t total = 0;
  while (position < file_size) {
    bool whole = false;
    if (!ReadHeaderAt(bytes, position, header, 0, &whole)) return XIF_ERR_READ;
    if (!whole) break;
    const uint32_t size = AtomSize(header.View());
    if (size < 8) break;
    if (IsMovie(header.View())) {
      if (position + size > file_size) return XIF_ERR_READ;
      total += size;
    } else {
      total += 8;
    }
    position += size;
  }
  *skeleton = static_cast<uint32_t>(total);
  return XIF_OK;
}

// Second pass: loads the skeleton image into the block.
ResultCode FillSkeleton(FileBytes& bytes, LockedBlock& block, uint32_t skeleton) {
  uint64_t position = 0;  // in the file
  uint32_t loaded = 0;    // in the skeleton
  while (loaded < skeleton) {
    bool whole = false;
    if (skeleton - loaded < 8 || !ReadHeaderAt(bytes, position, block, loaded, &whole) || !whole) {
      return XIF_ERR_READ;
    }
    const uint32_t size = AtomSize(block.View().FromOrEmpty(loaded));
    loaded += 8;
    if (size < 8) return XIF_ERR_READ;  // the file changed since the first pass
    if (IsMovie(block.View().FromOrEmpty(loaded - 8))) {
      uint32_t done = 0;
      if (size - 8u > skeleton - loaded || !bytes.ReadAt(position + 8, block, loaded, size - 8u, &done) ||
          done != size - 8u) {
        return XIF_ERR_READ;
      }
      loaded += size - 8u;
    }
    position += size;
  }
  return XIF_OK;
}

}  // namespace

ResultCode SystemFailure(ResultCode code) {
  SetFailure(platform::LastErrorText());
  return code;
}

void ClearFailureReason() { t_failure[0] = '\0'; }

ResultCode CheckedSize(FileBytes& bytes, uint32_t* size) {
  *size = 0;
  uint64_t length = 0;
  if (!bytes.Size(&length)) return XIF_ERR_READ;
  const uint64_t limit = MaxFileSize();
  if (length > limit) {
    SetFailure(std::to_string(length) + " bytes, more than the limit of " + std::to_string(limit));
    return XIF_ERR_TOO_LARGE;
  }
  *size = static_cast<uint32_t>(length);
  return XIF_OK;
}

bool FileHandleBytes::Size(uint64_t* size) {
  if (platform::FileSize(file_, size)) return true;
  SystemFailure(XIF_ERR_READ);
  return false;
}

bool FileHandleBytes::ReadAt(uint64_t offset, LockedBlock& block, uint32_t at, uint32_t count,
                             uint32_t* done) {
  if (block.ReadAt(file_, offset, at, count, done)) return true;
  SystemFailure(XIF_ERR_READ);
  return false;
}

bool IsQuickTime(const uint8_t first[8]) { return ByteView(first, 8).Equals(4, "ftyp", 4); }

ResultCode LoadSkeleton(FileBytes& bytes, uint32_t file_size, OwnedBlock* block, uint32_t* size) {
  uint32_t skeleton = 0;
  ResultCode r = SkeletonSize(bytes, file_size, &skeleton);
  if (r != XIF_OK) return r;
  if (skeleton == 0) return XIF_ERR_READ;  // not even the first atom is whole
  if (!block->Allocate(skeleton)) return XIF_ERR_MEMORY;
  LockedBlock locked(block->get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  r = FillSkeleton(bytes, locked, skeleton);
  if (r != XIF_OK) return r;
  *size = skeleton;
  return XIF_OK;
}

bool LoadAviPieces(Pieces& pieces, uint32_t file_size) {
  if (file_size < 12) return false;
  uint64_t position = 12;
  bool movi_read = false;
  // Each chunk header is read to its place in the image and taken from
  // there.
  auto read_header = [&](uint64_t offset, RiffChunk* chunk) {
    return pieces.Read(offset, 8) && ReadRiffChunk(pieces.Image(), offset, chunk);
  };
  while (position < file_size) {
    RiffChunk chunk;
    if (!read_header(position, &chunk)) return false;
    const uint64_t body = position + 8;
    if (!chunk.Is("LIST")) {
      if (!pieces.Read(body, chunk.Size)) return false;
      if (chunk.Is("idx1")) return true;
    } else {
      if (chunk.Size < 4 || !pieces.Read(body, 4)) return false;
      const ByteView type = pieces.Image().FromOrEmpty(static_cast<size_t>(body)).FirstUpTo(4);
      if (type.Equals(0, "INFO", 4) || type.Equals(0, "hdrl", 4)) {
        if (!pieces.Read(body + 4, chunk.Size - 4u)) return false;
      } else if (type.Equals(0, "movi", 4)) {
        if (!movi_read) {
          movi_read = true;
          const uint64_t end = chunk.DataEnd();
          uint64_t sub = body + 4;
          while (sub + 8 <= end) {
            RiffChunk item;
            if (!read_header(sub, &item) || !pieces.Read(sub + 8, item.Size)) return false;
            if (item.Is("00dc")) break;
            sub = item.Next;
          }
        }
      } else {
        return false;
      }
    }
    position = chunk.Next;
  }
  return true;
}

}  // namespace loader_parts

namespace {

using loader_parts::SystemFailure;
using platform::FileHandle;
using platform::kInvalidFile;

// Bytes of a file that the selective loader reads first (and all it loads
// of a WAVE file).
constexpr uint32_t kSelectiveBytes = 7000;

// Reads exactly count bytes from the current file position into the block.
bool ReadExactly(FileHandle file, LockedBlock& block, uint64_t offset, uint64_t count) {
  if (offset > block.size() || count > block.size() - offset) return false;
  uint32_t done = 0;
  return block.ReadFrom(file, static_cast<uint32_t>(offset), static_cast<uint32_t>(count), &done) &&
         done == count;
}

// The pieces of a file read into a block of the file's size at their own
// offsets, exactly as asked.
class BlockPieces final : public loader_parts::Pieces {
 public:
  BlockPieces(FileBytes& bytes, LockedBlock& block) : bytes_(bytes), block_(block) {}
  bool Read(uint64_t offset, uint64_t count) override {
    if (offset > block_.size() || count > block_.size() - offset) return false;
    uint32_t done = 0;
    return bytes_.ReadAt(offset, block_, static_cast<uint32_t>(offset), static_cast<uint32_t>(count),
                         &done) &&
           done == count;
  }
  ByteView Image() const override { return block_.View(); }

 private:
  FileBytes& bytes_;
  LockedBlock& block_;
};

std::atomic<uint64_t> g_max_file_size{MOLVA_MAX_FILE_SIZE};
std::atomic<uint32_t> g_lock_wait_ms{kDefaultEditLockWaitMs};

// A failed write: 5 for a full disk, else 4.
ResultCode WriteFailure() {
  return SystemFailure(platform::LastError() == platform::kErrorDiskFull ? XIF_ERR_DISK_FULL : XIF_ERR_WRITE);
}

// Reads the first 8 bytes of the open file.
ResultCode Peek(FileHandle file, uint8_t first[8]) {
  uint32_t done = 0;
  if (!platform::FileRead(file, first, 8, &done)) return SystemFailure(XIF_ERR_READ);
  return done < 8 ? ResultCode{XIF_ERR_READ} : ResultCode{XIF_OK};
}

// Opens the file for reading.
ResultCode Open(const char* name, FileHandle* file) {
  loader_parts::ClearFailureReason();
  *file = kInvalidFile;
  if (name == nullptr) return XIF_ERR_OPEN;
  *file = platform::FileOpenRead(name);
  return *file == kInvalidFile ? SystemFailure(XIF_ERR_OPEN) : ResultCode{XIF_OK};
}

// Loads a QuickTime file as its skeleton image; *file_size receives the
// real size of the file.
ResultCode LoadQuickTime(FileHandle file, OwnedBlock* block, uint32_t* size, uint32_t* file_size) {
  loader_parts::FileHandleBytes bytes(file);
  ResultCode r = loader_parts::CheckedSize(bytes, file_size);
  if (r != XIF_OK) return r;
  return loader_parts::LoadSkeleton(bytes, *file_size, block, size);
}

// Hands a loaded block to the caller.
ResultCode Hand(OwnedBlock& block, uint32_t size, MemBlock* out_block, uint32_t* out_size) {
  *out_block = block.Release();
  *out_size = size;
  return XIF_OK;
}

// Loads the open file whole (a QuickTime file as its skeleton when asked).
ResultCode LoadAllFrom(FileHandle file, bool skeleton, MemBlock* out_block, uint32_t* out_size) {
  uint8_t first[8];
  ResultCode r = Peek(file, first);
  if (r != XIF_OK) return r;
  OwnedBlock block;
  if (skeleton && loader_parts::IsQuickTime(first)) {
    uint32_t size = 0, file_size = 0;
    r = LoadQuickTime(file, &block, &size, &file_size);
    return r != XIF_OK ? r : Hand(block, size, out_block, out_size);
  }
  uint32_t file_size = 0;
  loader_parts::FileHandleBytes bytes(file);
  r = loader_parts::CheckedSize(bytes, &file_size);
  if (r != XIF_OK) return r;
  if (!block.Allocate(file_size)) return XIF_ERR_MEMORY;
  {
    LockedBlock locked(block.get());
    if (!locked.ok()) return XIF_ERR_MEMORY;
    if (!platform::FileSeek(file, 0, platform::SeekFrom::kBegin, nullptr)) return SystemFailure(XIF_ERR_READ);
    if (!ReadExactly(file, locked, 0, file_size)) return XIF_ERR_READ;
    r = CheckTruncation(locked.View(file_size));
    if (r != XIF_OK) return r;
  }
  return Hand(block, file_size, out_block, out_size);
}

ResultCode LoadAll(const char* name, bool skeleton, MemBlock* out_block, uint32_t* out_size) {
  *out_block = 0;
  *out_size = 0;
  FileHandle f = kInvalidFile;
  ResultCode r = Open(name, &f);
  if (r != XIF_OK) return r;
  OpenFile file(f);
  return LoadAllFrom(file.get(), skeleton, out_block, out_size);
}

// Writes the first `bytes` bytes of the block to the edit's temporary file
// and puts that in the target's place; the edit is closed on every path.
ResultCode WriteReplacement(platform::EditFile& edit, MemBlock block, uint32_t bytes) {
  struct Closer {
    platform::EditFile& edit;
    ~Closer() { platform::EditClose(&edit); }
  } closer{edit};
  if (!platform::EditCreateTemp(&edit)) return SystemFailure(XIF_ERR_CREATE);
  {
    LockedBlock locked(block);
    if (!locked.ok()) return XIF_ERR_MEMORY;
    uint32_t done = 0;
    if (!locked.WriteTo(edit.temp, 0, bytes, &done) || done != bytes) return WriteFailure();
  }
  if (!platform::EditCommit(&edit)) {
    return SystemFailure(platform::LastError() == platform::kErrorLocked ? XIF_ERR_BUSY : XIF_ERR_CREATE);
  }
  return XIF_OK;
}

// The result of a failed EditOpen.
ResultCode OpenFailure(ResultCode not_opened) {
  if (platform::LastError() == platform::kErrorLocked) return SystemFailure(XIF_ERR_BUSY);
  return SystemFailure(not_opened);
}

// 3 for a name that names no file: empty, or ending in a separator or ":".
bool NamesNoFile(const char* name) {
  if (name == nullptr || *name == '\0') return true;
  const char* last = name;
  for (const char* p = name; *p != '\0'; p = platform::CharNext(p)) last = p;
  return platform::IsPathSeparator(*last) || *last == ':';
}

}  // namespace

uint64_t MaxFileSize() { return g_max_file_size.load(); }

uint64_t DefaultMaxFileSize() { return MOLVA_MAX_FILE_SIZE; }

void SetMaxFileSize(uint64_t bytes) {
  g_max_file_size.store(bytes < kLargestFileSize ? bytes : kLargestFileSize);
}

uint32_t EditLockWaitMs() { return g_lock_wait_ms.load(); }

void SetEditLockWaitMs(uint32_t milliseconds) { g_lock_wait_ms.store(milliseconds); }

std::string FileFailureReason() { return t_failure; }

bool MemoryFileBytes::Size(uint64_t* size) {
  *size = bytes_.size();
  return true;
}

bool MemoryFileBytes::ReadAt(uint64_t offset, LockedBlock& block, uint32_t at, uint32_t count,
                             uint32_t* done) {
  *done = 0;
  if (at > block.size() || count > block.size() - at) return false;
  if (offset >= bytes_.size()) return true;
  const ByteView part = bytes_.FromOrEmpty(static_cast<size_t>(offset)).FirstUpTo(count);
  if (!block.Bytes().PutView(at, part)) return false;
  *done = static_cast<uint32_t>(part.size());
  return true;
}

ResultCode LoadFile(const char* name, MemBlock* block, uint32_t* size) {
  return LoadAll(name, true, block, size);
}

ResultCode LoadWholeFile(const char* name, MemBlock* block, uint32_t* size) {
  return LoadAll(name, false, block, size);
}

ResultCode LoadSelective(const char* name, MemBlock* out_block, uint32_t* out_size, uint32_t* out_file_size) {
  *out_block = 0;
  *out_size = 0;
  *out_file_size = 0;
  FileHandle f = kInvalidFile;
  ResultCode r = Open(name, &f);
  if (r != XIF_OK) return r;
  OpenFile file(f);
  uint8_t first[8];
  r = Peek(file.get(), first);
  if (r != XIF_OK) return r;
  OwnedBlock block;
  uint32_t file_size = 0;
  if (loader_parts::IsQuickTime(first)) {
    uint32_t size = 0;
    r = LoadQuickTime(file.get(), &block, &size, &file_size);
    if (r != XIF_OK) return r;
    *out_file_size = file_size;
    return Hand(block, size, out_block, out_size);
  }
  loader_parts::FileHandleBytes bytes(file.get());
  r = loader_parts::CheckedSize(bytes, &file_size);
  if (r != XIF_OK) return r;
  if (!block.Allocate(file_size)) return XIF_ERR_MEMORY;
  uint32_t stated = file_size;
  {
    LockedBlock locked(block.get());
    if (!locked.ok()) return XIF_ERR_MEMORY;
    uint32_t head = file_size < kSelectiveBytes ? file_size : kSelectiveBytes;
    if (!platform::FileSeek(file.get(), 0, platform::SeekFrom::kBegin, nullptr) ||
        !ReadExactly(file.get(), locked, 0, head)) {
      return XIF_ERR_READ;
    }
    ByteView loaded = locked.View(head);
    bool riff = loaded.Equals(0, "RIFF", 4);
    if (riff && loaded.Equals(8, "WAVE", 4)) {
      stated = head;  // the WAVE walker loads more when it needs it
    } else if (riff && loaded.Equals(8, "AVI ", 4)) {
      BlockPieces pieces(bytes, locked);
      if (!loader_parts::LoadAviPieces(pieces, file_size)) return XIF_ERR_READ;
    } else if (!ReadExactly(file.get(), locked, head, file_size - head)) {
      return XIF_ERR_READ;
    }
    r = CheckTruncation(locked.View(stated));
    if (r != XIF_OK) return r;
  }
  *out_file_size = file_size;
  return Hand(block, stated, out_block, out_size);
}

// The head-only loader over the named file.
ResultCode LoadHeadOf(const char* name, bool with_clip, const MakerReaders* readers, LoadedFile* file) {
  FileHandle f = kInvalidFile;
  ResultCode r = Open(name, &f);
  if (r != XIF_OK) return r;
  OpenFile open(f);
  loader_parts::FileHandleBytes bytes(open.get());
  HeadLoadOptions options;
  options.with_clip = with_clip;
  options.readers = readers;
  return LoadHead(bytes, options, file);
}

ResultCode Load(const char* name, LoadMode mode, LoadedFile* file, const MakerReaders* readers) {
  file->block.Reset();
  file->size = 0;
  file->file_size = 0;
  file->scan_data_read = true;
  switch (mode) {
    case LoadMode::kHead:
    case LoadMode::kHeadWithClip:
      return LoadHeadOf(name, mode == LoadMode::kHeadWithClip, readers, file);
    case LoadMode::kFile:
      return LoadFile(name, file->block.Receive(), &file->size);
    case LoadMode::kWhole:
      return LoadWholeFile(name, file->block.Receive(), &file->size);
    case LoadMode::kSelective:
      return LoadSelective(name, file->block.Receive(), &file->size, &file->file_size);
  }
  file->block.Reset();
  return XIF_ERR_PARAM;
}

ResultCode WalkJpegToScan(const ByteView& image, ByteDemand* demand, size_t* scan_start) {
  *scan_start = 0;
  // Walk the marker segments to the start of scan. A length below 2 is
  // stepped over by its value: only a head cut short is truncated here.
  JpegSegmentWalk walk(image, 2, JpegWalkRules{5, true});
  for (;;) {
    NeedBytes(demand, image, walk.position(), 4);
    JpegSegment s;
    const JpegSegmentWalk::Step step = walk.Next(&s);
    if (step == JpegSegmentWalk::Step::kEnd) return XIF_ERR_READ;
    if (step == JpegSegmentWalk::Step::kSoi) continue;
    // The whole segment, for the scan that follows the check.
    NeedBytes(demand, image, s.offset, s.size());
    if (s.marker == jpeg_marker::kSos) {
      *scan_start = std::min(s.end(), image.size());
      return XIF_OK;
    }
    if (step == JpegSegmentWalk::Step::kBadLength && s.length >= 2) return XIF_ERR_READ;
  }
}

ResultCode CheckTruncation(const ByteView& image, ByteDemand* demand) {
  const uint64_t size = image.size();
  if (size < 9) return XIF_ERR_FORMAT;
  if (image.Equals(0, "\xFF\xD8", 2)) {
    size_t scan_start = 0;
    return WalkJpegToScan(image, demand, &scan_start);
  }
  ByteOrder order = ByteOrder::kBig;
  if (DetectContainer(image) == Container::kTiff && TiffByteOrderOf(image, &order)) {
    // Follow the IFD chain; an offset of 0 or beyond the end, or one met
    // before (a loop), is the end of the chain. The next offset depends on
    // the current one alone, so a loop is found by comparing with one saved
    // offset that moves on at doubling distances: no memory that grows with
    // the chain, and a loop is met within a few times its length.
    uint64_t position = 4;
    uint32_t saved = 0;
    uint64_t steps_since_saved = 0;
    uint64_t distance = 1;
    while (position + 6 < size) {
      NeedBytes(demand, image, static_cast<size_t>(position), 4);
      uint32_t offset = 0;
      if (!image.U32(static_cast<size_t>(position), order, &offset)) return XIF_OK;
      if (offset == 0 || offset >= size || offset == saved) return XIF_OK;
      if (++steps_since_saved == distance) {
        saved = offset;
        steps_since_saved = 0;
        distance *= 2;
      }
      NeedBytes(demand, image, offset, 2);
      uint16_t count = 0;
      if (!image.U16(offset, order, &count)) return XIF_ERR_READ;
      uint64_t entries = offset + 2;
      if (count > 0 && entries + 12 * uint64_t{count} >= size) return XIF_ERR_READ;
      position = entries + 12 * uint64_t{count};
    }
    return XIF_OK;
  }
  return XIF_OK;
}

ResultCode WriteBlockToFile(MemBlock block, uint32_t count, const char* name) {
  loader_parts::ClearFailureReason();
  if (name == nullptr || count > platform::MemSize(block)) return XIF_ERR_PARAM;
  LockedBlock locked(block);
  if (!locked.ok()) return XIF_ERR_MEMORY;
  OpenFile file(platform::FileCreateAlways(name));
  if (!file.ok()) return SystemFailure(XIF_ERR_CREATE);
  uint32_t done = 0;
  if (locked.WriteTo(file.get(), 0, count, &done) && done == count) return XIF_OK;
  return WriteFailure();
}

ResultCode ReplaceFileFromBlock(MemBlock block, const char* name, uint32_t size) {
  (void)size;  // the whole block is written: its size is the file's size
  loader_parts::ClearFailureReason();
  if (NamesNoFile(name)) return XIF_ERR_CREATE;
  platform::EditFile edit;
  if (!platform::EditOpen(name, false, EditLockWaitMs(), &edit)) {
    const ResultCode r = OpenFailure(XIF_ERR_CREATE);
    platform::EditClose(&edit);
    return r;
  }
  return WriteReplacement(edit, block, platform::MemSize(block));
}

ResultCode WriteFileFromBlock(MemBlock block, uint32_t count, const char* name, ExistingFile existing) {
  loader_parts::ClearFailureReason();
  if (NamesNoFile(name)) return XIF_ERR_CREATE;
  if (count > platform::MemSize(block)) return XIF_ERR_PARAM;
  platform::EditFile edit;
  if (!platform::EditOpen(name, false, EditLockWaitMs(), &edit)) {
    const ResultCode r = OpenFailure(XIF_ERR_CREATE);
    platform::EditClose(&edit);
    return r;
  }
  if (existing == ExistingFile::kKeep) {
    if (edit.file != kInvalidFile) {
      platform::EditClose(&edit);
      SetFailure("a file of that name exists");
      return XIF_ERR_CREATE;
    }
    edit.replace_existing = false;
  }
  return WriteReplacement(edit, block, count);
}

ResultCode FindStaleTempFiles(const char* folder, std::vector<std::string>* names) {
  loader_parts::ClearFailureReason();
  if (folder == nullptr || *folder == '\0') return XIF_ERR_DIRECTORY;
  if (!platform::FindStaleTempFiles(folder, kStaleTempFileSeconds, names)) {
    return SystemFailure(XIF_ERR_DIRECTORY);
  }
  return XIF_OK;
}

bool RemoveTempFile(const std::string& folder, const std::string& name) {
  loader_parts::ClearFailureReason();
  if (platform::FileDelete(JoinPath(folder, name).c_str())) return true;
  SystemFailure(XIF_ERR_CREATE);
  return false;
}

FileEdit::~FileEdit() { platform::EditClose(&edit_); }

ResultCode FileEdit::Load(const char* name, LoadedFile* file) {
  file->block.Reset();
  file->size = 0;
  file->file_size = 0;
  loader_parts::ClearFailureReason();
  platform::EditClose(&edit_);
  if (name == nullptr) return XIF_ERR_OPEN;
  if (!platform::EditOpen(name, true, EditLockWaitMs(), &edit_)) {
    const ResultCode r = OpenFailure(XIF_ERR_OPEN);
    platform::EditClose(&edit_);
    return r;
  }
  return LoadAllFrom(edit_.file, false, file->block.Receive(), &file->size);
}

ResultCode FileEdit::Replace(MemBlock block) { return Replace(block, Extras{}); }

ResultCode FileEdit::Replace(MemBlock block, const Extras& extras) {
  loader_parts::ClearFailureReason();
  if (edit_.file == platform::kInvalidFile) return XIF_ERR_CREATE;  // nothing was loaded
  edit_.keep_times = extras.keep_time;
  edit_.backup_suffix = extras.backup_suffix;
  edit_.backup = platform::EditFile::Backup::kNone;
  return WriteReplacement(edit_, block, platform::MemSize(block));
}

uint32_t FileEdit::LinkCount() const {
  return edit_.file == platform::kInvalidFile ? 0 : platform::FileLinkCount(edit_.file);
}

void FileEdit::Close() { platform::EditClose(&edit_); }

bool FileEdit::IsFile(const char* name) const {
  return edit_.file != platform::kInvalidFile && platform::FileIsNamed(edit_.file, name);
}

}  // namespace molva
