// guard.h - the frame of every export: its outputs zeroed first, in one
// call, and nothing thrown inside the library crosses the boundary.
//
//   ZeroOutputs(format_type, warnings, OutputBytes(name, 13));
//   if (format_type == nullptr) return XIF_ERR_PARAM;
//   return Guard([&] { return ...; });
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "molva.h"

namespace molva {

// A caller buffer that an export fills: zeroed whole before anything else.
struct OutputBytes {
  OutputBytes(void* bytes, size_t count) : data(bytes), size(count) {}
  void* data;
  size_t size;
};

inline void ZeroOutput(OutputBytes buffer) {
  if (buffer.data != nullptr) std::memset(buffer.data, 0, buffer.size);
}
// A number, a handle or a caller record.
template <class T>
void ZeroOutput(T* output) {
  static_assert(std::is_trivially_copyable_v<T>, "an export's output is plain data");
  if (output != nullptr) std::memset(output, 0, sizeof *output);
}

// Zeroes every output of an export (null pointers are passed over): the
// first thing an export does, so that a failure, a refused argument
// included, leaves them zero.
template <class... Outputs>
void ZeroOutputs(Outputs... outputs) {
  (ZeroOutput(outputs), ...);
}

// Runs the body of an export and turns anything it throws into a result
// code: an allocation failure into XIF_ERR_MEMORY, anything else (which the
// library itself never throws) into XIF_ERR_FORMAT. The export zeroes its
// outputs before it calls this, so they stay zero after such a failure
// unless the body wrote them.
template <class Body>
ResultCode Guard(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return XIF_ERR_MEMORY;
  } catch (...) {
    return XIF_ERR_FORMAT;
  }
}

}  // namespace molva
