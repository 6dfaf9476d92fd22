// clip_image.h - the clip image: a run of bytes (in practice a second,
// small picture) that travels with a JPEG file behind its main image (and
// behind the multi-picture dependent image) or with a QuickTime movie in
// its KEST atom behind the Exif data, found through the maker note's tags
// 0x1004 (its offset from the TIFF header) and 0x1005 (its length).
#pragma once

#include <cstdint>

#include "core/blocks.h"
#include "core/bytes.h"
#include "core/container.h"
#include "core/loader.h"
#include "molva.h"
#include "write/edit_plan.h"

namespace molva {

// Copies the clip image out of a JPEG image or a QuickTime movie (skeleton
// or whole) into a new block as large as the image, which the caller owns
// (the clip in its first *length bytes).
// JPEG: the parse must give 0 (a warning, 41, is returned as a failure);
// a file without a clip image gives 0 and length 0, and so does a JPEG
// without Exif data (42), which has no maker note. QuickTime: any parse
// result but 0 is returned; no clip image gives 34. Another kind of image:
// 37. 21, 16 from the blocks. On failure no block is handed out.
ResultCode GetClipImageMem(MemBlock block, uint32_t size, MemBlock* out, uint32_t* length);
// The same on a file loaded whole (a QuickTime movie as its skeleton).
// reading: kHeadOnly loads the file's metadata and the clip image only
// (LoadHead with the clip).
ResultCode GetClipImageFile(const char* file_name, MemBlock* out, uint32_t* length,
                            FileReading reading = FileReading::kAsExport);

// The clip image of a QuickTime movie's KEST atom (the movie whole or its
// skeleton), located by the maker note's offset and length, whatever its
// bytes, for the writers that rebuild the atom and keep the clip: a copy,
// locked while the object lives.
class MovieClipCopy {
 public:
  // Copies the clip into a new block as large as the skeleton. No clip
  // image (the maker note is not the cameras' or has no clip tags, the clip
  // lies outside the content): 0 with bytes() empty. Parse results 41 and
  // 46 count as success; other parse failures, 16.
  ResultCode Copy(const ByteView& image);
  const ByteView& bytes() const { return bytes_; }

 private:
  OwnedBlock block_;
  LockedBlock lock_;
  ByteView bytes_;
};

// The plan of PutClipImageMem for a file of the container: JPEG files get
// a new head (the MPF and KMETA segments written again, the clip tags in
// the maker note) and the clip behind the main image; QuickTime movies a
// new KEST payload with the clip.
EditPlan ClipPlan(Container container);

// Stores a clip image, replacing the one the file had.
// JPEG (parse results 41 and 42 count as success; a JPEG without Exif data
// gets a new APP1 from the empty record): the APP1 segment is rebuilt with
// the clip tags in the maker note, a multi-picture APP2 segment and the
// maker's APP5 segments are rebuilt with it, the head replaced, and the
// clip put behind the main image and its dependent image.
// QuickTime (a whole movie; parse results 41 and 46 count as success): the
// KEST atom is rewritten with the new APP1 and APP5 segments and the clip.
// When the maker note cannot hold the clip tags (another maker's note, or
// no room in its byte count) the clip is stored all the same but cannot be
// found again. 21 for an empty clip or a stated size larger than the
// block; 37 for another kind of image or a QuickTime skeleton image (which
// cannot be rewritten); 16; parse and rebuild failures. On success *block
// and *size name the new image.
ResultCode PutClipImageMem(MemBlock* block, uint32_t* size, const ByteView& clip);
// The same on a file loaded whole (a QuickTime movie with its media data),
// written back only on success.
ResultCode PutClipImageFile(const char* file_name, const ByteView& clip);

}  // namespace molva
