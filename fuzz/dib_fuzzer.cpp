// dib_fuzzer.cpp - libFuzzer entry point: the picture and thumbnail readers
// (ReadXIFMemToDIB, ReadThumbnailMemToDIB, ChangeThumbnailDIBFromMem) over
// three option bytes and a file image. The properties are those of
// CheckDibInput (tests/support/fuzz_checks.h); a violated one aborts with
// its description. Pictures whose headers state more than 4 megapixels
// only cost time here (each input is read twice, by two readers) and are
// passed over (the readers take them, and the unit tests show what they do
// with the largest sizes).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/bytes.h"
#include "core/combined_header.h"
#include "core/container.h"
#include "core/records.h"
#include "identify/identify.h"
#include "support/fuzz_checks.h"

namespace {

constexpr uint64_t kMostPixels = 4u << 20;

// The largest size an SOF0 in the bytes states (a thumbnail's frame comes
// before the picture's), 0 without one.
uint64_t JpegPixels(const molva::ByteView& stream) {
  uint64_t most = 0;
  for (size_t sof = stream.FindPair(0, 0xFF, 0xC0); sof != molva::kNotFound;
       sof = stream.FindPair(sof + 2, 0xFF, 0xC0)) {
    uint16_t height = 0, width = 0;
    if (!stream.U16Big(sof + 5, &height) || !stream.U16Big(sof + 7, &width)) break;
    const uint64_t pixels = uint64_t{width} * height;
    if (pixels > most) most = pixels;
  }
  return most;
}

// The largest picture the image's headers state: any JPEG frame in its
// bytes (a thumbnail, an AVI frame), and a TIFF file's IFD0.
uint64_t Pixels(molva::ByteView image) {
  using namespace molva;
  if (DetectContainer(image) == Container::kCombined) {
    CombinedHeader header{};
    if (ParseCombinedHeader(image, &header) != XIF_OK || !CombinedImage(image, header, &image)) return 0;
  }
  uint64_t most = JpegPixels(image);
  if (DetectContainer(image) == Container::kTiff) {
    auto parse = std::make_unique<TiffSnapshot>();
    ScopedRelease release(parse->Record);
    uint16_t type = 0, kind = 0;
    uint32_t warnings = 0;
    IdentifyTiff(image, &type, &warnings, &kind, parse->Scan, parse->Record);
    const uint64_t tiff = uint64_t{parse->Record.Ifd0.ImageWidth} * parse->Record.Ifd0.ImageLength;
    if (tiff > most) most = tiff;
  }
  return most;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || Pixels(molva::ByteView(data + 3, size - 3)) > kMostPixels) return 0;
  const std::string fault = molva::test::CheckDibInput(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "property violated: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
