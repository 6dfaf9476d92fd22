// frame_exports.cpp - the 768 x 576 pictures of the older format and the
// other frame sizes of the camera line.
#include "exports/guard.h"
#include "image/frame.h"
#include "molva.h"

using molva::Guard;

extern "C" {

MOLVA_API ResultCode MOLVA_CALL ChangeXIFDIBFromQ7P(MemBlock dib, MemBlock* out_dib) {
  molva::ZeroOutputs(out_dib);
  return Guard([&] { return molva::image::ChangeDibFromQ7P(dib, out_dib); });
}

MOLVA_API ResultCode MOLVA_CALL ChangeXIFDIBToQ7P(MemBlock dib, MemBlock* out_dib) {
  molva::ZeroOutputs(out_dib);
  return Guard([&] { return molva::image::ChangeDibToQ7P(dib, out_dib); });
}

MOLVA_API ResultCode MOLVA_CALL ChangeXIFDIBFromQ7PEx(MemBlock dib, uint32_t frame_size_code,
                                                      MemBlock* out_dib) {
  molva::ZeroOutputs(out_dib);
  return Guard([&] { return molva::image::ChangeDibFromQ7PEx(dib, frame_size_code, out_dib); });
}

}  // extern "C"
