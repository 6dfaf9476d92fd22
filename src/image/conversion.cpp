// conversion.cpp - the process-wide state of the image conversions and the
// slot that lets one conversion at a time use it.
#include "image/conversion.h"

#include <atomic>
#include <cstring>

namespace molva::image {
namespace {

ConversionState g_state;
std::atomic<bool> g_busy{false};
thread_local uint32_t t_depth = 0;  // slots this thread holds

}  // namespace

ConversionSlot::ConversionSlot() {
  if (t_depth > 0 || !g_busy.exchange(true, std::memory_order_acquire)) {
    ++t_depth;
    held_ = true;
  }
}

ConversionSlot::~ConversionSlot() {
  if (held_ && --t_depth == 0) g_busy.store(false, std::memory_order_release);
}

ConversionState& ConversionSlot::state() const { return g_state; }

void StartEncoderFeed(ConversionState& state, const uint8_t* rows, uint32_t bytes_per_row, uint32_t count) {
  state.row_cursor = rows;
  state.rows_end = rows + static_cast<size_t>(bytes_per_row) * count;
  state.rows_handed_out = 0;
  state.bytes_per_row = bytes_per_row;
}

uint32_t EncoderRowCallback(const uint32_t* bytes_per_row, uint8_t* destination, uint32_t, uint32_t) {
  ConversionState& s = g_state;
  const size_t n = *bytes_per_row;
  if (s.row_cursor == nullptr || static_cast<size_t>(s.rows_end - s.row_cursor) < n) return 0;
  std::memcpy(destination, s.row_cursor, n);
  s.row_cursor += n;
  ++s.rows_handed_out;
  return 1;
}

}  // namespace molva::image
