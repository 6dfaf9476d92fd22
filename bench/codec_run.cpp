// codec_run.cpp - the library's side of the comparison with djpeg and
// cjpeg (bench/codec_compare): one picture through the codec drivers, with
// the same input and output files the peer reads and writes, and nothing
// else.
//
//   molva_codec_run decode IN.jpg OUT.bmp SCALE   JpegToYccRaster at SCALE
//                                                 eighths, YccRasterToDib,
//                                                 the DIB as a BMP file
//   molva_codec_run encode IN.bmp OUT.jpg QUALITY DibToEncodeRaster,
//                                                 EncodeRasterToJpeg
//   molva_codec_run tables QUALITY                the quantisation tables
//                                                 of a quality, as cjpeg's
//                                                 -qtables file
//   molva_codec_run start                         nothing: the cost of
//                                                 starting the program
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/blocks.h"
#include "image/codec/codec.h"
#include "image/dib.h"
#include "image/drivers.h"

namespace {

using namespace molva;

// A new block holding a file's bytes from offset skip on, read straight
// into it (0 when the file cannot be read).
MemBlock BlockOfFile(const char* name, long skip, uint32_t* size) {
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return 0;
  OwnedBlock block;
  long end = 0;
  bool ok = std::fseek(f, 0, SEEK_END) == 0 && (end = std::ftell(f)) >= skip &&
            std::fseek(f, skip, SEEK_SET) == 0 && block.Allocate(static_cast<uint32_t>(end - skip));
  if (ok) {
    image::LockedPixels pixels(block.get());
    *size = static_cast<uint32_t>(end - skip);
    ok = pixels.ok() && std::fread(pixels.data(), 1, *size, f) == *size;
  }
  std::fclose(f);
  return ok ? block.Release() : 0;
}

bool WriteAll(const char* name, const uint8_t* head, size_t head_size, const uint8_t* body, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(head, 1, head_size, f) == head_size && std::fwrite(body, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

int Decode(const char* in, const char* out, uint8_t scale) {
  uint32_t length = 0;
  OwnedBlock stream(BlockOfFile(in, 0, &length)), raster, dib;
  if (!stream) return 2;
  const ReadOptions options{scale, scale, 0};
  if (image::JpegToYccRaster(stream.get(), length, raster.Receive(), &options, nullptr) != XIF_OK ||
      image::YccRasterToDib(raster.get(), dib.Receive(), nullptr, nullptr) != XIF_OK) {
    return 1;
  }
  raster.Reset();
  stream.Reset();
  image::LockedPixels pixels(dib.get());
  // The BMP file header: "BM", the file size, the pixels' offset.
  const uint32_t size = pixels.size(), file_size = 14 + size, offset = 14 + image::kDibHeaderSize;
  const uint8_t head[14] = {'B',
                            'M',
                            static_cast<uint8_t>(file_size),
                            static_cast<uint8_t>(file_size >> 8),
                            static_cast<uint8_t>(file_size >> 16),
                            static_cast<uint8_t>(file_size >> 24),
                            0,
                            0,
                            0,
                            0,
                            static_cast<uint8_t>(offset),
                            0,
                            0,
                            0};
  return pixels.ok() && WriteAll(out, head, sizeof head, pixels.data(), size) ? 0 : 2;
}

int Encode(const char* in, const char* out, uint16_t quality) {
  uint32_t length = 0;
  OwnedBlock dib(BlockOfFile(in, 14, &length)), raster, jpeg;  // the DIB behind the file header
  if (!dib) return 2;
  image::DibHeader header;
  {
    image::LockedPixels pixels(dib.get());
    if (!pixels.ok() || !image::ReadDibHeader(pixels.view(), &header)) return 1;
  }
  uint32_t size = 0;
  if (image::DibToEncodeRaster(dib.get(), raster.Receive(), nullptr, nullptr) != XIF_OK ||
      image::EncodeRasterToJpeg(
          raster.get(), jpeg.Receive(), &size, image::codec::MakeEncodeParams(quality, 0), nullptr, nullptr,
          static_cast<uint32_t>(header.width), static_cast<uint32_t>(header.height)) != XIF_OK) {
    return 1;
  }
  image::LockedPixels pixels(jpeg.get());
  return pixels.ok() && WriteAll(out, nullptr, 0, pixels.data(), size) ? 0 : 2;
}

// cjpeg's -qtables file: the luminance table, then the chrominance table,
// 64 values each in natural (row by row) order.
int Tables(uint16_t quality) {
  uint16_t luma[64], chroma[64];
  image::codec::QuantTablesForQuality(quality, luma, chroma);
  for (const uint16_t* table : {luma, chroma}) {
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column)
        std::printf("%u%c", table[row * 8 + column], column < 7 ? ' ' : '\n');
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string job = argc > 1 ? argv[1] : "";
  if (job == "decode" && argc == 5) return Decode(argv[2], argv[3], static_cast<uint8_t>(std::atoi(argv[4])));
  if (job == "encode" && argc == 5)
    return Encode(argv[2], argv[3], static_cast<uint16_t>(std::atoi(argv[4])));
  if (job == "tables" && argc == 3) return Tables(static_cast<uint16_t>(std::atoi(argv[2])));
  if (job == "start" && argc == 2) return 0;
  std::fprintf(stderr,
               "usage: molva_codec_run decode IN.jpg OUT.bmp SCALE | encode IN.bmp OUT.jpg QUALITY | tables "
               "QUALITY | start\n");
  return 2;
}
