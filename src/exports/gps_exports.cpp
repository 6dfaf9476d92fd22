// gps_exports.cpp - the GPS IFD in one caller record.
#include <cstring>

#include "exports/file_reads.h"
#include "exports/guard.h"
#include "items/gps.h"
#include "molva.h"

using molva::FileReading;
using molva::Guard;

namespace molva::file_reads {

// The zeroing accepts a null gps, and the check inside the body then refuses it; file_name is left
// to GetGpsFile.
ResultCode GetXIFGpsFile(const char* file_name, GpsDesc* gps, FileReading reading) {
  ZeroOutputs(gps);
  return Guard([&]() -> ResultCode {
    if (gps == nullptr) return XIF_ERR_PARAM;
    return GetGpsFile(file_name, gps, reading);
  });
}

}  // namespace molva::file_reads

extern "C" {

MOLVA_API ResultCode MOLVA_CALL GetXIFGpsFile(const char* file_name, GpsDesc* gps) {
  return molva::file_reads::GetXIFGpsFile(file_name, gps, FileReading::kAsExport);
}

MOLVA_API ResultCode MOLVA_CALL GetXIFGpsMem(MemBlock* block, uint32_t* size, GpsDesc* gps) {
  molva::ZeroOutputs(gps);
  return Guard([&]() -> ResultCode {
    // block and size are dereferenced in the next statement, so they must be tested first. A block
    // handle of 0 is not refused here but handed to GetGpsMem.
    if (block == nullptr || size == nullptr || gps == nullptr) return XIF_ERR_PARAM;
    return molva::GetGpsMem(*block, *size, gps);
  });
}

}  // extern "C"
