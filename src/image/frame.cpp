// frame.cpp - the frame sizes and FitDibToFrame, over the DIB tools.
#include "image/frame.h"

#include "core/blocks.h"
#include "image/codec/codec.h"
#include "image/dib.h"

namespace molva::image {
namespace {

// Indexed by the frame size code, so the order of the entries is part of the interface. The zero
// width at code 3 marks a code without a frame, and FrameSizeOf tests for it.
constexpr FrameSize kFrames[kFrameCodeCount] = {
    {320, 240},   {640, 480}, {1024, 768}, {0, 0},       {1280, 960},  {896, 600},
    {1792, 1200}, {768, 576}, {160, 120},  {2048, 1536}, {3072, 2304},
};

// The DIB tools' failures: 32 (a block) gives XIF_ERR_DIBLIB, any other
// XIF_ERR_PARAM.
ResultCode DibToolsResult(uint32_t status) {
  if (status == codec::kOk) return XIF_OK;
  return status == codec::kDibNoMemory ? XIF_ERR_DIBLIB : XIF_ERR_PARAM;
}

// The DIB's header, when the DIB can be locked (else 16) and is one (else
// 21).
ResultCode ReadHeader(MemBlock dib, DibHeader* header) {
  // The lock lasts only for this call, so the callers hold no lock of their own when they hand the
  // same block to the DIB tools.
  LockedPixels locked(dib);
  if (!locked.ok()) return XIF_ERR_MEMORY;
  return ReadDibHeader(locked.view(), header) ? XIF_OK : XIF_ERR_PARAM;
}

// 0 for a 24-bit DIB of 768 x 576 (either row order), else 21 or 16.
ResultCode CheckQ7P(MemBlock dib) {
  DibHeader header;
  const ResultCode result = ReadHeader(dib, &header);
  if (result != XIF_OK) return result;
  const bool q7p =
      header.bit_count == 24 && header.width == 768 && (header.height == 576 || header.height == -576);
  return q7p ? XIF_OK : XIF_ERR_PARAM;
}

}  // namespace

bool FrameSizeOf(uint32_t code, FrameSize* size) {
  // The range test comes first, since the table must not be indexed with a code of 11 or more. On
  // false, *size is left as it was.
  if (code >= kFrameCodeCount || kFrames[code].width == 0) return false;
  *size = kFrames[code];
  return true;
}

ResultCode FitDibToFrame(MemBlock dib, uint32_t code, MemBlock* out) {
  if (out == nullptr) return XIF_ERR_PARAM;
  *out = 0;
  FrameSize frame{};
  if (!FrameSizeOf(code, &frame)) return XIF_ERR_PARAM;
  DibHeader header;
  const ResultCode read = ReadHeader(dib, &header);
  if (read != XIF_OK) return read;
  // Width and height are divisors below, so zero must not get through. A negative height is
  // allowed: it marks the other row order, and only its magnitude counts for the scale.
  if (header.bit_count != 24 || header.width <= 0 || header.height == 0 || header.height == INT32_MIN) {
    return XIF_ERR_PARAM;
  }
  const uint64_t w = static_cast<uint32_t>(header.width);
  // Widened to 64 bits before the sign is changed, and kept there so that the products below fit.
  const uint64_t h = header.height < 0 ? -int64_t{header.height} : header.height;
  // s = min(W / w, H / h), compared and applied exactly: the product in
  // floating point can fall just below a whole number and lose a pixel.
  uint64_t scaled_w = frame.width, scaled_h = frame.height;
  // W / w <= H / h, cross-multiplied to stay in whole numbers. 1792 x 1200 into 640 x 480: 768000
  // <= 860160, so the width fills the frame and the height is 1200 * 640 / 1792 = 428. 640 x 480
  // into 896 x 600: 430080 > 384000, so the height fills it and the width is 800.
  if (frame.width * h <= frame.height * w) {
    scaled_h = h * frame.width / w;
  } else {
    scaled_w = w * frame.height / h;
  }
  // A very flat or narrow picture can be cut to nothing: 10000 x 1 into 320 x 240 gives a height
  // of 320 / 10000 = 0, raised to 1 here.
  if (scaled_w == 0) scaled_w = 1;
  if (scaled_h == 0) scaled_h = 1;

  OwnedBlock scaled;
  // The scale goes in as two fractions, new size over old size for each direction, so no rounded
  // ratio is passed on.
  ResultCode result = DibToolsResult(
      codec::DibScale(0, dib, scaled.Receive(), static_cast<uint32_t>(scaled_w), static_cast<uint32_t>(w),
                      static_cast<uint32_t>(scaled_h), static_cast<uint32_t>(h), 0, 0));
  if (result != XIF_OK) return result;
  OwnedBlock framed;
  result = DibToolsResult(
      codec::DibCreate(0, framed.Receive(), frame.width, frame.height, 0, 0, 24, 0xFFFFFFFF, 0));
  if (result != XIF_OK) return result;
  // The scaled size is never larger than the frame, so these unsigned differences cannot wrap. An
  // 800 x 600 picture in 896 x 600 lands at (48, 0).
  result = DibToolsResult(codec::DibPaste(0, static_cast<uint32_t>((frame.width - scaled_w) / 2),
                                          static_cast<uint32_t>((frame.height - scaled_h) / 2),
                                          static_cast<uint32_t>(scaled_w), static_cast<uint32_t>(scaled_h), 0,
                                          0, framed.get(), scaled.get(), 0));
  if (result != XIF_OK) return result;
  *out = framed.Release();
  return XIF_OK;
}

ResultCode ChangeDibFromQ7P(MemBlock dib, MemBlock* out) {
  if (out == nullptr) return XIF_ERR_PARAM;
  *out = 0;
  const ResultCode result = CheckQ7P(dib);
  if (result != XIF_OK) return result;
  OwnedBlock scaled;
  // 768 * 5 / 6 = 640 and 576 * 5 / 6 = 480, both exact, so no frame and no centring are needed.
  const ResultCode scale = DibToolsResult(codec::DibScale(0, dib, scaled.Receive(), 5, 6, 5, 6, 0, 0));
  if (scale != XIF_OK) return scale;
  *out = scaled.Release();
  return XIF_OK;
}

ResultCode ChangeDibToQ7P(MemBlock dib, MemBlock* out) {
  if (out == nullptr) return XIF_ERR_PARAM;
  *out = 0;
  DibHeader header;
  const ResultCode result = ReadHeader(dib, &header);
  if (result != XIF_OK) return result;
  if (header.bit_count != 24) return XIF_ERR_PARAM;
  return FitDibToFrame(dib, 7, out);
}

ResultCode ChangeDibFromQ7PEx(MemBlock dib, uint32_t code, MemBlock* out) {
  if (out == nullptr) return XIF_ERR_PARAM;
  *out = 0;
  // Tested before the DIB is looked at, so a wrong code gives 21 even for a block that cannot be
  // locked.
  if (code == 3 || code == 7 || code == 8 || code >= kFrameCodeCount) return XIF_ERR_PARAM;
  const ResultCode result = CheckQ7P(dib);
  if (result != XIF_OK) return result;
  return FitDibToFrame(dib, code, out);
}

}  // namespace molva::image
