// loader_parts.h - what the loaders of loader.cpp and head_loader.cpp share:
// the size limit, failure reasons, the QuickTime skeleton and the AVI
// pieces. Internal to the file layer.
#pragma once

#include <cstdint>

#include "core/blocks.h"
#include "core/file_bytes.h"
#include "molva.h"
#include "platform/platform.h"

namespace molva::loader_parts {

// A failure of the system: the code, with the system's words kept for
// FileFailureReason.
ResultCode SystemFailure(ResultCode code);

// Forgets the reason of the last failure (at the start of a load).
void ClearFailureReason();

// The size of the file, refused (6) above the file size limit before
// anything is allocated for it; 2 when the system cannot tell it.
ResultCode CheckedSize(FileBytes& bytes, uint32_t* size);

// An open file read at offsets (the handle stays the caller's).
class FileHandleBytes final : public FileBytes {
 public:
  explicit FileHandleBytes(platform::FileHandle file) : file_(file) {}
  bool Size(uint64_t* size) override;
  bool ReadAt(uint64_t offset, LockedBlock& block, uint32_t at, uint32_t count, uint32_t* done) override;

 private:
  platform::FileHandle file_;
};

// Whether the first 8 bytes make a QuickTime file ("ftyp" at offset 4).
bool IsQuickTime(const uint8_t first[8]);

// Loads a QuickTime file of file_size bytes as its skeleton image (see
// LoadFile): 0, 2, 16.
ResultCode LoadSkeleton(FileBytes& bytes, uint32_t file_size, OwnedBlock* block, uint32_t* size);

// Reads parts of a file into an image of the file's size, each at its own
// offset.
class Pieces {
 public:
  // Reads [offset, offset + count): false when it does not lie wholly
  // inside the file or the read fails.
  virtual bool Read(uint64_t offset, uint64_t count) = 0;
  // The image (its loaded parts hold the file's bytes).
  virtual ByteView Image() const = 0;

 protected:
  ~Pieces() = default;
};

// The AVI pieces that the read-only queries need (see LoadSelective): false
// when a piece cannot be read or the file's lists are not what they need.
bool LoadAviPieces(Pieces& pieces, uint32_t file_size);

}  // namespace molva::loader_parts
