// dib_orient.cpp - turning a DIB for display (see dib_orient.h).
#include "dib_orient.h"

#include <cstring>

namespace molva::cli {
namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is cast first because shifting it as a signed int could reach the sign bit.
  // Callers must make sure that four bytes exist at the offset.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The rows of a DIB of 24 or 1 bits, addressed from the top left.
struct Rows {
  uint8_t* data;
  uint32_t width, height, bits, stride;
  bool bottom_up;

  // Turns a row counted from the top into its place in memory, so the code that moves pixels need
  // not know which way the rows run.
  uint8_t* Row(uint32_t y) const { return data + size_t{bottom_up ? height - 1 - y : y} * stride; }
  uint32_t Get(uint32_t x, uint32_t y) const {
    const uint8_t* row = Row(y);
    // The leftmost pixel of a byte is its highest bit.
    if (bits == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
    // The three bytes travel as one number, and Set puts them back in the same order.
    return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
  }
  void Set(uint32_t x, uint32_t y, uint32_t value) const {
    uint8_t* row = Row(y);
    if (bits == 1) {
      const auto mask = static_cast<uint8_t>(0x80 >> (x % 8));
      // Only the pixel's own bit changes; the other seven pixels of the byte are kept.
      row[x / 8] = static_cast<uint8_t>(value != 0 ? row[x / 8] | mask : row[x / 8] & ~mask);
      return;
    }
    row[3 * x] = static_cast<uint8_t>(value);
    row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
    row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
  }
};

// Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, which gives 16
// bytes.
uint32_t Stride(uint32_t width, uint32_t bits) { return (width * bits + 31) / 32 * 4; }

}  // namespace

bool OrientDib(const std::vector<uint8_t>& dib, uint16_t orientation, std::vector<uint8_t>* out) {
  if (dib.size() < 40) return false;
  const uint32_t header = Le32(dib, 0);
  const uint32_t width = Le32(dib, 4);
  const auto height_field = static_cast<int32_t>(Le32(dib, 8));
  const uint32_t bits = dib[14] | (dib[15] << 8);
  // A negative height marks rows stored top-down. The negation is unsigned so that the most
  // negative value does not overflow.
  const uint32_t height = height_field < 0 ? 0u - static_cast<uint32_t>(height_field) : height_field;
  // For 1 bit, a colour count of 0 stands for the full table of two.
  const uint32_t colours = bits == 1 ? (Le32(dib, 32) == 0 ? 2 : Le32(dib, 32)) : 0;
  if ((bits != 24 && bits != 1) || header < 40 || width == 0 || height == 0 || width > 0x10000000 ||
      colours > 2) {
    return false;
  }
  const size_t offset = header + size_t{colours} * 4;
  const uint32_t stride = Stride(width, bits);
  // The offset is tested first, as the subtraction would otherwise wrap around.
  if (offset > dib.size() || size_t{stride} * height > dib.size() - offset) return false;
  if (orientation < 2 || orientation > 8) {
    *out = dib;
    return true;
  }
  const bool swap = orientation >= 5;
  const uint32_t new_width = swap ? height : width;
  const uint32_t new_height = swap ? width : height;
  // The padding depends on the new width, so the stride cannot be carried over when the sides
  // swap.
  const uint32_t new_stride = Stride(new_width, bits);
  // Zero fill also sets the padding bytes, which the pixel loop never writes. out must not be the
  // same vector as dib, because dib is still read after this.
  out->assign(offset + size_t{new_stride} * new_height, 0);
  std::memcpy(out->data(), dib.data(), offset);
  PutLe32(*out, 4, new_width);
  // A positive height marks the result as bottom-up, whatever the source was.
  PutLe32(*out, 8, new_height);
  // An image size of 0 is left as 0.
  if (Le32(dib, 20) != 0) PutLe32(*out, 20, new_stride * new_height);
  if (swap) {
    // Both values are read from the source, so the swap needs no temporary.
    PutLe32(*out, 24, Le32(dib, 28));
    PutLe32(*out, 28, Le32(dib, 24));
  }
  // The cast is only there because Rows holds a writable pointer; the source is only read through
  // it.
  const Rows from{const_cast<uint8_t*>(dib.data()) + offset, width, height, bits, stride, height_field > 0};
  const Rows to{out->data() + offset, new_width, new_height, bits, new_stride, true};
  for (uint32_t y = 0; y < new_height; ++y) {
    for (uint32_t x = 0; x < new_width; ++x) {
      // Each target pixel looks up its source, so every one is written exactly once. For
      // orientation 6 and a source 3 wide and 2 high, target (0, 0) takes source (0, 1): the
      // bottom left corner moves to the top left, a clockwise quarter turn.
      uint32_t sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = width - 1 - x;
          break;
        case 3:
          sx = width - 1 - x;
          sy = height - 1 - y;
          break;
        case 4:
          sy = height - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        case 6:
          sx = y;
          sy = height - 1 - x;
          break;
        case 7:
          sx = width - 1 - y;
          sy = height - 1 - x;
          break;
        case 8:
          sx = width - 1 - y;
          sy = x;
          break;
        default:
          break;
      }
      to.Set(x, y, from.Get(sx, sy));
    }
  }
  return true;
}

}  // namespace molva::cli
