// raster_stream.h - an EncodeRaster encoded into a JPEG stream that is
// handed out piece by piece through the conversion state's chunk buffer,
// for the callers that keep the stream in memory or only count its bytes.
#pragma once

#include <cstdint>
#include <functional>

#include "image/conversion.h"
#include "molva.h"

namespace molva::image {

// The rows of the width x height EncodeRaster (drivers.h) at the quality,
// baseline 4:2:2 without a JFIF segment (the encoder's mode 0). Each piece
// of the stream (at most kChunkBufferSize bytes, the last one ending with
// EOI) goes to piece(bytes, count), which returns 0 to go on or the result
// to stop with. The caller holds the conversion slot whose state is given.
// Results: 21 (a raster smaller than the picture), 16 (the raster cannot be
// locked), 49 (the encoder failed), or piece's. The encoder is closed and
// the raster unlocked on every path.
using StreamPiece = std::function<ResultCode(const uint8_t* bytes, uint32_t count)>;
ResultCode EncodeRasterPieces(ConversionState& state, MemBlock raster, uint16_t quality, uint32_t width,
                              uint32_t height, const StreamPiece& piece);

// The whole stream in a new block of its exact size, and that size. No
// progress (nothing touches a file). Results as above, and 16 when the
// block cannot be made.
ResultCode EncodeRasterToBlock(ConversionState& state, MemBlock raster, uint16_t quality, uint32_t width,
                               uint32_t height, MemBlock* jpeg, uint32_t* jpeg_size);

}  // namespace molva::image
