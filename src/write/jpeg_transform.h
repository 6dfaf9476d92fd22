// jpeg_transform.h - two whole-file transformations of JPEG images: the head
// segments put into the order the Exif standard recommends, and a format
// type 4 image turned into a format type 3 image.
#pragma once

#include <cstdint>

#include "core/container.h"
#include "molva.h"
#include "write/edit_plan.h"

namespace molva {

// Rewrites the image (the first `size` bytes of *block; 0 means the whole
// block) as SOI, APP1, DQT, DHT, DRI (when present), SOF0, then the SOS
// segment and every byte behind it, in a new block of the same size; the
// old block is freed and *block names the new one. The image must pass the
// format-3 check (its result, the warning 41 apart, is returned otherwise).
// 37, with the block unchanged, when the head holds a second APP1, DQT,
// DHT, SOF0 or DRI segment, any other segment before SOS (APP0, APP2,
// APP5, a comment...), a segment that does not lie inside the image, no
// APP1, DQT, DHT, SOF0 or SOS segment, or nothing behind SOS. 16 when the
// new block cannot be made.
ResultCode ChangeSegmentOrder(MemBlock* block, uint32_t size);

// The plan of ChangeSegmentOrder: a JPEG file's head reordered, every byte
// kept.
EditPlan SegmentOrderPlan(Container container);

// The mode ModifyToFormat3 takes.
inline constexpr uint32_t kModifyToFormat3Mode = 48;

// Turns a format type 4 JPEG image into a format type 3 image in a new
// block (the source is not changed): the maker note marked as written for
// format 3, the thumbnail removed, the image cut behind its EOI and padded
// with 0x1A bytes to a multiple of 1024. A format type 3 image is copied
// as it is (*out_size = source_size).
//
// The result may be at most 40960 bytes for a source of at most 57344
// bytes, 81920 for a source of at most 98304 bytes, 163840 otherwise.
// Marking: in the Exif APP1 segment's maker note, "Md49" within its first
// 64 bytes (read as text) has the two bytes behind it made "21"; else the
// 8 bytes "MD4921:" and a zero byte are written from its first colon on,
// or else at its start. Only the note's own bytes are written: a mark that
// does not fit, or a note (or Exif IFD) that is missing or does not lie
// inside the segment, leaves the note as it is. Thumbnail: when IFD0 names
// a next IFD, the next-IFD offset becomes 0 and the APP1 segment is cut
// where IFD1 started (the bytes behind the segment move down); *flag is
// then 1.
//
// Results: 21 for a mode other than 48 or a format type other than 3 and
// 4; the detection result (41 and 42 as 37); for type 4 the result of the
// format-3 check (41 as 37); 37 when the result exceeds the limit, the
// image has no EOI behind its scan, no Exif APP1 segment can be walked, or
// IFD1 does not lie inside the segment behind IFD0, the Exif IFD, the GPS
// and interoperability IFDs and the maker note (cutting there would lose
// them); 16. On failure *out is 0 and nothing is left allocated.
ResultCode ModifyToFormat3(uint32_t mode, MemBlock source, uint32_t source_size, uint16_t* flag,
                           MemBlock* out, uint32_t* out_size);

// The plan of ModifyToFormat3: a JPEG file cut behind its end-of-image
// marker, its thumbnail removed.
EditPlan Format3Plan(Container container);

}  // namespace molva
