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

// The 768 x 576 pictures of the maker's older format and the other frames.
// *out is 0 unless the result is 0; results as for FitDibToFrame.
//
// A 768 x 576 24-bit DIB scaled by 5/6 both ways to 640 x 480; any other
// DIB gives 21.
ResultCode ChangeDibFromQ7P(MemBlock dib, MemBlock* out);
// A 24-bit DIB fitted into 768 x 576 (code 7); another bit count gives 21.
ResultCode ChangeDibToQ7P(MemBlock dib, MemBlock* out);
// A 768 x 576 24-bit DIB fitted into the frame of code 0, 1, 2, 4, 5, 6, 9
// or 10; any other code (7 and 8 among them) or DIB gives 21.
ResultCode ChangeDibFromQ7PEx(MemBlock dib, uint32_t code, MemBlock* out);

}  // namespace molva::image
