// guard.h - the frame of every export: nothing thrown inside the library
// crosses the boundary.
#pragma once

#include <new>

#include "molva.h"

namespace molva {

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
