// result.h - result codes inside the library: names and meanings from the
// one table in molva.h.
#pragma once

#include "molva.h"

namespace molva {

// The name of a result code ("XIF_ERR_FORMAT"), or nullptr for a value
// outside the table.
const char* ResultName(ResultCode code);
// Its one-line meaning, or nullptr.
const char* ResultMeaning(ResultCode code);

inline bool IsConformanceWarning(ResultCode code) {
  return code == XIF_WARN_JPEG || code == XIF_WARN_TIFF || code == XIF_WARN_AVI || code == XIF_WARN_QUICKTIME;
}

}  // namespace molva
