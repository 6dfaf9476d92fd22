// color_convert.cpp - the colour converter: full-range YCbCr (the JFIF
// equations) to and from the blue, green, red bytes of a 24-bit DIB.
//
// The coefficients are in 16-bit fixed point with rounding; the loops hold
// only integer arithmetic on one pixel at a time, with no table look-ups,
// so the compiler vectorises them (this file is built with -O3). Their
// three-byte pixels need byte shuffles that the x86-64 baseline (SSE2)
// lacks, so on x86-64 ELF systems each loop is also built for SSE4.1 and
// AVX2 and the best one for the processor is chosen when the library is
// loaded (GCC and clang function clones); the results are the same bytes
// on every path, being integer arithmetic. The index is a size_t so that
// the compiler sees plain strided access (a 32-bit index could wrap).
#include <cstddef>
#include <new>

#include "image/codec/codec.h"
#include "image/codec/pixel_loop.h"

namespace molva::image::codec {

struct ColorConverter {
  bool to_bgr;
};

namespace {

inline int32_t Clamp(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

bool IsKind(const ColorDesc* desc, uint16_t kind) {
  return desc != nullptr && desc->size == 20 && desc->kind == kind;
}

}  // namespace

ColorDesc YccColorDesc() { return ColorDesc{20, kColorYcc, {0, 255, 128, 255, 128, 255}, {}}; }
ColorDesc BgrColorDesc() { return ColorDesc{20, kColorBgr, {0, 255, 0, 255, 0, 255}, {}}; }

MOLVA_PIXEL_LOOP void YccToBgrRow(uint8_t* __restrict bgr, const uint8_t* __restrict ycc, uint32_t width) {
  for (size_t x = 0; x < width; ++x) {
    int32_t y = ycc[3 * x];
    int32_t cb = ycc[3 * x + 1] - 128;
    int32_t cr = ycc[3 * x + 2] - 128;
    // R = Y + 1.402 Cr, G = Y - 0.344136 Cb - 0.714136 Cr, B = Y + 1.772 Cb
    bgr[3 * x] = static_cast<uint8_t>(Clamp(y + ((116130 * cb + 32768) >> 16)));
    bgr[3 * x + 1] = static_cast<uint8_t>(Clamp(y + ((-22554 * cb - 46802 * cr + 32768) >> 16)));
    bgr[3 * x + 2] = static_cast<uint8_t>(Clamp(y + ((91881 * cr + 32768) >> 16)));
  }
}

MOLVA_PIXEL_LOOP void BgrToYccRow(uint8_t* __restrict ycc, const uint8_t* __restrict bgr, uint32_t width) {
  for (size_t x = 0; x < width; ++x) {
    int32_t b = bgr[3 * x];
    int32_t g = bgr[3 * x + 1];
    int32_t r = bgr[3 * x + 2];
    // Y = 0.299 R + 0.587 G + 0.114 B
    // Cb = -0.168736 R - 0.331264 G + 0.5 B + 128
    // Cr = 0.5 R - 0.418688 G - 0.081312 B + 128
    ycc[3 * x] = static_cast<uint8_t>((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
    ycc[3 * x + 1] =
        static_cast<uint8_t>(Clamp((-11059 * r - 21709 * g + 32768 * b + (128 << 16) + 32768) >> 16));
    ycc[3 * x + 2] =
        static_cast<uint8_t>(Clamp((32768 * r - 27439 * g - 5329 * b + (128 << 16) + 32768) >> 16));
  }
}

uint32_t ColorConvOpen(const ColorDesc* target, const ColorDesc* source, uint32_t reserved,
                       ColorConverter** converter) {
  if (converter == nullptr) return kFailed;
  *converter = nullptr;
  if (reserved != 0) return kFailed;
  bool to_bgr = (target == nullptr || IsKind(target, kColorBgr)) && IsKind(source, kColorYcc);
  bool to_ycc = IsKind(target, kColorYcc) && IsKind(source, kColorBgr);
  if (!to_bgr && !to_ycc) return kFailed;
  *converter = new (std::nothrow) ColorConverter{to_bgr};
  return *converter != nullptr ? kOk : kFailed;
}

uint32_t ColorConvRow(ColorConverter* converter, uint8_t* destination, const uint8_t* source,
                      uint32_t width) {
  if (converter == nullptr || destination == nullptr || source == nullptr) return kFailed;
  if (converter->to_bgr) {
    YccToBgrRow(destination, source, width);
  } else {
    BgrToYccRow(destination, source, width);
  }
  return kOk;
}

uint32_t ColorConvClose(ColorConverter* converter) {
  delete converter;
  return kOk;
}

}  // namespace molva::image::codec
