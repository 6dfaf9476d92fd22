// rotation.h - the orientation of a picture: IFD0's Orientation tag (1 to
// 8, the Exif meaning) of a JPEG or TIFF file, read and set.
#pragma once

#include <cstdint>

#include "core/container.h"
#include "core/loader.h"
#include "molva.h"
#include "write/edit_plan.h"

namespace molva {

// Reads Orientation from a JPEG or TIFF image, or from the picture of a
// combined file. 34 when IFD0 has no Orientation; 37 for another kind of
// image, a JPEG without Exif or a TIFF warning (44); 21 and 16 from the
// block; other parse failures as they are. *orientation stays 0 on failure.
ResultCode GetRotationMem(MemBlock block, uint32_t size, uint16_t* orientation);
// The same on a file loaded selectively.
// reading: kHeadOnly loads the file's metadata only (LoadHead).
ResultCode GetRotationFile(const char* file_name, uint16_t* orientation,
                           FileReading reading = FileReading::kAsExport);

// The plan of PutRotationMem for a file of the container: a new head for
// JPEG and TIFF files, with Orientation added when IFD0 lacks it.
EditPlan RotationPlan(Container container);

// Sets Orientation (adding the tag when IFD0 lacks it) and rebuilds the
// image: any JPEG with Exif data, or a TIFF of format type 4. 21 for an
// orientation of 0 or above 8 or a stated size larger than the block; 37
// for another kind of image (a combined file included), a TIFF of another
// format type, a JPEG without Exif; other parse and rebuild failures as
// they are. On success *block and *size name the new image and the old
// block is freed; on failure both are unchanged.
ResultCode PutRotationMem(MemBlock* block, uint32_t* size, uint16_t orientation);
// The same on a file: written back only on success.
ResultCode PutRotationFile(const char* file_name, uint16_t orientation);

}  // namespace molva
