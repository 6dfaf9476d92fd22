// container.cpp - telling the container of a file image by its first bytes.
#include "core/container.h"

namespace molva {

Container DetectContainer(const ByteView& image) {
  if (image.Equals(0, "\xFF\xD8", 2)) return Container::kJpeg;
  if (image.Equals(0, "MM\x00\x2A", 4) || image.Equals(0, "II\x2A\x00", 4)) return Container::kTiff;
  if (image.Equals(0, "RIFF", 4)) {
    // The form type sits at offset 8, behind the tag and the four-byte chunk size, which is not
    // looked at.
    if (image.Equals(8, "WAVE", 4)) return Container::kWave;
    if (image.Equals(8, "AVI ", 4)) return Container::kAvi;
    return Container::kRiffOther;
  }
  if (image.Equals(4, "ftyp", 4)) return Container::kQuickTime;
  if (image.Equals(0, "~~~~", 4)) return Container::kCombined;
  return Container::kUnknown;
}

// Tests the two letters alone, so a header with another magic number still yields a byte order. On
// false, *order is left unwritten.
bool TiffByteOrderOf(const ByteView& tiff, ByteOrder* order) {
  if (tiff.Equals(0, "II", 2)) {
    *order = ByteOrder::kLittle;
    return true;
  }
  if (tiff.Equals(0, "MM", 2)) {
    *order = ByteOrder::kBig;
    return true;
  }
  return false;
}

}  // namespace molva
