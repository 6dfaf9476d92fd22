// mmr_strip.cpp - T.6 data through libtiff's Group 4 encoder (see
// mmr_strip.h).
#include "support/mmr_strip.h"

#include <cstring>
#include <string>

#include <tiffio.h>

namespace molva::test {
namespace {

// A TIFF file in memory, for TIFFClientOpen.
struct MemoryFile {
  // Grows as libtiff writes and is read back through a second handle on the same object.
  std::vector<uint8_t> bytes;
  toff_t position = 0;
};

// Gives a short count near the end: with 100 bytes, position 90 and size 32 it returns 10. Seek
// may leave the position behind the end, where the unsigned subtraction would wrap, so that case
// counts as nothing left.
tsize_t Read(thandle_t h, tdata_t data, tsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  const toff_t left = f->position < f->bytes.size() ? f->bytes.size() - f->position : 0;
  const tsize_t n = static_cast<tsize_t>(left < static_cast<toff_t>(size) ? left : size);
  if (n > 0) std::memcpy(data, f->bytes.data() + f->position, static_cast<size_t>(n));
  f->position += n;
  return n;
}
// Overwrites in place and grows the buffer only when needed, because a TIFF writer returns to
// earlier offsets, such as the header's directory offset. A gap left by seeking past the end is
// filled with zeros.
tsize_t Write(thandle_t h, tdata_t data, tsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  if (f->bytes.size() < f->position + size) f->bytes.resize(f->position + size);
  std::memcpy(f->bytes.data() + f->position, data, static_cast<size_t>(size));
  f->position += size;
  return size;
}
toff_t Seek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  toff_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->bytes.size() : 0;
  f->position = base + offset;
  return f->position;
}
// Frees nothing, as the MemoryFile belongs to the caller and must outlive the handle.
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
// 0 reports that there is no mapping, so libtiff reads through Read instead.
int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
void Unmap(thandle_t, tdata_t, toff_t) {}

TIFF* Open(MemoryFile* file, const char* mode) {
  return TIFFClientOpen("mmr", mode, file, Read, Write, Seek, Close, Size, Map, Unmap);
}

}  // namespace

std::vector<uint8_t> MmrStrip(uint32_t width, uint32_t height,
                              const std::function<bool(uint32_t, uint32_t)>& black) {
  MemoryFile file;
  TIFF* out = Open(&file, "w");
  if (out == nullptr) return {};
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  // With this setting a 0 bit is white, which matches the rows below, where black pixels set bits.
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  // Puts the whole picture into one strip, so strip 0 is the complete T.6 data.
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
  std::vector<uint8_t> row((width + 7) / 8);
  bool ok = true;
  for (uint32_t y = 0; y < height && ok; ++y) {
    // The loop below only sets bits, so black pixels of the previous row would remain without
    // this.
    std::fill(row.begin(), row.end(), 0);
    for (uint32_t x = 0; x < width; ++x) {
      if (black(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    ok = TIFFWriteScanline(out, row.data(), y, 0) == 1;
  }
  // Closing flushes the last data and writes the directory, so it must come before reopening; it
  // also frees the handle after a failed row.
  TIFFClose(out);
  if (!ok) return {};
  file.position = 0;
  TIFF* in = Open(&file, "r");
  if (in == nullptr) return {};
  std::vector<uint8_t> strip(static_cast<size_t>(TIFFRawStripSize(in, 0)));
  // The raw read returns the strip's compressed bytes without decoding them.
  const tsize_t n = TIFFReadRawStrip(in, 0, strip.data(), static_cast<tsize_t>(strip.size()));
  TIFFClose(in);
  if (n < 0) return {};
  strip.resize(static_cast<size_t>(n));
  return strip;
}

}  // namespace molva::test
