// write_run.cpp - the library's side of the comparison of the writers with
// cjpeg (bench/write_compare): a picture written as a camera file with the
// quality search, or the search alone, and nothing else.
//
//   molva_write_run search IN.bmp CLASS        the EncodeRaster and the
//                                              quality search (20 passes)
//   molva_write_run write IN.bmp OUT.jpg CLASS the whole writer (format
//                                              type 7), the file written
//   molva_write_run start                      nothing: the cost of
//                                              starting the program
//
// Both print "QUALITY PASSES" (the search's result) on stdout.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/blocks.h"
#include "image/codec/codec.h"
#include "image/conversion.h"
#include "image/dib.h"
#include "image/drivers.h"
#include "image/quality_search.h"
#include "image/write_dib.h"

namespace {

using namespace molva;

// The DIB of a BMP file (behind its 14-byte file header); 0 when it cannot
// be read.
MemBlock DibOfBmp(const char* name, uint32_t* width, uint32_t* height) {
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return 0;
  OwnedBlock block;
  long end = 0;
  bool ok = std::fseek(f, 0, SEEK_END) == 0 && (end = std::ftell(f)) > 14 + 40 &&
            std::fseek(f, 14, SEEK_SET) == 0 && block.Allocate(static_cast<uint32_t>(end - 14));
  if (ok) {
    image::LockedPixels pixels(block.get());
    image::DibHeader header;
    ok = pixels.ok() && std::fread(pixels.data(), 1, pixels.size(), f) == pixels.size() &&
         image::ReadDibHeader(pixels.view(), &header) && header.width > 0 && header.height > 0;
    *width = static_cast<uint32_t>(header.width);
    *height = static_cast<uint32_t>(header.height);
  }
  std::fclose(f);
  return ok ? block.Release() : 0;
}

constexpr uint16_t kPassLimit = 20;

int Search(const char* in, uint8_t size_class) {
  uint32_t width = 0, height = 0;
  OwnedBlock dib(DibOfBmp(in, &width, &height)), raster;
  if (!dib || image::DibToEncodeRaster(dib.get(), raster.Receive(), nullptr, nullptr) != XIF_OK) return 1;
  image::ConversionSlot slot;
  const WriteOptions options{size_class, 0, 1000, kPassLimit, 0, 0};
  image::codec::EncodeParams params = image::codec::MakeEncodeParams(1000, 0);
  if (image::FindQualityForSize(raster.get(), &params, &options, nullptr, width, height, false) != XIF_OK)
    return 1;
  std::printf("%u %u\n", params.quality, slot.state().pass);
  return 0;
}

int Write(const char* in, const char* out, uint8_t size_class) {
  uint32_t width = 0, height = 0;
  OwnedBlock dib(DibOfBmp(in, &width, &height)), file;
  if (!dib) return 2;
  ImageDesc desc{};
  desc.Dib = dib.get();
  desc.Orientation = 1;
  desc.LdDigit = 2;
  WriteOptions options{size_class, 0, 1000, kPassLimit, 0, 0};
  uint32_t size = 0;
  image::WriteReport report;
  if (image::WritePictureMem(true, XIF_FORMAT_7, &desc, &options, nullptr, file.Receive(), &size, &report) !=
      XIF_OK) {
    return 1;
  }
  image::LockedPixels bytes(file.get());
  FILE* f = std::fopen(out, "wb");
  const bool ok = f != nullptr && bytes.ok() && std::fwrite(bytes.data(), 1, size, f) == size;
  if (f != nullptr && std::fclose(f) != 0) return 2;
  std::printf("%u %u\n", report.quality, report.passes);
  return ok ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string job = argc > 1 ? argv[1] : "";
  if (job == "search" && argc == 4) return Search(argv[2], static_cast<uint8_t>(std::atoi(argv[3])));
  if (job == "write" && argc == 5) return Write(argv[2], argv[3], static_cast<uint8_t>(std::atoi(argv[4])));
  if (job == "start" && argc == 2) return 0;
  std::fprintf(stderr, "usage: molva_write_run search IN.bmp CLASS | write IN.bmp OUT.jpg CLASS | start\n");
  return 2;
}
