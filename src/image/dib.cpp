// dib.cpp - the DIB header, strides and the pixels-per-meter rule.
#include "image/dib.h"

namespace molva::image {

// Fields are read in stored order into a local header that replaces *header only after the last
// read succeeds, so a short view leaves the caller's struct untouched. The values are not judged
// here: callers must test width, height and bit count before using them.
bool ReadDibHeader(ByteView bytes, DibHeader* header) {
  ByteCursor c(bytes, ByteOrder::kLittle);
  DibHeader h;
  uint32_t width = 0, height = 0, x = 0, y = 0;
  if (!c.ReadU32(&h.size) || !c.ReadU32(&width) || !c.ReadU32(&height) || !c.ReadU16(&h.planes) ||
      !c.ReadU16(&h.bit_count) || !c.ReadU32(&h.compression) || !c.ReadU32(&h.size_image) || !c.ReadU32(&x) ||
      !c.ReadU32(&y) || !c.ReadU32(&h.clr_used) || !c.ReadU32(&h.clr_important)) {
    return false;
  }
  h.width = static_cast<int32_t>(width);
  h.height = static_cast<int32_t>(height);
  h.x_pels_per_meter = static_cast<int32_t>(x);
  h.y_pels_per_meter = static_cast<int32_t>(y);
  *header = h;
  return true;
}

// The order of the writes is the layout: nine 32-bit and two 16-bit fields make up the 40 bytes
// checked for first.
bool WriteDibHeader(MutableByteView bytes, const DibHeader& header) {
  if (bytes.size() < kDibHeaderSize) return false;
  ByteWriter w(bytes, ByteOrder::kLittle);
  w.U32(header.size);
  w.U32(static_cast<uint32_t>(header.width));
  w.U32(static_cast<uint32_t>(header.height));
  w.U16(header.planes);
  w.U16(header.bit_count);
  w.U32(header.compression);
  w.U32(header.size_image);
  w.U32(static_cast<uint32_t>(header.x_pels_per_meter));
  w.U32(static_cast<uint32_t>(header.y_pels_per_meter));
  w.U32(header.clr_used);
  w.U32(header.clr_important);
  return w.ok();
}

uint32_t DibStride(uint32_t width, uint32_t bits) {
  // The 64-bit product cannot wrap. Five pixels of 24 bits give 120 + 31 = 151, / 32 = 4, x 4 = 16
  // bytes.
  uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  return stride > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(stride);
}

uint32_t RasterSize(uint32_t header, uint32_t stride, uint32_t rows) {
  uint64_t size = static_cast<uint64_t>(stride) * rows + header;
  return size > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(size);
}

int32_t PixelsPerMeter(uint32_t numerator, uint32_t denominator, uint16_t unit) {
  // The quotient is truncated before the unit is applied: 145 / 2 counts as 72, and per inch 72 x
  // 0.3937 = 28.3 becomes 28, hence 2800.
  uint32_t value = numerator / (denominator == 0 ? 1 : denominator);
  if (unit == 2) {
    return static_cast<int32_t>(static_cast<uint32_t>(value * 0.39370078740157477) * 100u);
  }
  return static_cast<int32_t>(value * 100u);
}

}  // namespace molva::image
