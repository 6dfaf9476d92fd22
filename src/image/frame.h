// frame.h - the fixed picture sizes of the camera line (frame size codes),
// and fitting a 24-bit packed DIB into one of them: scaled with its aspect
// ratio kept, centred on white.
#pragma once

#include <cstdint>

#include "molva.h"

namespace molva::image {

struct FrameSize {
  uint32_t width;
  uint32_t height;
};

// Frame size codes: 0 320 x 240, 1 640 x 480, 2 1024 x 768, 4 1280 x 960,
// 5 896 x 600, 6 1792 x 1200, 7 768 x 576, 8 160 x 120, 9 2048 x 1536,
// 10 3072 x 2304. Code 3 names no frame.
inline constexpr uint32_t kFrameCodeCount = 11;
// false for code 3 and codes above 10.
bool FrameSizeOf(uint32_t code, FrameSize* size);

// A new 24-bit DIB of the frame's size, white, with the picture scaled by
// the smaller of the two ratios frame / picture (so that it fits both
// ways, aspect ratio kept) and pasted in the middle: at ((W - w') / 2,
// (H - h') / 2) from the top left. The scaled size is the exact product
// cut to whole pixels, at least 1 pixel each way.
//
// *out is 0 unless the result is 0. 21: a code without a frame, a DIB that
// is not 24 bits or not a DIB; 16: the DIB cannot be locked; 19: a block of
// the DIB tools cannot be allocated or locked.
ResultCode FitDibToFrame(MemBlock dib, uint32_t code, MemBlock* out);

}  // namespace molva::image
