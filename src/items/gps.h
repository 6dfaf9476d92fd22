// gps.h - the GPS IFD of a JPEG, TIFF or QuickTime file, handed to the
// caller whole in one GpsDesc.
#pragma once

#include <cstdint>

#include "core/loader.h"
#include "core/records.h"
#include "molva.h"

namespace molva {

// Copies the GPS fields of a record into the caller's record, field by
// field (numbers in host order, raw bytes as in the file).
void FillGpsDesc(const GpsIfdRecord& gps, GpsDesc* desc);

// Reads the GPS IFD of a JPEG or TIFF image, or of the Exif data in a
// QuickTime movie's KEST atom (a skeleton or a whole movie). 34 without a
// GPS IFD pointer; a JPEG warning (41) counts as success, every other
// parse result is returned as it is (a JPEG without Exif 42, a TIFF
// warning 44, a movie warning 46); 37 for another kind of image (a
// combined file or a RIFF file included); 21 and 16 from the block. The
// caller has zero-filled *desc, which stays zero on failure.
ResultCode GetGpsMem(MemBlock block, uint32_t size, GpsDesc* desc);
// The same on a file loaded whole (a QuickTime movie as its skeleton).
// reading: kHeadOnly loads the file's metadata only (LoadHead).
ResultCode GetGpsFile(const char* file_name, GpsDesc* desc, FileReading reading = FileReading::kAsExport);

}  // namespace molva
