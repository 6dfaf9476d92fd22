// clip_reference.cpp - the clip-image reference of rebuilt files (see
// clip_reference.h).
#include "items/clip_reference.h"

#include "write/splice.h"

namespace molva {

namespace {

// Takes the sum in 64 bits, so a total past 32 bits is seen here instead of wrapping; on refusal
// *offset keeps the 0 its callers stored first.
ResultCode Store(uint64_t sum, uint32_t* offset) {
  if (sum > UINT32_MAX) return XIF_ERR_FORMAT;
  *offset = static_cast<uint32_t>(sum);
  return XIF_OK;
}

}  // namespace

ResultCode JpegClipImageOffset(const ByteView& old_image, uint32_t replaced, uint32_t app1_size,
                               uint32_t app2_size, uint32_t app5_size, const ScanState& scan,
                               const ImageRecord& record, uint32_t* offset) {
  *offset = 0;
  // Must precede the subtraction below, which is unsigned: a size of 9 would give a huge value,
  // not -1.
  if (app1_size < kApp1TiffHeaderStart) return XIF_ERR_PARAM;
  uint32_t kept = 0;
  ResultCode result = KeptHeadSize(old_image, replaced, &kept);
  if (result != XIF_OK) return result;
  uint32_t dependent = 0;
  result = DependentImageSize(scan, record, &dependent);
  if (result != XIF_OK) return result;
  // Widening the first term makes the later additions 64-bit too. The SOI lies before the TIFF
  // header, so it is not counted. Sizes 1010, 200 and 0, with 50 kept, 5000 of scan data and no
  // dependent image, give 1000 + 200 + 0 + 50 + 5000 = 6250.
  return Store(uint64_t{app1_size} - kApp1TiffHeaderStart + app2_size + app5_size + kept +
                   record.ScanDataLength + dependent,
               offset);
}

ResultCode QuickTimeClipImageOffset(uint32_t app1_size, uint32_t app5_size, uint32_t* offset) {
  *offset = 0;
  if (app1_size < kApp1TiffHeaderStart) return XIF_ERR_PARAM;
  return Store(uint64_t{app1_size} - kApp1TiffHeaderStart + app5_size, offset);
}

ResultCode KeptQuickTimeClipImageOffset(uint32_t app1_size, uint32_t app5_size, const ImageRecord& record,
                                        uint32_t* offset) {
  *offset = 0;
  if (app1_size < kApp1TiffHeaderStart) return XIF_ERR_PARAM;
  return Store(uint64_t{app1_size} - kApp1TiffHeaderStart + app5_size + record.CopiedSegmentBytes +
                   record.ScanDataLength,
               offset);
}

}  // namespace molva
