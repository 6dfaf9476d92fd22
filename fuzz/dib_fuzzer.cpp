// dib_fuzzer.cpp - libFuzzer entry point: the picture and thumbnail readers
// (ReadXIFMemToDIB, ReadThumbnailMemToDIB, ChangeThumbnailDIBFromMem) over
// three option bytes and a file image. The properties are those of
// CheckDibInput (tests/support/fuzz_checks.h); a violated one aborts with
// its description. Pictures whose header states more than 16 megapixels
// only cost time here and are passed over (the readers take them, and the
// unit tests show what they do with the largest sizes).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/bytes.h"
#include "core/combined_header.h"
#include "core/container.h"
#include "core/records.h"
#include "identify/identify.h"
#include "media/avi_frame.h"
#include "support/fuzz_checks.h"

namespace {

constexpr uint64_t kMostPixels = 16u << 20;

// The first SOF0's size in a JPEG stream, 0 without one.
uint64_t JpegPixels(const molva::ByteView& stream) {
  const size_t sof = stream.FindPair(0, 0xFF, 0xC0);
  uint16_t height = 0, width = 0;
  if (sof == molva::kNotFound || !stream.U16Big(sof + 5, &height) || !stream.U16Big(sof + 7, &width))
    return 0;
  return uint64_t{width} * height;
}

uint64_t Pixels(molva::ByteView image) {
  using namespace molva;
  if (DetectContainer(image) == Container::kCombined) {
    CombinedHeader header{};
    if (ParseCombinedHeader(image, &header) != XIF_OK || !CombinedImage(image, header, &image)) return 0;
  }
  switch (DetectContainer(image)) {
    case Container::kJpeg:
      return JpegPixels(image);
    case Container::kTiff: {
      auto parse = std::make_unique<TiffSnapshot>();
      ScopedRelease release(parse->Record);
      uint16_t type = 0, kind = 0;
      uint32_t warnings = 0;
      IdentifyTiff(image, &type, &warnings, &kind, parse->Scan, parse->Record);
      return uint64_t{parse->Record.Ifd0.ImageWidth} * parse->Record.Ifd0.ImageLength;
    }
    case Container::kAvi: {
      ByteView frame;
      return FirstVideoFrame(image, &frame) ? JpegPixels(frame) : 0;
    }
    default:
      return 0;
  }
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
