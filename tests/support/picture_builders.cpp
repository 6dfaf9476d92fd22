// picture_builders.cpp - pictures for the codec tests.
#include "support/picture_builders.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/blocks.h"
#include "image/codec/codec.h"
#include "image/drivers.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace molva::test {
namespace {

// Builds test pictures as packed DIBs from pixel functions, converts them to other forms and
// measures how far two pictures differ. The builders share one header writer and one rule for row
// length, padded to 4 bytes, and store rows bottom-up. DibPixels undoes this, giving top-down rows
// without padding, and the BMP reader and the YCbCr and RGB converters build on it. The JPEG
// helper goes through the library's own raster and encoder calls, and its stream can then be
// stripped of Huffman tables.
uint32_t Stride(uint32_t width, uint32_t bits) { return (width * bits + 31) / 32 * 4; }

// The top byte is cast before the shift because shifting it as an int could reach the sign bit.
// The caller must make sure that four bytes exist at this offset.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Writes exactly 40 bytes. The readers below rely on the offsets: width at 4, height at 8, and the
// number of colours at 32.
Bytes Header(uint32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t image_size,
             int32_t x_ppm, int32_t y_ppm, uint32_t colours) {
  Bytes h;
  h.U32LE(40).U32LE(width).U32LE(static_cast<uint32_t>(height)).U16LE(1).U16LE(bits).U32LE(compression);
  h.U32LE(image_size).U32LE(static_cast<uint32_t>(x_ppm)).U32LE(static_cast<uint32_t>(y_ppm));
  h.U32LE(colours).U32LE(colours);
  return h;
}

}  // namespace

std::vector<uint8_t> Dib24(uint32_t width, uint32_t height,
                           const std::function<Bgr(uint32_t, uint32_t)>& colour, int32_t x_ppm,
                           int32_t y_ppm) {
  // A width of 5 gives (120 + 31) / 32 * 4 = 16 bytes for 15 bytes of pixels.
  const uint32_t stride = Stride(width, 24);
  Bytes dib = Header(width, static_cast<int32_t>(height), 24, 0, stride * height, x_ppm, y_ppm, 0);
  std::vector<uint8_t> rows(static_cast<size_t>(stride) * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    // Bottom-up order: with height 4, picture row 0 is stored as row 3.
    uint8_t* row = &rows[static_cast<size_t>(height - 1 - y) * stride];
    for (uint32_t x = 0; x < width; ++x) {
      Bgr c = colour(x, y);
      row[3 * x] = c.b;
      row[3 * x + 1] = c.g;
      row[3 * x + 2] = c.r;
    }
  }
  dib.Append(rows);
  return dib.data();
}

std::vector<uint8_t> DibOfBits(uint32_t width, uint32_t height, uint16_t bits, uint32_t compression,
                               const std::vector<uint32_t>& palette, const std::array<uint32_t, 3>& masks,
                               const std::function<uint32_t(uint32_t, uint32_t)>& value) {
  const uint32_t stride = Stride(width, bits);
  Bytes dib = Header(width, static_cast<int32_t>(height), bits, compression, stride * height, 0, 0,
                     static_cast<uint32_t>(palette.size()));
  // 3 is BI_BITFIELDS; its masks come between the header and the colour table.
  if (compression == 3) dib.U32LE(masks[0]).U32LE(masks[1]).U32LE(masks[2]);
  for (uint32_t entry : palette) dib.U32LE(entry);
  std::vector<uint8_t> rows(static_cast<size_t>(stride) * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = &rows[static_cast<size_t>(height - 1 - y) * stride];
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t v = value(x, y);
      size_t bit = static_cast<size_t>(x) * bits;
      if (bits < 8) {
        // The leftmost pixel takes the highest bits. For 1 bit and x = 10 this is byte 1, shifted
        // by 8 - 1 - 2 = 5. The value must fit in the bit count, or it spills into its neighbours,
        // since the bits are combined by OR.
        row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (v << (8 - bits - bit % 8)));
      } else {
        // Low byte first: the 16-bit value 0xABCD is stored as CD AB.
        for (uint32_t k = 0; k < bits / 8u; ++k) row[bit / 8 + k] = static_cast<uint8_t>(v >> (8 * k));
      }
    }
  }
  dib.Append(rows);
  return dib.data();
}

Bgr NaturalPixel(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
  // Soft gradients, a bright disc with a sharp rim, and fine stripes.
  double r = 90 + 120 * u + 20 * std::sin(17 * v);
  double g = 60 + 100 * v + 30 * std::sin(11 * u + 5 * v);
  double b = 140 - 80 * u * v;
  const double dx = u - 0.6, dy = v - 0.4;
  // The radius is 0.2 of each side, so the disc is an ellipse unless the picture is square: at 200
  // x 100 it is centred on (120, 40) and reaches 40 pixels sideways and 20 up and down.
  if (dx * dx + dy * dy < 0.04) r = g = b = 235;
  // Two of every seven columns, in the lower half only; applied after the disc, so stripes cross
  // it too.
  if (x % 7 < 2 && y > height / 2) g -= 40;
  // Limits the value first, because converting a double outside the range of uint8_t is undefined.
  // Fractions are cut off, not rounded.
  auto c = [](double value) { return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value)); };
  return Bgr{c(b), c(g), c(r)};
}

std::vector<uint8_t> NaturalDib(uint32_t width, uint32_t height) {
  return Dib24(width, height, [&](uint32_t x, uint32_t y) { return NaturalPixel(x, y, width, height); });
}

uint32_t DibWidth(const std::vector<uint8_t>& dib) { return Le32(dib, 4); }
int32_t DibHeight(const std::vector<uint8_t>& dib) { return static_cast<int32_t>(Le32(dib, 8)); }

// Expects 24-bit rows directly behind the header and colour table.
std::vector<uint8_t> DibPixels(const std::vector<uint8_t>& dib) {
  const uint32_t width = DibWidth(dib);
  const int32_t h = DibHeight(dib);
  const uint32_t height = static_cast<uint32_t>(h < 0 ? -h : h);
  const uint32_t stride = Stride(width, 24);
  // The header's own size plus 4 bytes for each colour it declares; bit masks behind the header
  // aren't counted.
  const size_t offset = Le32(dib, 0) + static_cast<size_t>(Le32(dib, 32)) * 4;
  std::vector<uint8_t> pixels;
  for (uint32_t y = 0; y < height; ++y) {
    // A negative height marks a top-down DIB, whose rows are already in the wanted order.
    uint32_t stored = h < 0 ? y : height - 1 - y;
    const uint8_t* row = dib.data() + offset + static_cast<size_t>(stored) * stride;
    pixels.insert(pixels.end(), row, row + static_cast<size_t>(width) * 3);
  }
  return pixels;
}

std::vector<uint8_t> BmpPixels(const std::vector<uint8_t>& bmp, uint32_t* width, uint32_t* height) {
  // 54 is the 14-byte file header plus a 40-byte info header. On this return width and height are
  // left unset.
  if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return {};
  std::vector<uint8_t> dib(bmp.begin() + 14, bmp.end());
  *width = DibWidth(dib);
  *height = static_cast<uint32_t>(std::abs(DibHeight(dib)));
  // djpeg puts the pixels where the file header's offset says.
  std::vector<uint8_t> shifted(dib.begin(), dib.begin() + 40);
  // With the colour count cleared, DibPixels looks for the pixels right behind the 40 header
  // bytes, which is where the next line puts them.
  shifted[32] = shifted[33] = shifted[34] = shifted[35] = 0;
  shifted.insert(shifted.end(), bmp.begin() + Le32(bmp, 10), bmp.end());
  return DibPixels(shifted);
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // 256 is more than two bytes can differ, so a size mismatch fails any tolerance.
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

// Relates the peak 255 to the mean squared error. If every byte is off by 5, the mean is 25 and
// the result is 10 * log10(65025 / 25), about 34.15 dB.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  // Also avoids dividing by zero.
  if (sum == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

uint32_t LiveBlocks() { return platform::MemLiveBlocks(); }

std::vector<uint8_t> BmpOfDib(const std::vector<uint8_t>& dib) {
  Bytes bmp;
  bmp.Str("BM").U32LE(static_cast<uint32_t>(14 + dib.size())).U32LE(0).U32LE(14 + 40).Append(dib);
  return bmp.data();
}

std::vector<uint8_t> JpegOfDib(const std::vector<uint8_t>& dib, uint16_t quality) {
  OwnedBlock source(MakeBlock(dib)), raster, jpeg;
  uint32_t size = 0;
  // The second call needs the raster made by the first, and || skips it when the first one fails.
  // The height is passed on unsigned, so the DIB must be bottom-up.
  if (image::DibToEncodeRaster(source.get(), raster.Receive(), nullptr, nullptr) != XIF_OK ||
      image::EncodeRasterToJpeg(raster.get(), jpeg.Receive(), &size,
                                image::codec::MakeEncodeParams(quality, 0), nullptr, nullptr, DibWidth(dib),
                                static_cast<uint32_t>(DibHeight(dib))) != XIF_OK) {
    return {};
  }
  return BlockBytes(jpeg.get(), size);
}

std::vector<uint8_t> WithoutDht(const std::vector<uint8_t>& jpeg) {
  // Keeps the two SOI bytes, which have no length field; the input must be a well-formed stream.
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  size_t at = 2;
  // Marker segments up to SOS; the scan and EOI behind it are copied whole.
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
    // The length counts its own two bytes but not the marker, so a segment takes 2 + length bytes:
    // 420 for a length of 418.
    const size_t length = (jpeg[at + 2] << 8) | jpeg[at + 3];
    if (jpeg[at + 1] != 0xC4) out.insert(out.end(), jpeg.begin() + at, jpeg.begin() + at + 2 + length);
    at += 2 + length;
  }
  out.insert(out.end(), jpeg.begin() + at, jpeg.end());
  return out;
}

namespace {

// The JFIF equations, rounded, for the samples of the TIFF fixtures.
uint8_t Clamp(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }
// Pixels are stored blue first, so index 2 is red. The weights add up to 1, which keeps white at
// 255.
uint8_t Luma(const uint8_t* bgr) { return Clamp(0.299 * bgr[2] + 0.587 * bgr[1] + 0.114 * bgr[0]); }
uint8_t Cb(const uint8_t* bgr) { return Clamp(128 - 0.168736 * bgr[2] - 0.331264 * bgr[1] + 0.5 * bgr[0]); }
uint8_t Cr(const uint8_t* bgr) { return Clamp(128 + 0.5 * bgr[2] - 0.418688 * bgr[1] - 0.081312 * bgr[0]); }

}  // namespace

std::vector<uint8_t> YccUnitsOfDib(const std::vector<uint8_t>& dib) {
  const uint32_t width = DibWidth(dib);
  const std::vector<uint8_t> pixels = DibPixels(dib);
  // Derived from the pixel count, so it is positive for top-down DIBs as well; the width must not
  // be 0.
  const uint32_t height = static_cast<uint32_t>(pixels.size() / 3 / width);
  std::vector<uint8_t> units;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; x += 2) {
      const uint8_t* first = &pixels[(size_t{y} * width + x) * 3];
      // An odd last pixel is paired with itself: a width of 5 gives 3 units, or 12 bytes, per row.
      const uint8_t* second = x + 1 < width ? first + 3 : first;
      units.insert(units.end(), {Luma(first), Luma(second), Cb(first), Cr(first)});
    }
  }
  return units;
}

std::vector<uint8_t> RgbOfDib(const std::vector<uint8_t>& dib, bool planar) {
  const std::vector<uint8_t> pixels = DibPixels(dib);
  const size_t count = pixels.size() / 3;
  std::vector<uint8_t> rgb(pixels.size());
  for (size_t i = 0; i < count; ++i) {
    for (size_t c = 0; c < 3; ++c) {
      const uint8_t value = pixels[i * 3 + 2 - c];  // red first
      // For 4 pixels, the blue of pixel 1 (c = 2) goes to 2 * 4 + 1 = 9 when planar and to 1 * 3 +
      // 2 = 5 when chunky.
      rgb[planar ? c * count + i : i * 3 + c] = value;
    }
  }
  return rgb;
}

}  // namespace molva::test
