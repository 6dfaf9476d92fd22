// maker_exports.cpp - the export that reads the distortion values of a
// maker note handed over as a block.
#include "core/blocks.h"
#include "exports/guard.h"
#include "maker/maker_note.h"
#include "molva.h"

namespace molva {
namespace {

ResultCode DistortionInfoOf(MemBlock block, uint32_t size, uint32_t offset, DistortionInfo* info) {
  if (block == 0) return XIF_ERR_PARAM;
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  MakerNoteFlags flags;
  MakerNoteRecord record;
  result = ReadMakerNote(locked.View(size), offset, flags, record);
  locked.Unlock();
  if (result != XIF_OK) return result;
  // Absent tags read as zero: the record was cleared by the reader.
  const CameraInfoRecord& camera = record.CameraInfo;
  info->ValueA = record.DistortionValueA;
  info->ValueB = (uint32_t{camera.DistortionValueB[0]} << 16) | camera.DistortionValueB[1];
  info->Numerator = camera.DistortionRatio.Numerator;
  info->Denominator = camera.DistortionRatio.Denominator;
  return XIF_OK;
}

}  // namespace
}  // namespace molva

extern "C" {

MOLVA_API ResultCode MOLVA_CALL GetXIFDistortionInfo(MemBlock* maker_note, uint32_t* size, uint32_t* offset,
                                                     DistortionInfo* info) {
  molva::ZeroOutputs(info);
  return molva::Guard([&]() -> ResultCode {
    if (maker_note == nullptr || size == nullptr || offset == nullptr || info == nullptr)
      return XIF_ERR_PARAM;
    return molva::DistortionInfoOf(*maker_note, *size, *offset, info);
  });
}

}  // extern "C"
