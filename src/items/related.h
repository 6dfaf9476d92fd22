// related.h - the file that belongs with a picture or a sound: the Exif
// RelatedSoundFile tag of JPEG and TIFF files, the erel item of a WAVE
// file's "exif" list, and, for files of format types 7 and 8 (which do not
// record it), the partner file with the same base name in the same folder.
//
// A name is 13 bytes: up to 12 characters (such as KIMG0001.WAV) and a zero
// byte. The getters fill the caller's 13 bytes with 12 spaces and a zero
// byte before anything else; that is also the answer when no name is found.
#pragma once

#include <cstdint>

#include "core/container.h"
#include "core/loader.h"
#include "molva.h"
#include "write/edit_plan.h"

namespace molva {

inline constexpr uint32_t kRelatedNameSize = 13;

// Reads the recorded name: RelatedSoundFile of a JPEG or TIFF image (or the
// picture of a combined file), the erel item of a WAVE image; the 13 bytes
// as recorded. 81 when none is recorded; 37 for an AVI file or another
// kind of image, a JPEG without Exif or a TIFF warning (44); "RIFF" of
// another form: 0 with the spaces; 21, 16 and parse failures.
ResultCode GetRelatedMem(MemBlock block, uint32_t size, char* name);

// Loads the whole file and identifies it. Format types other than 7 and 8:
// the recorded name (GetRelatedMem). Types 7 and 8: the partner in the
// file's folder named by the file's base name and the extension ".WAV"
// (for a picture) or ".JPG" or ".TIF" (for a WAVE file), compared without
// regard to case; the first such entry of the listing, as it is spelt
// there. Names longer than 12 characters cannot be handed out in 13 bytes:
// they are passed over, and when they were the only partners found the
// result is 21. No partner: 81. A combined file or another kind of type 7
// or 8 file: 37. Load and identification failures (other than the warning
// 41) as they are.
// reading: kHeadOnly loads the file's metadata only (LoadHead).
ResultCode GetRelatedFile(const char* file_name, char* name, FileReading reading = FileReading::kAsExport);

// The plan of PutRelatedMem for a file of the container: a new head for
// JPEG and TIFF files (RelatedSoundFile added when missing), the erel item
// of a WAVE file rewritten in place.
EditPlan RelatedPlan(Container container);

// Records the name (13 bytes as given) in a format-4 file: RelatedSoundFile
// of a JPEG or TIFF image (the image is rebuilt), or the erel item of a
// WAVE image, rewritten in place (the item keeps its size and receives at
// most 13 bytes). 37 for files of other format types (a WAVE warning
// included) and for other kinds of image; 21, 16 and parse failures. On
// success *block and *size name the edited image.
ResultCode PutRelatedMem(MemBlock* block, uint32_t* size, const char* name);
ResultCode PutRelatedFile(const char* file_name, const char* name);

}  // namespace molva
