// templates.h - the default record templates: before the library writes
// the Exif data of a file it creates or converts, a template brings the
// records into the shape of the target format type. It keeps a fixed
// selection of the values present in the input, fills the tags the format
// requires with defaults where the input lacks them, drops everything else,
// and sets exactly the presence bits of the format's tag set, so that the
// serialiser writes that set.
//
// A template builds new zero-filled TIFF parts, fills them and replaces the
// caller's parts by them; fields outside these parts (JPEG tables, the
// KMETA run of a JPEG record, the MPF index) are not touched. The thumbnail
// fields end zero: the template does not free a ThumbnailBlock (a record
// taken from a snapshot holds a stale handle), so a caller whose record owns
// a live thumbnail releases it first. The KMETA run of IFD0's free area and
// its three tag words (the maker's segments of a TIFF file) are kept, as the
// KMETA run of a JPEG record is, so that they can be written again.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "molva.h"

namespace molva {

// Format types 3, 4, 5 and 7 apply their JPEG template (0); 256 leaves the
// records as they are (0); any other type gives 21 and leaves them as they
// are. 16 when the working records cannot be allocated (records unchanged).
ResultCode ApplyJpegTemplate(uint16_t format_type, TiffScanState& scan, TiffRecord& record);

// Format type 4 applies the TIFF template (0); any other type (256 is the
// other one its callers pass) gives 21 and leaves the records as they are.
// 16 as above.
ResultCode ApplyTiffTemplate(uint16_t format_type, TiffScanState& scan, TiffRecord& record);

}  // namespace molva
