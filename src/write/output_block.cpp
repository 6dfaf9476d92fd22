// output_block.cpp - input locking and padded output images (see
// output_block.h).
#include "write/output_block.h"

#include "platform/platform.h"

namespace molva {

ResultCode LockInput(MemBlock block, uint32_t size, LockedBlock* locked, ByteView* view) {
  *view = ByteView();
  if (size == 0) return XIF_OK;
  ResultCode result = LockImage(block, size, locked);
  if (result != XIF_OK) return result;
  *view = locked->View(size);
  return XIF_OK;
}

ResultCode PaddedImage::Open(uint64_t bound) {
  uint64_t capacity = RoundUpTo1024(bound);
  if (capacity == 0) capacity = kImageRounding;
  if (capacity > UINT32_MAX) return XIF_ERR_MEMORY;
  if (!block_.Allocate(static_cast<uint32_t>(capacity))) return XIF_ERR_MEMORY;
  locked_ = LockedBlock(block_.get());
  if (!locked_.ok()) {
    block_.Reset();
    return XIF_ERR_MEMORY;
  }
  writer_ = ByteWriter(locked_.Bytes());
  return XIF_OK;
}

ResultCode PaddedImage::Finish(MemBlock* block, uint32_t* size) {
  if (!writer_.ok()) return XIF_ERR_FORMAT;
  const uint64_t padded = RoundUpTo1024(writer_.position());
  writer_.Fill(static_cast<size_t>(padded - writer_.position()), kImagePadByte);
  if (!writer_.ok()) return XIF_ERR_FORMAT;
  const uint32_t capacity = locked_.size();
  locked_.Unlock();
  if (padded != 0 && padded < capacity) {
    // Shrinking never fails in practice; if it does, the larger block is
    // still sound and the stated size below is what counts.
    MemBlock shrunk =
        platform::MemReAlloc(block_.get(), static_cast<uint32_t>(padded), platform::kMemMoveable);
    if (shrunk != 0 && shrunk != block_.get()) {
      block_.Release();
      block_.Reset(shrunk);
    }
  }
  *size = static_cast<uint32_t>(padded);
  *block = block_.Release();
  return XIF_OK;
}

}  // namespace molva
