// combined_header.h - the 1024-byte header of a combined image-and-sound
// file: 20 "~" bytes, the image size A (32-bit big-endian), 4 "~" bytes,
// the sound size B (32-bit big-endian), 992 "~" bytes; then the image file
// (A bytes) and the sound file (B bytes, possibly 0). This parser and this
// writer are the only code that touches the header's bytes.
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "molva.h"

namespace molva {

inline constexpr uint32_t kCombinedHeaderSize = 1024;
inline constexpr uint8_t kCombinedFiller = 0x7E;  // "~"

struct CombinedHeader {
  uint32_t ImageSize;  // A: the image part behind the header (padded by the writer)
  uint32_t SoundSize;  // B: the sound part behind the image; 0 for an image alone
};

// Checks the header at the start of the block and reads both sizes.
// XIF_ERR_FORMAT when the block is shorter than 1024 bytes or any of the
// 1016 filler bytes is not "~"; *header is then zero. The sizes are not
// compared with the block: CombinedImage and CombinedSound do that.
ResultCode ParseCombinedHeader(const ByteView& block, CombinedHeader* header);

// Writes the 1024-byte header for parts of the given (already padded)
// sizes at the start of the destination; XIF_ERR_PARAM (nothing written)
// when the destination is shorter than 1024 bytes.
ResultCode WriteCombinedHeader(MutableByteView destination, uint32_t image_size, uint32_t sound_size);

// The image part [1024, 1024 + A) of a combined file; false when it does
// not lie wholly inside the file.
bool CombinedImage(const ByteView& file, const CombinedHeader& header, ByteView* image);
// The sound part [1024 + A, 1024 + A + B); false when it does not lie
// wholly inside the file.
bool CombinedSound(const ByteView& file, const CombinedHeader& header, ByteView* sound);

}  // namespace molva
