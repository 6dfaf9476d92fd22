// avi_frame.h - the first video frame of a motion-JPEG AVI file.
#pragma once

#include "core/bytes.h"

namespace molva {

// The data of the first "00dc" chunk inside the first "LIST" "movi" among
// the top-level chunks (behind the 12-byte RIFF header), cut at the end of
// its list. False when that list holds no such chunk, or there is no
// "movi" list.
bool FirstVideoFrame(const ByteView& image, ByteView* frame);

}  // namespace molva
