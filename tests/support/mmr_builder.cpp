// mmr_builder.cpp - T.6 coding: the modes of the two-dimensional code and
// the run-length code tables of ITU-T T.4 (tables 2 and 3).
#include "support/mmr_builder.h"

#include <cstdlib>

namespace molva::test {
namespace {

// Turns a black-and-white picture, given as a function of pixel positions, into a T.6 bit stream,
// and also into plain packed rows. EncodeT6 samples one row at a time and compares its colour
// changes, found by NextChange, with those of the previous row. Each step picks a mode, writes its
// code through BitWriter and moves the coding position to the right; runs that no short mode
// covers go through PutRun, which splits them into table codes. DrawnPagePixel and the packing
// function use the same pixel convention, so one callback can give both the coded and the expected
// form of a picture.
struct Code {
  // The code sits right-aligned, and length says how many leading zeros belong to it: {0x07, 6} is
  // 000111 (white run 1) while {0x07, 4} is 0111 (white run 2).
  uint16_t bits;
  uint8_t length;
};

// Terminating codes, runs 0 ... 63.
constexpr Code kWhiteTerminating[64] = {
    {0x35, 8}, {0x07, 6}, {0x07, 4}, {0x08, 4}, {0x0B, 4}, {0x0C, 4}, {0x0E, 4}, {0x0F, 4},
    {0x13, 5}, {0x14, 5}, {0x07, 5}, {0x08, 5}, {0x08, 6}, {0x03, 6}, {0x34, 6}, {0x35, 6},
    {0x2A, 6}, {0x2B, 6}, {0x27, 7}, {0x0C, 7}, {0x08, 7}, {0x17, 7}, {0x03, 7}, {0x04, 7},
    {0x28, 7}, {0x2B, 7}, {0x13, 7}, {0x24, 7}, {0x18, 7}, {0x02, 8}, {0x03, 8}, {0x1A, 8},
    {0x1B, 8}, {0x12, 8}, {0x13, 8}, {0x14, 8}, {0x15, 8}, {0x16, 8}, {0x17, 8}, {0x28, 8},
    {0x29, 8}, {0x2A, 8}, {0x2B, 8}, {0x2C, 8}, {0x2D, 8}, {0x04, 8}, {0x05, 8}, {0x0A, 8},
    {0x0B, 8}, {0x52, 8}, {0x53, 8}, {0x54, 8}, {0x55, 8}, {0x24, 8}, {0x25, 8}, {0x58, 8},
    {0x59, 8}, {0x5A, 8}, {0x5B, 8}, {0x4A, 8}, {0x4B, 8}, {0x32, 8}, {0x33, 8}, {0x34, 8},
};
// Indexed by run length. Entry 0 is needed too, because a run that is a multiple of 64 still ends
// with a terminating code.
constexpr Code kBlackTerminating[64] = {
    {0x37, 10}, {0x02, 3},  {0x03, 2},  {0x02, 2},  {0x03, 3},  {0x03, 4},  {0x02, 4},  {0x03, 5},
    {0x05, 6},  {0x04, 6},  {0x04, 7},  {0x05, 7},  {0x07, 7},  {0x04, 8},  {0x07, 8},  {0x18, 9},
    {0x17, 10}, {0x18, 10}, {0x08, 10}, {0x67, 11}, {0x68, 11}, {0x6C, 11}, {0x37, 11}, {0x28, 11},
    {0x17, 11}, {0x18, 11}, {0xCA, 12}, {0xCB, 12}, {0xCC, 12}, {0xCD, 12}, {0x68, 12}, {0x69, 12},
    {0x6A, 12}, {0x6B, 12}, {0xD2, 12}, {0xD3, 12}, {0xD4, 12}, {0xD5, 12}, {0xD6, 12}, {0xD7, 12},
    {0x6C, 12}, {0x6D, 12}, {0xDA, 12}, {0xDB, 12}, {0x54, 12}, {0x55, 12}, {0x56, 12}, {0x57, 12},
    {0x64, 12}, {0x65, 12}, {0x52, 12}, {0x53, 12}, {0x24, 12}, {0x37, 12}, {0x38, 12}, {0x27, 12},
    {0x28, 12}, {0x58, 12}, {0x59, 12}, {0x2B, 12}, {0x2C, 12}, {0x5A, 12}, {0x66, 12}, {0x67, 12},
};
// Make-up codes, runs 64, 128, ... 1728.
constexpr Code kWhiteMakeUp[27] = {
    {0x1B, 5}, {0x12, 5}, {0x17, 6}, {0x37, 7}, {0x36, 8}, {0x37, 8}, {0x64, 8}, {0x65, 8}, {0x68, 8},
    {0x67, 8}, {0xCC, 9}, {0xCD, 9}, {0xD2, 9}, {0xD3, 9}, {0xD4, 9}, {0xD5, 9}, {0xD6, 9}, {0xD7, 9},
    {0xD8, 9}, {0xD9, 9}, {0xDA, 9}, {0xDB, 9}, {0x98, 9}, {0x99, 9}, {0x9A, 9}, {0x18, 6}, {0x9B, 9},
};
// Entry i stands for a run of 64 * (i + 1), so index 0 is 64 and index 26 is 1728.
constexpr Code kBlackMakeUp[27] = {
    {0x0F, 10}, {0xC8, 12}, {0xC9, 12}, {0x5B, 12}, {0x33, 12}, {0x34, 12}, {0x35, 12},
    {0x6C, 13}, {0x6D, 13}, {0x4A, 13}, {0x4B, 13}, {0x4C, 13}, {0x4D, 13}, {0x72, 13},
    {0x73, 13}, {0x74, 13}, {0x75, 13}, {0x76, 13}, {0x77, 13}, {0x52, 13}, {0x53, 13},
    {0x54, 13}, {0x55, 13}, {0x5A, 13}, {0x5B, 13}, {0x64, 13}, {0x65, 13},
};
// Make-up codes of both colours, runs 1792, 1856, ... 2560.
constexpr Code kExtendedMakeUp[13] = {
    {0x08, 11}, {0x0C, 11}, {0x0D, 11}, {0x12, 12}, {0x13, 12}, {0x14, 12}, {0x15, 12},
    {0x16, 12}, {0x17, 12}, {0x1C, 12}, {0x1D, 12}, {0x1E, 12}, {0x1F, 12},
};
constexpr Code kPass{0x1, 4};
constexpr Code kHorizontal{0x1, 3};
// Vertical modes, a1 - b1 = -3 ... 3.
constexpr Code kVertical[7] = {{0x02, 7}, {0x02, 6}, {0x02, 3}, {0x1, 1}, {0x03, 3}, {0x03, 6}, {0x03, 7}};
constexpr Code kEol{0x001, 12};

class BitWriter {
 public:
  // Appends the code, highest bit first. A zeroed byte is added only when the previous one is
  // full, so codes run across byte borders and unused bits at the end stay 0.
  void Put(Code code) {
    for (int i = code.length - 1; i >= 0; --i) {
      if (bit_ == 0) bytes_.push_back(0);
      if ((code.bits >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> bit_);
      bit_ = (bit_ + 1) % 8;
    }
  }
  // Moves the buffer out but leaves bit_ as it is, so this must be the last call on a writer.
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
  int bit_ = 0;
};

// Writes make-up codes, then exactly one terminating code, which tells a decoder that the run is
// over. A white run of 200 gives index 200 / 64 - 1 = 2 (the code for 192) and then the
// terminating code for 8.
void PutRun(BitWriter& out, uint32_t run, bool black) {
  // 2560 is the longest single make-up code, so longer runs repeat it. What remains is below 2560,
  // which keeps the index below within both tables.
  while (run >= 2560) {
    out.Put(kExtendedMakeUp[12]);
    run -= 2560;
  }
  if (run >= 64) {
    const uint32_t index = run / 64 - 1;
    // Indexes 0 to 26 depend on the colour; from 27 (run 1792) on both colours share one table.
    out.Put(index < 27 ? (black ? kBlackMakeUp : kWhiteMakeUp)[index] : kExtendedMakeUp[index - 27]);
    run %= 64;
  }
  out.Put((black ? kBlackTerminating : kWhiteTerminating)[run]);
}

// The first changing element after position a (-1 before the row) of a
// row, i.e. the first pixel whose colour differs from the pixel before it
// (white before the first); width when there is none.
int32_t NextChange(const std::vector<bool>& row, int32_t a) {
  const auto width = static_cast<int32_t>(row.size());
  // The search starts behind a, so a change at a itself isn't found again. This is what makes the
  // coding position advance in every step.
  for (int32_t x = a + 1; x < width; ++x) {
    if (row[static_cast<size_t>(x)] != (x == 0 ? false : row[static_cast<size_t>(x) - 1])) return x;
  }
  return width;
}

}  // namespace

std::vector<uint8_t> EncodeT6(uint32_t width, uint32_t height,
                              const std::function<bool(uint32_t, uint32_t)>& black) {
  BitWriter out;
  // The row above the first one counts as all white.
  std::vector<bool> reference(width, false), row(width);
  const auto w = static_cast<int32_t>(width);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) row[x] = black(x, y);
    // Starting at -1 lets a black pixel at x = 0 count as a change; 0 would hide it.
    int32_t a0 = -1;
    bool colour = false;  // of a0: white at the start of the row
    while (a0 < w) {
      const int32_t a1 = NextChange(row, a0);
      // b1: the first change of the row above after a0 to the colour
      // opposite a0's; b2 the change after it.
      int32_t b1 = NextChange(reference, a0);
      // Changes alternate in colour, so when the first one found turns to the current colour, the
      // next one is the opposite change wanted here.
      if (b1 < w && reference[static_cast<size_t>(b1)] == colour) b1 = NextChange(reference, b1);
      const int32_t b2 = b1 < w ? NextChange(reference, b1) : w;
      // This test must come before the vertical one. With b1 = 10, b2 = 11 and a1 = 13 the
      // distance is only 3, yet the run above ends before a1 and must be passed over. The colour
      // stays, as no change of this row was coded.
      if (b2 < a1) {
        out.Put(kPass);
        a0 = b2;
      } else if (std::abs(a1 - b1) <= 3) {
        // The table starts at -3, hence the + 3: a1 = 9 under b1 = 10 takes entry 2. When neither
        // row has a further change, both are w and the one-bit code of entry 3 ends the row.
        out.Put(kVertical[a1 - b1 + 3]);
        a0 = a1;
        colour = !colour;
      } else {
        const int32_t a2 = a1 < w ? NextChange(row, a1) : w;
        out.Put(kHorizontal);
        // At the start of a row the imaginary position -1 isn't a pixel, so the first run is
        // counted from 0. Two runs are coded and the colour is therefore the same again at a2.
        PutRun(out, static_cast<uint32_t>(a1 - (a0 < 0 ? 0 : a0)), colour);
        PutRun(out, static_cast<uint32_t>(a2 - a1), !colour);
        a0 = a2;
      }
    }
    // The coded row becomes the reference; the old reference is overwritten in full by the next
    // row's sampling.
    reference.swap(row);
  }
  out.Put(kEol);
  out.Put(kEol);
  return out.Take();
}

bool DrawnPagePixel(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  const int64_t cx = width / 2, cy = height / 2, r = (width < height ? width : height) / 3;
  const int64_t dx = int64_t{x} - cx, dy = int64_t{y} - cy, d2 = dx * dx + dy * dy;
  // Written with additions so that widths below 3 don't wrap around. For width 100 the black
  // pixels are 97 and 98, and 99 is white again.
  if (y == 0) return x + 3 >= width && x + 1 < width;  // a long white run, two black pixels
  // The squared distance avoids a root. With r = 100 the inner radius is 99 - 16 = 83, so the ring
  // covers distances 83 to 100.
  if (d2 <= r * r && d2 >= (r - 1 - r / 6) * (r - 1 - r / 6)) return true;  // a ring
  // Bands of 6 rows in every 16; strokes are 1 to 9 pixels wide depending on the band, for example
  // 3 at y = 32, and shift one pixel left per row.
  if (y % 16 < 6 && (x + y) % 23 < 1 + y / 16 % 9) return true;             // slanted strokes
  if (y >= height - height / 4 && x < (y * 7) % (width + 1)) return true;   // runs of many lengths
  return false;
}

std::vector<uint8_t> WhitePageT6(uint32_t width, uint32_t height) {
  // Each row costs one bit. A height of 8 gives FF for the rows and 00 10 01 for the end mark,
  // four bytes in all.
  return EncodeT6(width, height, [](uint32_t, uint32_t) { return false; });
}

std::vector<uint8_t> PackedBilevelRows(uint32_t width, uint32_t height,
                                       const std::function<bool(uint32_t, uint32_t)>& black) {
  const uint32_t row_bytes = (width + 7) / 8;
  std::vector<uint8_t> rows(static_cast<size_t>(row_bytes) * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      if (black(x, y))
        rows[static_cast<size_t>(y) * row_bytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return rows;
}

}  // namespace molva::test
