// blocks.h - scoped ownership and locking of memory blocks, so that every
// block is unlocked and every intermediate block freed on every path.
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "molva.h"
#include "platform/platform.h"

namespace molva {

// Locks a block for the life of the object. ok() is false when the block
// could not be locked (the operation then answers XIF_ERR_MEMORY).
class LockedBlock {
 public:
  LockedBlock() = default;
  explicit LockedBlock(MemBlock block)
      : block_(block), data_(block != 0 ? platform::MemLock(block) : nullptr) {
    if (data_ != nullptr) size_ = platform::MemSize(block);
  }
  ~LockedBlock() { Unlock(); }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  LockedBlock(LockedBlock&& other) noexcept { *this = static_cast<LockedBlock&&>(other); }
  LockedBlock& operator=(LockedBlock&& other) noexcept {
    if (this != &other) {
      Unlock();
      block_ = other.block_;
      data_ = other.data_;
      size_ = other.size_;
      other.data_ = nullptr;
      other.size_ = 0;
    }
    return *this;
  }

  bool ok() const { return data_ != nullptr; }
  MemBlock handle() const { return block_; }
  // The block's size (GlobalSize), as seen when it was locked.
  uint32_t size() const { return size_; }
  // The first count bytes (the stated size); empty when count exceeds the
  // block.
  ByteView View(uint32_t count) const { return count <= size_ ? ByteView(data_, count) : ByteView(); }
  ByteView View() const { return ByteView(data_, size_); }
  MutableByteView Bytes() const { return MutableByteView(data_, size_); }

  // Reads up to count bytes of the file, from its current position, into
  // the block at offset; false when the range is not inside the block or
  // the read fails. *done receives the bytes read.
  bool ReadFrom(platform::FileHandle file, uint32_t offset, uint32_t count, uint32_t* done) {
    *done = 0;
    if (offset > size_ || count > size_ - offset) return false;
    return platform::FileRead(file, static_cast<unsigned char*>(data_) + offset, count, done);
  }
  // Reads up to count bytes of the file at file_offset into the block at
  // offset (fewer only at the end of the file), as ReadFrom.
  bool ReadAt(platform::FileHandle file, uint64_t file_offset, uint32_t offset, uint32_t count,
              uint32_t* done) {
    *done = 0;
    if (offset > size_ || count > size_ - offset) return false;
    return platform::FileReadAt(file, file_offset, static_cast<unsigned char*>(data_) + offset, count, done);
  }
  // Writes count bytes of the block from offset to the file.
  bool WriteTo(platform::FileHandle file, uint32_t offset, uint32_t count, uint32_t* done) const {
    *done = 0;
    if (offset > size_ || count > size_ - offset) return false;
    return platform::FileWrite(file, static_cast<const unsigned char*>(data_) + offset, count, done);
  }

  void Unlock() {
    if (data_ != nullptr) platform::MemUnlock(block_);
    data_ = nullptr;
    size_ = 0;
  }

 private:
  MemBlock block_ = 0;
  void* data_ = nullptr;
  uint32_t size_ = 0;
};

// Owns a block and frees it when it goes out of scope, unless it was
// released to a caller.
class OwnedBlock {
 public:
  OwnedBlock() = default;
  explicit OwnedBlock(MemBlock block) : block_(block) {}
  ~OwnedBlock() { Reset(); }
  OwnedBlock(const OwnedBlock&) = delete;
  OwnedBlock& operator=(const OwnedBlock&) = delete;
  OwnedBlock(OwnedBlock&& other) noexcept : block_(other.Release()) {}
  OwnedBlock& operator=(OwnedBlock&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  // Allocates a zero-filled movable block (flags 66); false on failure.
  bool Allocate(uint32_t size) {
    Reset(platform::MemAlloc(platform::kMemDefault, size));
    return block_ != 0;
  }
  MemBlock get() const { return block_; }
  explicit operator bool() const { return block_ != 0; }
  // Frees the block held and returns where a function that hands out a new
  // block through a MemBlock* output is to store it, so that the block it
  // stores (on success or failure) is owned here.
  MemBlock* Receive() {
    Reset();
    return &block_;
  }
  MemBlock Release() {
    MemBlock b = block_;
    block_ = 0;
    return b;
  }
  void Reset(MemBlock block = 0) {
    if (block_ != 0) platform::MemFree(block_);
    block_ = block;
  }

 private:
  MemBlock block_ = 0;
};

// XIF_ERR_PARAM when the stated size exceeds the block (checked before the
// block is locked), XIF_OK otherwise.
inline ResultCode CheckStatedSize(MemBlock block, uint32_t size) {
  return platform::MemSize(block) < size ? XIF_ERR_PARAM : XIF_OK;
}

}  // namespace molva

namespace molva {

// The common start of a memory form: XIF_ERR_PARAM when the stated size
// exceeds the block (before locking), XIF_ERR_MEMORY when the block cannot
// be locked; XIF_OK with the block locked in *locked otherwise.
inline ResultCode LockImage(MemBlock block, uint32_t size, LockedBlock* locked) {
  if (CheckStatedSize(block, size) != XIF_OK) return XIF_ERR_PARAM;
  *locked = LockedBlock(block);
  return locked->ok() ? XIF_OK : XIF_ERR_MEMORY;
}

// The end of a successful edit: frees the caller's old block and hands it
// the new one and its size.
inline void ReplaceCallerBlock(MemBlock* block, uint32_t* size, OwnedBlock& replacement,
                               uint32_t replacement_size) {
  MemBlock old = *block;
  *block = replacement.Release();
  *size = replacement_size;
  if (old != 0 && old != *block) platform::MemFree(old);
}

}  // namespace molva
