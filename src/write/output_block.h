// output_block.h - the block handling shared by the serialisers and the
// splice operations: locking an input block of a stated size (size 0 needs
// no block), and building a new image in one allocation that is padded with
// 0x1A to a multiple of 1024 and shrunk to that size at the end.
#pragma once

#include <cstdint>

#include "core/blocks.h"
#include "core/bytes.h"
#include "molva.h"

namespace molva {

inline constexpr uint32_t kImageRounding = 1024;
inline constexpr uint8_t kImagePadByte = 0x1A;

// Locks the first size bytes of block into *view. Size 0 gives an empty
// view without touching the block (which may then be 0). 21 when the size
// exceeds the block, 16 when it cannot be locked.
ResultCode LockInput(MemBlock block, uint32_t size, LockedBlock* locked, ByteView* view);

// n rounded up to a multiple of 1024 (n must leave room for it).
inline uint64_t RoundUpTo1024(uint64_t n) {
  return (n + kImageRounding - 1) / kImageRounding * kImageRounding;
}

// A new image being built: Open allocates the bound rounded up to 1024
// (zero-filled, locked); writer() writes it from its start; Finish fills
// 0x1A bytes up to the next multiple of 1024 behind what was written,
// unlocks, shrinks the block to that size and hands it out. Dropped without
// Finish, the block is freed.
class PaddedImage {
 public:
  // 16 when the rounded bound exceeds 32 bits or the block cannot be
  // allocated or locked.
  ResultCode Open(uint64_t bound);
  ByteWriter& writer() { return writer_; }
  // 37 when the writes did not fit (a fault of the caller's sizing).
  ResultCode Finish(MemBlock* block, uint32_t* size);

 private:
  OwnedBlock block_;
  LockedBlock locked_;
  ByteWriter writer_{MutableByteView()};
};

}  // namespace molva
