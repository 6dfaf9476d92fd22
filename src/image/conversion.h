// conversion.h - the process-wide state of the image conversions, in one
// place.
//
// The JPEG encoder pulls its rows through a callback that receives nothing
// but a pointer to the bytes-per-row value, so the callback finds the row
// cursor here; the 1920-byte chunk buffer and the quality search's pass
// counter live beside it, as does (in progress.h) the progress dialog's
// state. None of it is guarded: one image conversion runs at a time in a
// process.
//
// Every driver holds a ConversionSlot while it runs. A second conversion
// that starts while another thread holds the slot fails at once with its
// driver's library failure (48 decoder, 49 encoder, 50 colour converter,
// 96 MMR decoder) and touches nothing of the first. The thread that holds
// the slot may take it again (a writer that holds it across its steps
// calls the drivers inside).
#pragma once

#include <cstdint>

#include "image/codec/codec.h"

namespace molva::image {

inline constexpr uint32_t kChunkBufferSize = 1920;

struct ConversionState {
  // The encoder's feed: the next row of the locked EncodeRaster, the end of
  // its rows, the rows handed out so far and the bytes per row (width x 3),
  // whose address the encoder is given.
  const uint8_t* row_cursor = nullptr;
  const uint8_t* rows_end = nullptr;
  uint32_t rows_handed_out = 0;
  uint32_t bytes_per_row = 0;
  codec::JpegEncoder* encoder = nullptr;
  uint8_t chunk[kChunkBufferSize] = {};
  // The size-adjustment pass counter.
  uint32_t pass = 0;
};

// The right to use the state, for the life of the object.
class ConversionSlot {
 public:
  ConversionSlot();
  ~ConversionSlot();
  ConversionSlot(const ConversionSlot&) = delete;
  ConversionSlot& operator=(const ConversionSlot&) = delete;

  // false: another thread's conversion is running.
  bool ok() const { return held_; }
  ConversionState& state() const;

 private:
  bool held_ = false;
};

// Points the encoder's feed at rows of bytes_per_row bytes, rows of them.
void StartEncoderFeed(ConversionState& state, const uint8_t* rows, uint32_t bytes_per_row, uint32_t count);
// The encoder's row callback over the feed: copies the next row, advances
// the cursor, counts the row and returns 1 (0 past the last row).
uint32_t EncoderRowCallback(const uint32_t* bytes_per_row, uint8_t* destination, uint32_t unused1,
                            uint32_t unused2);

}  // namespace molva::image
