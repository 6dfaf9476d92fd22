// tiff_splice.cpp - gathering a TIFF file's strips and putting them behind
// a new head (see splice.h).
#include <algorithm>

#include "core/blocks.h"
#include "core/bytes.h"
#include "write/output_block.h"
#include "write/splice.h"

namespace molva {

// Gathers the scattered strips of a TIFF image into one block, then joins that block to a new
// head. Gathering measures and checks every strip before it allocates, and copies in a second
// loop. Its block and size are meant as the strips input of ReplaceTiffHead.
ResultCode GatherTiffStrips(const ByteView& image, const TiffRecord& record, MemBlock* out,
                            uint32_t* out_size) {
  *out = 0;
  *out_size = 0;
  const IfdRecord& ifd0 = record.Ifd0;
  // Must come before any indexing: the count bounds both loops over the strip arrays.
  if (ifd0.StripCount > kMaxStrips) return XIF_ERR_FORMAT;
  if (ifd0.StripCount == 0) return XIF_OK;

  uint64_t sum = 0;
  for (uint32_t i = 0; i < ifd0.StripCount; ++i) {
    if (!image.Contains(ifd0.StripOffsets[i], ifd0.StripByteCounts[i])) return XIF_ERR_FORMAT;
    sum += ifd0.StripByteCounts[i];
  }
  // Widened to 64 bits so the product cannot wrap. Lengths 100, 100, 40 give max(300, 240) = 300;
  // lengths 10, 50 give max(20, 60) = 60.
  const uint64_t size = std::max(uint64_t{ifd0.StripCount} * ifd0.StripByteCounts[0], sum);
  if (size > UINT32_MAX) return XIF_ERR_FORMAT;
  // Strips that are all empty end like no strips: success without a block.
  if (size == 0) return XIF_OK;

  OwnedBlock block;
  if (!block.Allocate(static_cast<uint32_t>(size))) return XIF_ERR_MEMORY;
  LockedBlock locked(block.get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  ByteWriter w(locked.Bytes());
  for (uint32_t i = 0; i < ifd0.StripCount; ++i) {
    ByteView strip = image.SubOrEmpty(ifd0.StripOffsets[i], ifd0.StripByteCounts[i]);
    w.View(strip);
  }
  if (!w.ok()) return XIF_ERR_FORMAT;
  locked.Unlock();
  *out = block.Release();
  *out_size = static_cast<uint32_t>(size);
  return XIF_OK;
}

ResultCode ReplaceTiffHead(MemBlock strips_block, uint32_t strips_size, MemBlock head_block,
                           uint32_t head_size, MemBlock* out, uint32_t* out_size) {
  *out = 0;
  *out_size = 0;
  LockedBlock strips_lock, head_lock;
  ByteView strips, head;
  ResultCode result = LockInput(strips_block, strips_size, &strips_lock, &strips);
  if (result != XIF_OK) return result;
  result = LockInput(head_block, head_size, &head_lock, &head);
  if (result != XIF_OK) return result;

  PaddedImage rebuilt;
  result = rebuilt.Open(uint64_t{head.size()} + strips.size());
  if (result != XIF_OK) return result;
  // The head goes first, so strip 0 lands at offset head.size(), which the head's StripOffsets
  // must already count on.
  rebuilt.writer().View(head);
  rebuilt.writer().View(strips);
  return rebuilt.Finish(out, out_size);
}

}  // namespace molva
