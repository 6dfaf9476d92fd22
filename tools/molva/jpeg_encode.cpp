// jpeg_encode.cpp - the sample pictures as 24-bit DIBs through
// DibToEncodeRaster and EncodeRasterToJpeg.
#include "jpeg_encode.h"

#include "core/blocks.h"
#include "image/codec/codec.h"
#include "image/dib.h"
#include "image/drivers.h"

namespace molva::cli {

// Lays the pixels out as a DIB in memory, converts that to the encoder's raster, compresses it and
// copies the stream out; a step that fails ends the call with an empty vector.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb, int width, int height, uint16_t quality) {
  // The exact size match keeps the row reads below inside rgb: 640 x 480 needs 921600 bytes.
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) return {};
  const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  // DIB rows are padded to four bytes, so a width of 5 takes 16 bytes, not 15.
  const uint32_t stride = image::DibStride(w, 24);
  OwnedBlock dib;
  if (!dib.Allocate(image::RasterSize(image::kDibHeaderSize, stride, h))) return {};
  {
    // This scope ends the pixel access before the block goes to the conversion.
    image::LockedPixels pixels(dib.get());
    image::DibHeader header;
    header.width = width;
    header.height = height;
    header.size_image = stride * h;
    if (!pixels.ok() || !image::WriteDibHeader(pixels.bytes(), header)) return {};
    // Bottom-up rows of blue, green, red.
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* from = &rgb[static_cast<size_t>(y) * w * 3];
      // Row 0 of 480 lands in DIB row 479.
      uint8_t* to = pixels.data() + image::kDibHeaderSize + static_cast<size_t>(h - 1 - y) * stride;
      for (uint32_t x = 0; x < w; ++x) {
        to[3 * x] = from[3 * x + 2];
        to[3 * x + 1] = from[3 * x + 1];
        to[3 * x + 2] = from[3 * x];
      }
    }
  }
  OwnedBlock raster, jpeg;
  uint32_t size = 0;
  // The encoder runs only once the conversion has filled raster.
  if (image::DibToEncodeRaster(dib.get(), raster.Receive(), nullptr, nullptr) != XIF_OK ||
      image::EncodeRasterToJpeg(raster.get(), jpeg.Receive(), &size,
                                image::codec::MakeEncodeParams(quality, 0), nullptr, nullptr, w,
                                h) != XIF_OK) {
    return {};
  }
  LockedBlock locked(jpeg.get());
  ByteView view = locked.View(size);
  std::vector<uint8_t> out(view.size());
  if (!view.Copy(0, view.size(), out.data())) return {};
  return out;
}

}  // namespace molva::cli
