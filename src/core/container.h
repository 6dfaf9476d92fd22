// container.h - telling the container of a file image by its first bytes.
#pragma once

#include "core/bytes.h"

namespace molva {

enum class Container {
  kUnknown,
  kJpeg,       // FF D8
  kTiff,       // "MM" 00 2A or "II" 2A 00
  kWave,       // "RIFF" .... "WAVE"
  kAvi,        // "RIFF" .... "AVI "
  kRiffOther,  // "RIFF" with another form
  kQuickTime,  // "ftyp" at offset 4
  kCombined,   // "~~~~": the 1024-byte picture-and-sound header
};

Container DetectContainer(const ByteView& image);

// The byte order of a TIFF header ("II" little, "MM" big); false when the
// first two bytes are neither.
bool TiffByteOrderOf(const ByteView& tiff, ByteOrder* order);

}  // namespace molva
