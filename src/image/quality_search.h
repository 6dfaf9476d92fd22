// quality_search.h - the search for the JPEG quality that makes a picture's
// file fall into the window of its size class (size_classes.h).
//
// The search encodes the picture again and again, keeping only the count of
// the bytes, and halves the quality interval 50 ... 8067 (a larger quality
// gives a larger file) until the size falls into the window, the pass limit
// is reached or the interval is empty. It runs in the conversion slot
// (conversion.h) and counts its passes in the process-wide pass counter.
#pragma once

#include <cstdint>

#include "image/codec/codec.h"
#include "molva.h"

namespace molva::image {

// Searches the quality for the EncodeRaster of a width x height picture
// (drivers.h) and writes it into both quality fields of *params.
//
// The options give the size class (SizeClass), the starting quality
// (brought into 50 ... 8067), the pass limit and the progress mode; the
// window is the class's for the picture size, with the thumbnail windows
// (4080 ... 4800 bytes at 160 x 120) only when allow_thumbnail is set.
//
// A pass encodes at the quality q and compares the size S with the window
// [L, U]: inside ends the search with q; S < L moves the lower end to q + 1,
// S > U the upper end to q; the next quality is the middle of the interval.
// The search ends with that next quality when the pass counter equals the
// pass limit (so a limit of 0 never ends it), and with q when the interval
// is empty or the next quality is q again (the interval cannot shrink any
// further: q is the lowest quality left and still too large, so another
// pass would only repeat this one).
//
// Progress: the adjustment dialogs (ADJUST_US, ADJUST_JP) or the callback,
// with the pass number before each pass and again after each piece of it.
// Results: 21 (no params or options, an empty picture, a raster smaller
// than the picture), 16 (the raster cannot be locked), 49 (the encoder failed, or another thread's conversion
// is running), 17 (cancelled; the encoder is closed and progress ends). *params is changed only on success.
ResultCode FindQualityForSize(MemBlock raster, codec::EncodeParams* params, const WriteOptions* options,
                              const ProgressRecord* progress, uint32_t width, uint32_t height,
                              bool allow_thumbnail);

}  // namespace molva::image
