// clip_reference.h - where the clip image of a rebuilt file lies, as the
// maker note's tag 0x1004 records it: the distance from the TIFF header of
// the file's new Exif APP1 segment to the clip image's first byte. Every
// writer that rebuilds a file with a clip image (the clip-image setter,
// and the writer of the maker's segments that keeps the reference) takes
// the value from here, before it serialises the APP1 segment a second time
// with it (the size of the segment does not change: the maker note keeps
// its byte count).
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "core/records.h"
#include "molva.h"

namespace molva {

// The new APP1 segment's first 10 bytes (marker, length, "Exif" and two
// zero bytes) lie before its TIFF header.
inline constexpr uint32_t kApp1TiffHeaderStart = 10;

// A JPEG rebuilt by ReplaceJpegHead and then AppendClipImage is: SOI, the
// new segments (APP1, APP2, APP5 joined, of the sizes given; a size may be
// 0), the old head segments ReplaceJpegHead keeps of old_image for the
// `replaced` bits (new_segment), the SOS segment, the scan data through the
// first EOI (scan's ScanDataLength), the multi-picture dependent image
// (DependentImageSize of the record's MPF area as the new APP2 holds it),
// and then the clip image. So the reference is
//   (app1_size - 10) + app2_size + app5_size + KeptHeadSize(old_image)
//   + ScanDataLength + the dependent image's size.
// 21 for an APP1 size below 10; 37 when the old head cannot be walked, the
// MPF area names an entry it does not hold, or the sum exceeds 32 bits.
ResultCode JpegClipImageOffset(const ByteView& old_image, uint32_t replaced, uint32_t app1_size,
                               uint32_t app2_size, uint32_t app5_size, const ScanState& scan,
                               const ImageRecord& record, uint32_t* offset);

// A QuickTime movie rebuilt by ReplaceQuickTimeExif with a clip image holds
// in its KEST atom the new APP1 segment, the new APP5 segments and then the
// clip image: the reference is (app1_size - 10) + app5_size. 21 for an APP1
// size below 10; 37 when the sum exceeds 32 bits.
ResultCode QuickTimeClipImageOffset(uint32_t app1_size, uint32_t app5_size, uint32_t* offset);

// A QuickTime movie whose KEST atom ReplaceQuickTimeExif rebuilds without a
// clip keeps the old content behind the new APP1 and APP5 segments: the
// segments copied (the record's CopiedSegmentBytes) and the scan data
// through EOI (ScanDataLength), behind which the clip image lies. So the
// reference is (app1_size - 10) + app5_size + CopiedSegmentBytes +
// ScanDataLength. 21 for an APP1 size below 10; 37 when the sum exceeds 32
// bits.
ResultCode KeptQuickTimeClipImageOffset(uint32_t app1_size, uint32_t app5_size, const ImageRecord& record,
                                        uint32_t* offset);

}  // namespace molva
