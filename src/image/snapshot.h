// snapshot.h - the RecordSnapshot: the records of a parse kept in a block,
// so that a picture read into a DIB can be written again with its
// metadata.
//
//   JPEG  the ScanState followed by the ImageRecord (43360 bytes)
//   TIFF  the TiffScanState followed by the TiffRecord (33332 bytes)
//
// The records are copied as they lie in memory (host byte order, the one
// layout of every build). Blocks that belonged to the parse do not travel:
// the thumbnail copy and the maker-note copy buffer are 0 in a snapshot.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "molva.h"

namespace molva::image {

inline constexpr uint32_t kJpegSnapshotSize = sizeof(JpegSnapshot);
inline constexpr uint32_t kTiffSnapshotSize = sizeof(TiffSnapshot);
static_assert(kJpegSnapshotSize == 43360, "JPEG snapshot size");
static_assert(kTiffSnapshotSize == 33332, "TIFF snapshot size");

// A new block holding the snapshot of the records; 16 when it cannot be
// made (nothing is left allocated then).
ResultCode MakeSnapshot(const ScanState& scan, const ImageRecord& record, MemBlock* snapshot);
ResultCode MakeSnapshot(const TiffScanState& scan, const TiffRecord& record, MemBlock* snapshot);

// The records of a snapshot block: 21 when the block is shorter than the
// snapshot, 16 when it cannot be locked; the records are untouched then.
ResultCode LoadSnapshot(MemBlock snapshot, ScanState* scan, ImageRecord* record);
ResultCode LoadSnapshot(MemBlock snapshot, TiffScanState* scan, TiffRecord* record);

}  // namespace molva::image
