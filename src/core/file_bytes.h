// file_bytes.h - where the loaders read a file from (loader.h): an open
// file read at offsets, or bytes in memory.
#pragma once

#include <cstdint>

#include "core/blocks.h"
#include "core/bytes.h"

namespace molva {

// Where a loader reads a file: an open file, read at offsets, or bytes in
// memory (the tests and the fuzz targets run the loaders over these).
class FileBytes {
 public:
  virtual ~FileBytes() = default;
  // The file's size: false when the system cannot tell it (the reason kept
  // for FileFailureReason).
  virtual bool Size(uint64_t* size) = 0;
  // Reads up to count bytes at offset into the block at `at` (fewer only at
  // the end of the file): false on a read error (the reason kept).
  virtual bool ReadAt(uint64_t offset, LockedBlock& block, uint32_t at, uint32_t count, uint32_t* done) = 0;
};

// The bytes of a view as a file (the view must outlive it).
class MemoryFileBytes final : public FileBytes {
 public:
  explicit MemoryFileBytes(const ByteView& bytes) : bytes_(bytes) {}
  bool Size(uint64_t* size) override;
  bool ReadAt(uint64_t offset, LockedBlock& block, uint32_t at, uint32_t count, uint32_t* done) override;

 private:
  ByteView bytes_;
};

}  // namespace molva
