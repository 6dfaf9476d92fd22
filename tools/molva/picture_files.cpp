// picture_files.cpp - PNG (libpng's simplified interface, which keeps its
// error handling to itself) and BMP for the picture commands.
#include "picture_files.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <png.h>

namespace molva::cli {
namespace {

// Only the name is folded to lower case, so tail must already be lower case: "A.PNG" matches
// ".png". The cast to unsigned char is needed because std::tolower is undefined for negative char
// values.
bool EndsWith(const std::string& name, const char* tail) {
  size_t n = std::strlen(tail);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != tail[i]) return false;
  }
  return true;
}

// There is no bounds check: the caller makes sure that at + 3 lies inside b. The top byte is
// widened before its shift because it would otherwise be promoted to int and reach the sign bit.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutLe16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Bytes in one DIB row, which is padded to a multiple of four. A 24-bit row of 5 pixels has 120
// bits: (120 + 31) / 32 = 4 words, so 16 bytes for 15 bytes of colour.
uint32_t Stride(uint32_t width, uint32_t bits) { return (width * bits + 31) / 32 * 4; }

}  // namespace

bool IsPngName(const std::string& name) { return EndsWith(name, ".png"); }
bool IsBmpName(const std::string& name) { return EndsWith(name, ".bmp"); }

void BmpFileHeader(const uint8_t* dib, size_t size, uint8_t header[kBmpFileHeaderSize]) {
  // Only the info header is copied, so that Le32 and Le16 can read it. For fewer than 40 bytes the
  // copy stays empty and the defaults below (24 bits, no colour table) apply.
  std::vector<uint8_t> info(dib, dib + (size >= 40 ? 40 : 0));
  std::vector<uint8_t> h(kBmpFileHeaderSize, 0);
  h[0] = 'B';
  h[1] = 'M';
  PutLe32(h, 2, static_cast<uint32_t>(kBmpFileHeaderSize + size));
  uint32_t colours = size >= 40 ? Le32(info, 32) : 0;
  uint16_t bits = size >= 40 ? Le16(info, 14) : 24;
  // A colour count of 0 stands for a full table at 8 bits or fewer. A 1-bit DIB with a 40-byte
  // header thus gets 2 entries, and its rows start at 14 + 40 + 2 * 4 = 62.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  PutLe32(h, 10, kBmpFileHeaderSize + (size >= 40 ? Le32(info, 0) : 40) + colours * 4);
  std::memcpy(header, h.data(), kBmpFileHeaderSize);
}

std::vector<uint8_t> BmpFromDib(const std::vector<uint8_t>& dib) {
  std::vector<uint8_t> bmp(kBmpFileHeaderSize + dib.size(), 0);
  BmpFileHeader(dib.data(), dib.size(), bmp.data());
  if (!dib.empty()) std::memcpy(bmp.data() + kBmpFileHeaderSize, dib.data(), dib.size());
  return bmp;
}

bool DibFromBmp(const std::vector<uint8_t>& bmp, std::vector<uint8_t>* dib, std::string* why) {
  if (bmp.size() < 14 + 40 || bmp[0] != 'B' || bmp[1] != 'M') {
    *why = "not a BMP file";
    return false;
  }
  dib->assign(bmp.begin() + 14, bmp.end());
  return true;
}

bool PngFromDib(const std::vector<uint8_t>& dib, std::vector<uint8_t>* png, std::string* why) {
  if (dib.size() < 40) {
    *why = "no picture";
    return false;
  }
  // Width, height and bit count sit at fixed places in the 40 bytes checked above. Height is read
  // as unsigned, so the negative height of a top-down DIB becomes a count in the billions, far
  // more rows than the buffer holds.
  const uint32_t width = Le32(dib, 4);
  const uint32_t height = Le32(dib, 8);
  const uint16_t bits = Le16(dib, 14);
  const uint32_t header = Le32(dib, 0);
  const uint32_t colours = bits == 1 ? (Le32(dib, 32) == 0 ? 2 : Le32(dib, 32)) : 0;
  const size_t offset = header + size_t{colours} * 4;
  const uint32_t stride = Stride(width, bits);
  // This test has to come before the reads below: the colour table and the rows are addressed
  // straight from header values without further checks.
  if ((bits != 24 && bits != 1) || width == 0 || height == 0 ||
      offset + size_t{stride} * height > dib.size()) {
    *why = "not a 24-bit or 1-bit DIB";
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  std::vector<uint8_t> grey;
  // The pointer stays at the start of the buffer even for bottom-up rows; libpng finds the top row
  // itself when the stride is negative.
  const void* rows = dib.data() + offset;
  png_int_32 row_stride = -static_cast<png_int_32>(stride);  // bottom-up
  if (bits == 24) {
    image.format = PNG_FORMAT_BGR;
  } else {
    // Bilevel: each bit through the colour table to a grey byte.
    image.format = PNG_FORMAT_GRAY;
    grey.resize(size_t{width} * height);
    // A table entry is four bytes: blue, green, red and a reserved one. Going through the table
    // keeps the picture right whether entry 0 is the dark or the light colour.
    uint8_t level[2] = {dib[header + 1], dib[header + 4 + 1]};  // green of entries 0 and 1
    for (uint32_t y = 0; y < height; ++y) {
      // The rows are turned over here, so grey is top-down and gets a positive stride below.
      const uint8_t* row = dib.data() + offset + size_t{height - 1 - y} * stride;
      // The leftmost pixel is the highest bit of a byte. For x = 10 that is byte 1, shifted right
      // by 7 - 2 = 5.
      for (uint32_t x = 0; x < width; ++x)
        grey[size_t{y} * width + x] = level[(row[x >> 3] >> (7 - (x & 7))) & 1];
    }
    rows = grey.data();
    row_stride = static_cast<png_int_32>(width);
  }
  // The first call has no buffer and only works out the size; the second one writes. The last
  // resize trims the vector to the size libpng reports after writing.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rows, row_stride, nullptr)) {
    *why = image.message;
    return false;
  }
  png->resize(size);
  if (!png_image_write_to_memory(&image, png->data(), &size, 0, rows, row_stride, nullptr)) {
    *why = image.message;
    return false;
  }
  png->resize(size);
  return true;
}

bool DibFromPng(const std::vector<uint8_t>& png, std::vector<uint8_t>* dib, std::string* why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    *why = image.message;
    return false;
  }
  // The format is set after the header is read, because that step fills in the file's own format.
  // From here libpng converts whatever it finds to 8-bit BGR, the byte order of a DIB.
  image.format = PNG_FORMAT_BGR;
  const uint32_t stride = Stride(image.width, 24);
  if (image.width == 0 || image.height == 0 || image.width > 0xFFFF || image.height > 0xFFFF) {
    // An early return has to release what the begin call allocated. The finish call further down
    // releases it by itself, also when it fails.
    png_image_free(&image);
    *why = "the picture is larger than 65535 pixels across or down";
    return false;
  }
  // Zero filling also settles the header fields not written below and the padding at the end of
  // each row. A picture of 5 x 2 takes 40 + 16 * 2 = 72 bytes.
  dib->assign(40 + size_t{stride} * image.height, 0);
  PutLe32(*dib, 0, 40);
  PutLe32(*dib, 4, image.width);
  PutLe32(*dib, 8, image.height);
  PutLe16(*dib, 12, 1);
  PutLe16(*dib, 14, 24);
  PutLe32(*dib, 20, stride * image.height);
  png_color white = {255, 255, 255};
  // Transparent pixels are blended onto white, as the output has no alpha. The negative stride
  // stores the rows bottom-up. On failure dib has already been resized, so callers must go by the
  // return value.
  if (!png_image_finish_read(&image, &white, dib->data() + 40, -static_cast<png_int_32>(stride), nullptr)) {
    *why = image.message;
    return false;
  }
  return true;
}

}  // namespace molva::cli
