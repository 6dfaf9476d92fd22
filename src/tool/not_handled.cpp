// not_handled.cpp - the tool's interface (tools/molva/library.h): why a
// well-formed file is one that a command does not handle, in words.
#include <string>

#include "core/blocks.h"
#include "core/bytes.h"
#include "core/container.h"
#include "core/exif_tags.h"
#include "core/ifd_walk.h"
#include "core/jpeg_segments.h"
#include "core/riff_chunks.h"
#include "molva/library.h"

namespace molva::tool {
namespace {

// The start-of-frame markers but the baseline one: C1 to CF without DHT
// (C4), JPG (C8) and DAC (CC).
bool IsOtherFrame(uint16_t marker) {
  return marker > jpeg_marker::kSof0 && marker <= 0xFFCF && marker != jpeg_marker::kDht && marker != 0xFFC8 &&
         marker != 0xFFCC;
}

// The progressive frames: SOF2, SOF6, SOF10, SOF14.
bool IsProgressive(uint16_t marker) {
  return marker == 0xFFC2 || marker == 0xFFC6 || marker == 0xFFCA || marker == 0xFFCE;
}

std::string JpegWhy(const ByteView& image) {
  bool exif = false;
  uint16_t frame = 0;
  const ResultCode walked = WalkJpegHead(image, [&](const JpegSegment& s) {
    if (s.marker == jpeg_marker::kApp1 && s.payload.Equals(0, "Exif\0\0", 6)) exif = true;
    if (frame == 0 && (s.marker == jpeg_marker::kSof0 || IsOtherFrame(s.marker))) frame = s.marker;
  });
  // A head that does not walk is broken, not unhandled.
  if (walked != XIF_OK || frame == 0) return "";
  if (IsProgressive(frame)) return "a progressive JPEG (" + MarkerName(frame) + "), not a baseline one";
  if (frame != jpeg_marker::kSof0) return "a JPEG coded as " + MarkerName(frame) + ", not baseline (SOF0)";
  if (!exif) return "a JPEG without Exif data";
  return "";
}

std::string TiffWhy(const ByteView& image) {
  ByteOrder order;
  if (!TiffByteOrderOf(image, &order)) return "";
  uint32_t ifd0 = 0;
  uint16_t count = 0;
  if (!image.U32(4, order, &ifd0) || !image.U16(ifd0, order, &count) || count == 0) return "";
  bool exif = false;
  WalkIfd(image, order, ifd0, [&](const IfdEntry& e) {
    if (e.tag == tag_number::kExifIfdPointer) exif = true;
  });
  return exif ? "" : "a TIFF file without an Exif IFD";
}

std::string WaveWhy(const ByteView& image) {
  bool format = false, exif = false;
  ForEachRiffChunk(image, 12, [&](const RiffChunk& chunk) -> ResultCode {
    if (chunk.Is("fmt ")) format = true;
    if (chunk.Is("LIST")) {
      uint8_t type[4];
      ByteView body;
      if (ReadListHead(chunk, type, &body) == ListHead::kOk && IdEquals(type, "exif")) exif = true;
    }
    return XIF_OK;
  });
  if (!format || exif) return "";
  return "a WAVE file without the camera's exif list (LIST exif)";
}

}  // namespace

std::string WhyNotHandled(MemBlock block, uint32_t size) {
  if (size == 0) return "an empty file";
  LockedBlock locked;
  if (LockImage(block, size, &locked) != XIF_OK) return "";
  const ByteView image = locked.View(size);
  switch (DetectContainer(image)) {
    case molva::Container::kJpeg:
      return JpegWhy(image);
    case molva::Container::kTiff:
      return TiffWhy(image);
    case molva::Container::kWave:
      return WaveWhy(image);
    case molva::Container::kUnknown:
      return "not a JPEG, TIFF, RIFF or QuickTime file";
    default:
      return "";
  }
}

}  // namespace molva::tool
