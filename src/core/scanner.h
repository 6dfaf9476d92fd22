// scanner.h - the JPEG segment scanner: walks the marker segments of a JPEG
// image from its SOI to its SOS segment, fills the segment-level part of the
// records, hands the Exif APP1 payload to the IFD reader, the MPF APP2 to
// the MPF reader and each KMETA APP5 to the KMETA reader, and finds the EOI
// behind the scan data. It judges nothing; identification does.
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "core/records.h"
#include "molva.h"

namespace molva {

// Scans the image. The caller has cleared both records (ClearForJpegParse),
// keeping the options it set. Returns 0 or the first failure of a segment
// reader. Reads nothing outside the view.
ResultCode ScanJpeg(const ByteView& image, ScanState& scan, ImageRecord& record);

// Scans a thumbnail's own JPEG stream into its flags and tables (37 when it
// does not start with SOI; nothing recorded then).
ResultCode ScanThumbnail(const ByteView& thumbnail, JpegScanFlags& flags, JpegTables& tables);

// Copies the thumbnail bytes into a new block (flags 66) and scans them;
// XIF_ERR_MEMORY when the block cannot be made. The scan's result is not
// used.
ResultCode CopyAndScanThumbnail(const ByteView& thumbnail, JpegScanFlags& flags, JpegTables& tables,
                                MemBlock* block, uint32_t* size);

}  // namespace molva
