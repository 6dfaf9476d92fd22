// gps_exports.cpp - the GPS IFD in one caller record.
#include <cstring>

#include "exports/guard.h"
#include "items/gps.h"
#include "molva.h"

using molva::Guard;

extern "C" {

MOLVA_API ResultCode MOLVA_CALL GetXIFGpsFile(const char* file_name, GpsDesc* gps) {
  molva::ZeroOutputs(gps);
  return Guard([&]() -> ResultCode {
    if (gps == nullptr) return XIF_ERR_PARAM;
    return molva::GetGpsFile(file_name, gps);
  });
}

MOLVA_API ResultCode MOLVA_CALL GetXIFGpsMem(MemBlock* block, uint32_t* size, GpsDesc* gps) {
  molva::ZeroOutputs(gps);
  return Guard([&]() -> ResultCode {
    if (block == nullptr || size == nullptr || gps == nullptr) return XIF_ERR_PARAM;
    return molva::GetGpsMem(*block, *size, gps);
  });
}

}  // extern "C"
