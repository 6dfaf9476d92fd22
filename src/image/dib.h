// dib.h - packed DIBs and the rasters of the codec drivers: the 40-byte
// bitmap information header read and written through the bounded reader,
// row strides, the pixels-per-meter rule, and locked access to the pixel
// bytes of a block.
//
// Pixel loops work on row pointers. Each raster's extent (header, colour
// table, stride x rows) is checked against its block once, before the
// first row is touched; the loops then stay inside that extent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bytes.h"
#include "molva.h"
#include "platform/platform.h"

namespace molva::image {

inline constexpr uint32_t kDibHeaderSize = 40;
inline constexpr uint32_t kBiRgb = 0;
inline constexpr uint32_t kBiBitfields = 3;

// The fields of a BITMAPINFOHEADER (little-endian in the block).
struct DibHeader {
  uint32_t size = kDibHeaderSize;
  int32_t width = 0;
  int32_t height = 0;  // positive: rows bottom-up
  uint16_t planes = 1;
  uint16_t bit_count = 24;
  uint32_t compression = kBiRgb;
  uint32_t size_image = 0;
  int32_t x_pels_per_meter = 0;
  int32_t y_pels_per_meter = 0;
  uint32_t clr_used = 0;
  uint32_t clr_important = 0;
};

// false when the view is shorter than 40 bytes.
bool ReadDibHeader(ByteView bytes, DibHeader* header);
// Writes the 40 bytes at the start of the view; false when it is shorter.
bool WriteDibHeader(MutableByteView bytes, const DibHeader& header);

// Row stride of a DIB: ((width x bits + 31) / 32) x 4; 0 when it would not
// fit 32 bits.
uint32_t DibStride(uint32_t width, uint32_t bits);
// Size of a header followed by rows x stride bytes, or 0 when it would not
// fit 32 bits.
uint32_t RasterSize(uint32_t header, uint32_t stride, uint32_t rows);

// Pixels per meter from a resolution (numerator, denominator) and a
// ResolutionUnit: value = numerator / denominator (a denominator of 0
// counts as 1); unit 2 (inch): the integer part of value x 0.3937...,
// times 100; any other unit: value x 100.
int32_t PixelsPerMeter(uint32_t numerator, uint32_t denominator, uint16_t unit);

// Locks a block for the life of the object and gives its bytes to pixel
// loops.
class LockedPixels {
 public:
  explicit LockedPixels(MemBlock block) : block_(block) {
    if (block != 0) data_ = static_cast<uint8_t*>(platform::MemLock(block));
    if (data_ != nullptr) size_ = platform::MemSize(block);
  }
  ~LockedPixels() { Unlock(); }
  LockedPixels(const LockedPixels&) = delete;
  LockedPixels& operator=(const LockedPixels&) = delete;

  bool ok() const { return data_ != nullptr; }
  uint8_t* data() const { return data_; }
  uint32_t size() const { return size_; }
  ByteView view() const { return ByteView(data_, size_); }
  MutableByteView bytes() const { return MutableByteView(data_, size_); }
  void Unlock() {
    if (data_ != nullptr) platform::MemUnlock(block_);
    data_ = nullptr;
    size_ = 0;
  }

 private:
  MemBlock block_ = 0;
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};

}  // namespace molva::image
