// dib_tools.cpp - DibScale, DibToFullColor, DibCreate and DibPaste on
// packed DIBs in memory blocks.
#include <new>
#include <vector>

#include "core/blocks.h"
#include "image/codec/codec.h"
#include "image/codec/dib_source.h"
#include "image/dib.h"

namespace molva::image::codec {

// Parses, widens, scales, creates and pastes packed DIBs. Where a tool takes a source, ParseDib
// first checks that its header, table and rows lie inside the locked block, and the pixel loops
// rely on that without checking again. New pictures come from NewDib24 as bottom-up 24-bit DIBs,
// are filled under a second lock, and are released to the caller only once complete; DibPaste
// instead writes into its destination in place. Row and OutRow map an image row counted from the
// top to its stored place, so the loops need not know the row order: of 10 bottom-up rows, image
// row 0 is stored row 9.
uint8_t* Row(const SourceDib& d, uint32_t y) {
  uint32_t stored = d.top_down ? y : d.rows - 1 - y;
  return d.pixels + static_cast<size_t>(stored) * d.stride;
}

bool ParseDib(const LockedPixels& block, SourceDib* d) {
  ByteView view = block.view();
  if (!ReadDibHeader(view, &d->header)) return false;
  const DibHeader& h = d->header;
  // The sign and zero checks come before the casts to unsigned below, and the limits keep the row
  // count within 31 bits.
  if (h.size < kDibHeaderSize || h.size > view.size() || h.width <= 0 || h.height == 0 ||
      h.width > 0x7FFF0000 || h.height < -0x7FFF0000) {
    return false;
  }
  d->width = static_cast<uint32_t>(h.width);
  d->top_down = h.height < 0;
  // A negative height marks a top-down DIB, so -480 gives 480 rows. The negation is done in 64
  // bits.
  d->rows = static_cast<uint32_t>(d->top_down ? -static_cast<int64_t>(h.height) : h.height);
  const uint32_t bits = h.bit_count;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (h.compression != kBiRgb && !(h.compression == kBiBitfields && (bits == 16 || bits == 32))) return false;
  // Kept in 64 bits, so that adding the table and the rows cannot wrap round to a small offset
  // that would pass the size check.
  uint64_t offset = h.size;
  if (h.compression == kBiBitfields) {
    // The masks follow a 40-byte header; larger headers hold them.
    ByteCursor c(view, ByteOrder::kLittle, kDibHeaderSize);
    if (!c.ReadU32(&d->masks[0]) || !c.ReadU32(&d->masks[1]) || !c.ReadU32(&d->masks[2])) return false;
    if (h.size == kDibHeaderSize) offset += 12;
  }
  uint32_t entries = 0;
  if (bits <= 8) {
    const uint32_t most = 1u << bits;
    // A count of 0 stands for the full table, and a count beyond what the depth can index is cut
    // down: at 4 bits, both 0 and 300 give 16 entries. This also keeps the index within the 256
    // slots of palette.
    entries = h.clr_used == 0 || h.clr_used > most ? most : h.clr_used;
  } else if (h.clr_used <= 0x10000) {
    entries = h.clr_used;  // an optional table that 16 to 32-bit pixels do not use
  } else {
    return false;
  }
  // Only indexed pixels need the colours. For deeper pixels the table may have up to 65536
  // entries, more than palette holds, so it is stepped over but not read.
  for (uint32_t i = 0; i < entries && bits <= 8; ++i) {
    if (!view.U32Little(static_cast<size_t>(offset) + 4 * i, &d->palette[i])) return false;
  }
  offset += uint64_t{entries} * 4;
  d->stride = DibStride(d->width, bits);
  if (d->stride == 0) return false;
  // This one check covers all rows, since the end of the last stored row, padding included, must
  // lie within the block.
  uint64_t end = offset + uint64_t{d->stride} * d->rows;
  if (end > view.size()) return false;
  // pixels points into the block itself, so the SourceDib can be used only while that lock is
  // held.
  d->pixels = block.data() + offset;
  return true;
}

namespace {

// A new bottom-up 24-bit DIB with a 40-byte header, locked in *pixels.
uint32_t NewDib24(uint32_t width, uint32_t height, int32_t x_ppm, int32_t y_ppm, OwnedBlock* block,
                  uint32_t* stride) {
  if (width == 0 || height == 0 || width > 0x7FFF0000 || height > 0x7FFF0000) return kBadArgument;
  *stride = DibStride(width, 24);
  // A size of 0, from either helper, is taken to mean that no such DIB can be made.
  uint32_t size = *stride == 0 ? 0 : RasterSize(kDibHeaderSize, *stride, height);
  if (size == 0) return kBadArgument;
  if (!block->Allocate(size)) return kDibNoMemory;
  // This lock serves only to write the header; the callers take their own to fill in the rows.
  LockedPixels out(block->get());
  if (!out.ok()) return kDibNoMemory;
  DibHeader h;
  h.width = static_cast<int32_t>(width);
  // The positive height declares the rows bottom-up, which is the order OutRow assumes.
  h.height = static_cast<int32_t>(height);
  h.size_image = *stride * height;
  h.x_pels_per_meter = x_ppm;
  h.y_pels_per_meter = y_ppm;
  WriteDibHeader(out.bytes(), h);
  return kOk;
}

// The row of image row y (0 = top) of a bottom-up DIB with a 40-byte header.
uint8_t* OutRow(uint8_t* dib, uint32_t stride, uint32_t height, uint32_t y) {
  return dib + kDibHeaderSize + static_cast<size_t>(height - 1 - y) * stride;
}

// One output sample from the source samples it draws on.
struct Tap {
  uint32_t first = 0;
  std::vector<uint32_t> weights;  // per source sample from first on
  // The sum of the weights. Dividing by it leaves an area of one flat colour unchanged.
  uint32_t total = 0;
};

// The taps of each output position along one axis of source length n and
// output length m. Reducing (m <= n): the exact box filter, output i covers
// [i n / m, (i + 1) n / m) source pixels, measured in units of 1 / m.
// Enlarging: linear interpolation between the centres of the two nearest
// source pixels.
std::vector<Tap> Taps(uint32_t n, uint32_t m) {
  std::vector<Tap> taps(m);
  for (uint32_t i = 0; i < m; ++i) {
    Tap& t = taps[i];
    if (m <= n) {
      uint64_t from = uint64_t{i} * n, to = uint64_t{i + 1} * n;  // in units of 1 / m
      // With n = 5 and m = 2, output 0 covers units 0 to 5 and each source pixel is 2 units wide:
      // pixels 0 and 1 weigh 2, and pixel 2 is cut to 1. Output 1 starts at the same pixel 2 with
      // its other unit, then takes 2 and 2.
      t.first = static_cast<uint32_t>(from / m);
      for (uint64_t s = t.first; s * m < to && s < n; ++s) {
        uint64_t lo = s * m > from ? s * m : from;
        uint64_t hi = (s + 1) * m < to ? (s + 1) * m : to;
        t.weights.push_back(static_cast<uint32_t>(hi - lo));
      }
      t.total = n;
    } else {
      // Centre of output i in source coordinates, in units of 1 / (2m).
      int64_t pos = int64_t{2 * i + 1} * n - m;
      // An output centre before the first source centre takes that first pixel alone. With n = 2
      // and m = 4, output 0 has position -2, clamped to 0, while output 1 has position 2 and
      // weights 6 and 2 out of 8.
      if (pos < 0) pos = 0;
      uint64_t s0 = static_cast<uint64_t>(pos) / (2 * m);
      uint32_t frac = static_cast<uint32_t>(static_cast<uint64_t>(pos) % (2 * m));
      t.first = static_cast<uint32_t>(s0);
      // The last source pixel has no right-hand neighbour to blend with, so it takes the full
      // weight; a second tap would read past the row.
      if (s0 + 1 < n) {
        t.weights = {2 * m - frac, frac};
      } else {
        t.weights = {2 * m};
      }
      t.total = 2 * m;
    }
  }
  return taps;
}

// Resamples in two passes, first along the rows into wide, then down the columns into the new DIB.
// The source must have 24 bits, as samples are addressed three bytes to a pixel.
uint32_t Scale(const SourceDib& src, uint32_t new_width, uint32_t new_height, MemBlock* out) {
  OwnedBlock block;
  uint32_t stride = 0;
  uint32_t status = NewDib24(new_width, new_height, src.header.x_pels_per_meter, src.header.y_pels_per_meter,
                             &block, &stride);
  if (status != kOk) return status;
  LockedPixels dst(block.get());
  if (!dst.ok()) return kDibNoMemory;
  const std::vector<Tap> across = Taps(src.width, new_width);
  const std::vector<Tap> down = Taps(src.rows, new_height);
  // Across first: every source row to new_width pixels, kept at 16 times
  // their value so the second pass rounds only once more.
  std::vector<uint16_t> wide(static_cast<size_t>(new_width) * 3 * src.rows);
  for (uint32_t y = 0; y < src.rows; ++y) {
    const uint8_t* row = Row(src, y);
    uint16_t* o = &wide[static_cast<size_t>(y) * new_width * 3];
    for (uint32_t x = 0; x < new_width; ++x) {
      const Tap& t = across[x];
      for (uint32_t c = 0; c < 3; ++c) {
        uint64_t sum = 0;
        for (size_t k = 0; k < t.weights.size(); ++k)
          sum += uint64_t{t.weights[k]} * row[(t.first + k) * 3 + c];
        // The largest value is 255 x 16 = 4080, which fits the 16 bits of wide. Adding half the
        // total rounds to nearest.
        o[x * 3 + c] = static_cast<uint16_t>((sum * 16 + t.total / 2) / t.total);
      }
    }
  }
  for (uint32_t y = 0; y < new_height; ++y) {
    const Tap& t = down[y];
    uint8_t* o = OutRow(dst.data(), stride, new_height, y);
    for (uint32_t x = 0; x < new_width * 3; ++x) {
      uint64_t sum = 0;
      for (size_t k = 0; k < t.weights.size(); ++k) {
        sum += uint64_t{t.weights[k]} * wide[static_cast<size_t>(t.first + k) * new_width * 3 + x];
      }
      // Divides by the weights and by the factor of 16 in one step, with half the divisor added
      // for rounding. A flat 100 with total 5 gives (8000 + 40) / 80 = 100.
      o[x] = static_cast<uint8_t>((sum + uint64_t{t.total} * 8) / (uint64_t{t.total} * 16));
    }
  }
  // The lock is given up before the block changes hands. On earlier failures *out keeps the 0 that
  // the public function stored.
  dst.Unlock();
  *out = block.Release();
  return kOk;
}

// A channel of a BI_BITFIELDS pixel widened to 8 bits.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  // A channel without a mask reads as 0. The loop below also depends on this check, as it runs
  // until it meets a set bit.
  if (mask == 0) return 0;
  uint32_t shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  // Counts the run of set bits above the lowest one: mask 0x07E0 gives shift 5 and 6 bits.
  uint32_t bits = 0;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0) ++bits;
  uint32_t value = (pixel & mask) >> shift;
  if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
  uint32_t most = (1u << bits) - 1;
  // Scales the full range to 0 ... 255, rounded: of 5 bits, 31 becomes 255 and 16 becomes (4080 +
  // 15) / 31 = 132.
  return static_cast<uint8_t>((value * 255 + most / 2) / most);
}

// Converts one row to blue, green, red bytes. Only 3 x width bytes of o are written; row padding
// is left alone.
void Widen(const SourceDib& src, const uint8_t* row, uint8_t* o) {
  const uint32_t bits = src.header.bit_count;
  uint32_t red = src.masks[0], green = src.masks[1], blue = src.masks[2];
  // 16-bit BI_RGB pixels carry no masks in the file, so the fixed 5-5-5 layout is used.
  if (src.header.compression == kBiRgb && bits == 16) red = 0x7C00, green = 0x03E0, blue = 0x001F;
  for (uint32_t x = 0; x < src.width; ++x) {
    uint32_t bgr = 0;  // 0x00RRGGBB
    switch (bits) {
      case 1:
        // The leftmost pixel is in the highest bit: x = 10 is bit 5 of byte 1. An index past a
        // short table finds a zeroed palette entry, which is black, at 4 and 8 bits too.
        bgr = src.palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
        break;
      case 4:
        // The even pixel of each pair is in the high four bits.
        bgr = src.palette[(row[x >> 1] >> (x & 1 ? 0 : 4)) & 15];
        break;
      case 8:
        bgr = src.palette[row[x]];
        break;
      case 16: {
        uint32_t p = row[2 * x] | (row[2 * x + 1] << 8);
        bgr = Channel(p, blue) | (Channel(p, green) << 8) | (Channel(p, red) << 16);
        break;
      }
      default: {  // 32
        // The top byte is widened to unsigned before the shift, since as an int a value of 128 or
        // more would reach the sign bit.
        uint32_t p =
            row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) | (uint32_t{row[4 * x + 3]} << 24);
        bgr = src.header.compression == kBiRgb
                  ? (p & 0xFFFFFF)
                  : Channel(p, blue) | (Channel(p, green) << 8) | (Channel(p, red) << 16);
        break;
      }
    }
    o[3 * x] = static_cast<uint8_t>(bgr);
    o[3 * x + 1] = static_cast<uint8_t>(bgr >> 8);
    o[3 * x + 2] = static_cast<uint8_t>(bgr >> 16);
  }
}

uint32_t FullColor(const SourceDib& src, MemBlock* out) {
  OwnedBlock block;
  uint32_t stride = 0;
  uint32_t status = NewDib24(src.width, src.rows, src.header.x_pels_per_meter, src.header.y_pels_per_meter,
                             &block, &stride);
  if (status != kOk) return status;
  LockedPixels dst(block.get());
  if (!dst.ok()) return kDibNoMemory;
  // The output is bottom-up whichever way the source is stored, as each side finds its row by
  // image position.
  for (uint32_t y = 0; y < src.rows; ++y) Widen(src, Row(src, y), OutRow(dst.data(), stride, src.rows, y));
  dst.Unlock();
  *out = block.Release();
  return kOk;
}

// Runs a DIB tool with its source parsed; std::bad_alloc becomes
// kDibNoMemory.
template <typename Body>
uint32_t WithSource(MemBlock source, Body&& body) {
  // The source stays locked while body runs, so src.pixels is valid throughout. The vectors in
  // Taps and Scale report lack of memory by throwing, and the handlers turn that into a status.
  try {
    LockedPixels block(source);
    if (!block.ok()) return kDibNoMemory;
    SourceDib src;
    if (!ParseDib(block, &src)) return kBadArgument;
    return body(src);
  } catch (const std::bad_alloc&) {
    return kDibNoMemory;
  } catch (...) {
    return kBadArgument;
  }
}

}  // namespace

uint32_t DibScale(uint32_t, MemBlock source, MemBlock* out, uint32_t x_num, uint32_t x_den, uint32_t y_num,
                  uint32_t y_den, uint32_t, uint32_t) {
  if (out == nullptr) return kBadArgument;
  *out = 0;
  if (x_num == 0 || x_den == 0 || y_num == 0 || y_den == 0) return kBadArgument;
  return WithSource(source, [&](const SourceDib& src) -> uint32_t {
    if (src.header.bit_count != 24) return kBadArgument;
    // The products are formed in 64 bits and the quotients rounded down: 101 pixels at 1/2 give
    // 50. A result of 0 is raised to 1 so that a picture remains.
    uint64_t w = uint64_t{src.width} * x_num / x_den, h = uint64_t{src.rows} * y_num / y_den;
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    if (w > 0xFFFF || h > 0xFFFF) return kBadArgument;
    return Scale(src, static_cast<uint32_t>(w), static_cast<uint32_t>(h), out);
  });
}

uint32_t DibToFullColor(uint32_t, MemBlock source, MemBlock* out, uint32_t, uint32_t) {
  if (out == nullptr) return kBadArgument;
  *out = 0;
  return WithSource(source, [&](const SourceDib& src) -> uint32_t {
    // Success with *out still 0 tells the caller that no new block was made, so callers must test
    // for it.
    if (src.header.bit_count == 24) return kOk;  // the caller goes on with the source
    return FullColor(src, out);
  });
}

uint32_t DibCreate(uint32_t, MemBlock* out, uint32_t width, uint32_t height, uint32_t, uint32_t,
                   uint32_t bits, uint32_t fill, uint32_t) {
  if (out == nullptr) return kBadArgument;
  *out = 0;
  if (bits != 24) return kBadArgument;
  OwnedBlock block;
  uint32_t stride = 0;
  uint32_t status = NewDib24(width, height, 0, 0, &block, &stride);
  if (status != kOk) return status;
  LockedPixels dst(block.get());
  if (!dst.ok()) return kDibNoMemory;
  // The fill value holds red in its lowest byte, the reverse of the palette order: 0x0000FF is
  // pure red.
  const uint8_t blue = static_cast<uint8_t>(fill >> 16), green = static_cast<uint8_t>(fill >> 8),
                red = static_cast<uint8_t>(fill);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = OutRow(dst.data(), stride, height, y);
    for (uint32_t x = 0; x < width; ++x) {
      row[3 * x] = blue;
      row[3 * x + 1] = green;
      row[3 * x + 2] = red;
    }
  }
  dst.Unlock();
  *out = block.Release();
  return kOk;
}

uint32_t DibPaste(uint32_t, uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t source_x,
                  uint32_t source_y, MemBlock destination, MemBlock source, uint32_t) {
  // The copy loop runs forward and the two DIBs are locked separately, so they must be different
  // blocks.
  if (destination == source) return kBadArgument;
  LockedPixels dst_block(destination);
  if (!dst_block.ok()) return kDibNoMemory;
  SourceDib dst;
  if (!ParseDib(dst_block, &dst) || dst.header.bit_count != 24) return kBadArgument;
  return WithSource(source, [&](const SourceDib& src) -> uint32_t {
    if (src.header.bit_count != 24) return kBadArgument;
    // A start outside either picture leaves nothing to copy and counts as success. It also ensures
    // that the subtractions below cannot wrap.
    if (x >= dst.width || y >= dst.rows || source_x >= src.width || source_y >= src.rows) return kOk;
    uint32_t w = width;
    // Clips by the room left instead of testing x + w, which could overflow. At x = 90 in a
    // picture 100 wide, a width of 20 becomes 10.
    if (w > dst.width - x) w = dst.width - x;
    if (w > src.width - source_x) w = src.width - source_x;
    uint32_t h = height;
    if (h > dst.rows - y) h = dst.rows - y;
    if (h > src.rows - source_y) h = src.rows - source_y;
    for (uint32_t j = 0; j < h; ++j) {
      // Each DIB resolves its own row order, so a top-down source can be pasted into a bottom-up
      // destination.
      const uint8_t* from = Row(src, source_y + j) + static_cast<size_t>(source_x) * 3;
      uint8_t* to = Row(dst, y + j) + static_cast<size_t>(x) * 3;
      for (size_t k = 0; k < size_t{w} * 3; ++k) to[k] = from[k];
    }
    return kOk;
  });
}

}  // namespace molva::image::codec
