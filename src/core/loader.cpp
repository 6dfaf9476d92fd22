// loader.cpp - loading files into memory blocks (whole, as QuickTime
// skeletons, or selectively for the read-only queries), the truncation
// check, and writing blocks back to disk.
#include "core/loader.h"

#include <string>

#include "core/blocks.h"
#include "core/container.h"
#include "core/open_file.h"
#include "core/paths.h"
#include "media/riff_chunks.h"
#include "platform/platform.h"

namespace molva {
namespace {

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

// The size and the type of an 8-byte atom header (a big-endian size, then
// the type).
uint32_t AtomSize(const uint8_t header[8]) {
  uint32_t size = 0;
  ByteView(header, 8).U32Big(0, &size);
  return size;
}

bool IsType(const uint8_t header[8], const char* type) { return ByteView(header, 8).Equals(4, type, 4); }

// Reads the next 8-byte atom or chunk header; *done receives the bytes read.
bool ReadHeader(FileHandle file, uint8_t header[8], uint32_t* done) {
  return platform::FileRead(file, header, 8, done);
}

// First pass over a QuickTime file: the size of its skeleton image (the
// 8-byte header of every top-level atom, and behind each "moov" header its
// whole body). An atom whose size is below 8 (0: to the end of the file,
// 1: a 64-bit size follows) or a header cut by the end of the file ends the
// walk; the atoms before it make up the skeleton. A "moov" atom reaching
// beyond the end of the file makes the file truncated (2).
ResultCode SkeletonSize(FileHandle file, const uint8_t first[8], uint32_t file_size, uint32_t* skeleton) {
  uint8_t header[8];
  for (int i = 0; i < 8; ++i) header[i] = first[i];
  uint64_t position = 0;  // of the current header
  uint64_t total = 0;
  for (;;) {
    const uint32_t size = AtomSize(header);
    if (size < 8) break;
    if (IsType(header, "moov")) {
      if (position + size > file_size) return XIF_ERR_READ;
      total += size;
    } else {
      total += 8;
    }
    if (!SkipForward(file, size - 8u)) return XIF_ERR_READ;
    position += size;
    if (position >= file_size) break;
    uint32_t done = 0;
    if (!ReadHeader(file, header, &done)) return XIF_ERR_READ;
    if (done < 8) break;
  }
  *skeleton = static_cast<uint32_t>(total);
  return XIF_OK;
}

// Second pass: loads the skeleton image into the block.
ResultCode LoadSkeleton(FileHandle file, LockedBlock& block, uint32_t skeleton) {
  if (!platform::FileSeek(file, 0, platform::SeekFrom::kBegin, nullptr)) return XIF_ERR_READ;
  uint64_t loaded = 0;
  while (loaded < skeleton) {
    if (!ReadExactly(file, block, loaded, 8)) return XIF_ERR_READ;
    uint8_t header[8];
    block.View().Copy(static_cast<size_t>(loaded), 8, header);
    const uint32_t size = AtomSize(header);
    loaded += 8;
    if (size < 8) return XIF_ERR_READ;  // the file changed since the first pass
    if (IsType(header, "moov")) {
      if (!ReadExactly(file, block, loaded, size - 8u)) return XIF_ERR_READ;
      loaded += size - 8u;
    } else if (!SkipForward(file, size - 8u)) {
      return XIF_ERR_READ;
    }
  }
  return loaded == skeleton ? XIF_OK : XIF_ERR_READ;
}

// The AVI pieces that the read-only queries need, each read to its own
// offset in a block of the file's size: every chunk up to and including
// "idx1", the INFO and hdrl lists whole, and of the first movi list its
// sub-chunks up to and including the first video frame ("00dc").
bool LoadAviSelectively(FileHandle file, LockedBlock& block, uint32_t file_size) {
  if (file_size < 12) return false;
  uint64_t position = 12;
  bool movi_read = false;
  // Each chunk header is read to its place in the block and taken from
  // there.
  auto read_header = [&](uint64_t offset, RiffChunk* chunk) {
    return SeekFromStart(file, offset) && ReadExactly(file, block, offset, 8) &&
           ReadRiffChunk(block.View(), offset, chunk);
  };
  while (position < file_size) {
    RiffChunk chunk;
    if (!read_header(position, &chunk)) return false;
    const uint64_t body = position + 8;
    if (!chunk.Is("LIST")) {
      if (!ReadExactly(file, block, body, chunk.Size)) return false;
      if (chunk.Is("idx1")) return true;
    } else {
      if (chunk.Size < 4 || !ReadExactly(file, block, body, 4)) return false;
      const ByteView type = block.View().From(static_cast<size_t>(body)).First(4);
      if (type.Equals(0, "INFO", 4) || type.Equals(0, "hdrl", 4)) {
        if (!ReadExactly(file, block, body + 4, chunk.Size - 4u)) return false;
      } else if (type.Equals(0, "movi", 4)) {
        if (!movi_read) {
          movi_read = true;
          const uint64_t end = chunk.DataEnd();
          uint64_t sub = body + 4;
          while (sub + 8 <= end) {
            RiffChunk item;
            if (!read_header(sub, &item) || !ReadExactly(file, block, sub + 8, item.Size)) return false;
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

// Opens the file and reads its first 8 bytes.
ResultCode OpenAndPeek(const char* name, FileHandle* file, uint8_t first[8]) {
  *file = kInvalidFile;
  if (name == nullptr) return XIF_ERR_OPEN;
  FileHandle f = platform::FileOpenRead(name);
  if (f == kInvalidFile) return XIF_ERR_OPEN;
  uint32_t done = 0;
  if (!ReadHeader(f, first, &done) || done < 8) {
    platform::FileClose(f);
    return XIF_ERR_READ;
  }
  *file = f;
  return XIF_OK;
}

// Loads a QuickTime file as its skeleton image; *file_size receives the
// real size of the file.
ResultCode LoadQuickTime(FileHandle file, const uint8_t first[8], OwnedBlock* block, uint32_t* size,
                         uint32_t* file_size) {
  if (!platform::FileSize(file, file_size)) return XIF_ERR_READ;
  uint32_t skeleton = 0;
  ResultCode r = SkeletonSize(file, first, *file_size, &skeleton);
  if (r != XIF_OK) return r;
  if (skeleton == 0) return XIF_ERR_READ;  // not even the first atom is whole
  if (!block->Allocate(skeleton)) return XIF_ERR_MEMORY;
  LockedBlock locked(block->get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  r = LoadSkeleton(file, locked, skeleton);
  if (r != XIF_OK) return r;
  *size = skeleton;
  return XIF_OK;
}

bool IsQuickTime(const uint8_t first[8]) { return IsType(first, "ftyp"); }

// Hands a loaded block to the caller.
ResultCode Hand(OwnedBlock& block, uint32_t size, MemBlock* out_block, uint32_t* out_size) {
  *out_block = block.Release();
  *out_size = size;
  return XIF_OK;
}

}  // namespace

namespace {

ResultCode LoadAll(const char* name, bool skeleton, MemBlock* out_block, uint32_t* out_size) {
  *out_block = 0;
  *out_size = 0;
  FileHandle f = kInvalidFile;
  uint8_t first[8];
  ResultCode r = OpenAndPeek(name, &f, first);
  if (r != XIF_OK) return r;
  OpenFile file(f);
  OwnedBlock block;
  if (skeleton && IsQuickTime(first)) {
    uint32_t size = 0, file_size = 0;
    r = LoadQuickTime(file.get(), first, &block, &size, &file_size);
    return r != XIF_OK ? r : Hand(block, size, out_block, out_size);
  }
  uint32_t file_size = 0;
  if (!platform::FileSize(file.get(), &file_size)) return XIF_ERR_READ;
  if (!block.Allocate(file_size)) return XIF_ERR_MEMORY;
  {
    LockedBlock locked(block.get());
    if (!locked.ok()) return XIF_ERR_MEMORY;
    if (!platform::FileSeek(file.get(), 0, platform::SeekFrom::kBegin, nullptr) ||
        !ReadExactly(file.get(), locked, 0, file_size)) {
      return XIF_ERR_READ;
    }
    r = CheckTruncation(locked.View(file_size));
    if (r != XIF_OK) return r;
  }
  return Hand(block, file_size, out_block, out_size);
}

}  // namespace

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
  uint8_t first[8];
  ResultCode r = OpenAndPeek(name, &f, first);
  if (r != XIF_OK) return r;
  OpenFile file(f);
  OwnedBlock block;
  uint32_t file_size = 0;
  if (IsQuickTime(first)) {
    uint32_t size = 0;
    r = LoadQuickTime(file.get(), first, &block, &size, &file_size);
    if (r != XIF_OK) return r;
    *out_file_size = file_size;
    return Hand(block, size, out_block, out_size);
  }
  if (!platform::FileSize(file.get(), &file_size)) return XIF_ERR_READ;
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
      if (!LoadAviSelectively(file.get(), locked, file_size)) return XIF_ERR_READ;
    } else if (!ReadExactly(file.get(), locked, head, file_size - head)) {
      return XIF_ERR_READ;
    }
    r = CheckTruncation(locked.View(stated));
    if (r != XIF_OK) return r;
  }
  *out_file_size = file_size;
  return Hand(block, stated, out_block, out_size);
}

ResultCode Load(const char* name, LoadMode mode, LoadedFile* file) {
  file->size = 0;
  file->file_size = 0;
  switch (mode) {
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

ResultCode CheckTruncation(const ByteView& image) {
  const uint64_t size = image.size();
  if (size < 9) return XIF_ERR_FORMAT;
  if (image.Equals(0, "\xFF\xD8", 2)) {
    // Walk the marker segments to the start of scan.
    uint64_t position = 2;
    while (position + 4 < size) {
      uint16_t marker = 0;
      image.U16Big(static_cast<size_t>(position), &marker);
      position += 2;
      if (marker == 0xFFDA) return XIF_OK;
      if (marker == 0xFFD8) continue;
      uint16_t length = 0;
      if (!image.U16Big(static_cast<size_t>(position), &length)) break;
      position += length;
    }
    return XIF_ERR_READ;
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
      uint32_t offset = 0;
      if (!image.U32(static_cast<size_t>(position), order, &offset)) return XIF_OK;
      if (offset == 0 || offset >= size || offset == saved) return XIF_OK;
      if (++steps_since_saved == distance) {
        saved = offset;
        steps_since_saved = 0;
        distance *= 2;
      }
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
  if (name == nullptr || count > platform::MemSize(block)) return XIF_ERR_PARAM;
  LockedBlock locked(block);
  if (!locked.ok()) return XIF_ERR_MEMORY;
  OpenFile file(platform::FileCreateAlways(name));
  if (!file.ok()) return XIF_ERR_CREATE;
  uint32_t done = 0;
  if (locked.WriteTo(file.get(), 0, count, &done) && done == count) return XIF_OK;
  return platform::LastError() == platform::kErrorDiskFull ? XIF_ERR_DISK_FULL : XIF_ERR_WRITE;
}

ResultCode ReplaceFileFromBlock(MemBlock block, const char* name, uint32_t size) {
  (void)size;  // the whole block is written: its size is the file's size
  return WriteFileFromBlock(block, platform::MemSize(block), name, ExistingFile::kReplace);
}

ResultCode WriteFileFromBlock(MemBlock block, uint32_t count, const char* name, ExistingFile existing) {
  if (name == nullptr || *name == '\0') return XIF_ERR_CREATE;
  // A name that ends in a separator or ":" names no file.
  const char* last = name;
  for (const char* p = name; *p != '\0'; p = platform::CharNext(p)) last = p;
  if (platform::IsPathSeparator(*last) || *last == ':') return XIF_ERR_CREATE;
  if (count > platform::MemSize(block)) return XIF_ERR_PARAM;

  const uint32_t bytes = count;
  size_t separator = LastSeparator(name);
  std::string folder = separator == std::string::npos ? std::string() : std::string(name, separator + 1);
  std::string temp;
  if (!platform::TempFileName(folder.c_str(), "XIF", &temp)) return XIF_ERR_CREATE;

  FileHandle f = platform::FileCreateAlways(temp.c_str());
  if (f == kInvalidFile) {
    platform::FileDelete(temp.c_str());
    return XIF_ERR_CREATE;
  }
  ResultCode result = XIF_OK;
  {
    LockedBlock locked(block);
    if (!locked.ok()) {
      result = XIF_ERR_MEMORY;
    } else {
      uint32_t done = 0;
      bool written = locked.WriteTo(f, 0, bytes, &done) && done == bytes && platform::FileFlush(f);
      if (!written) {
        result = platform::LastError() == platform::kErrorDiskFull ? XIF_ERR_DISK_FULL : XIF_ERR_WRITE;
      }
    }
  }
  platform::FileClose(f);
  if (result == XIF_OK) {
    const bool renamed = existing == ExistingFile::kReplace ? platform::FileReplace(temp.c_str(), name)
                                                            : platform::FileMoveNew(temp.c_str(), name);
    if (!renamed) result = XIF_ERR_CREATE;
  }
  if (result != XIF_OK) platform::FileDelete(temp.c_str());
  return result;
}

}  // namespace molva
