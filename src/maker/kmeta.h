// kmeta.h - the maker's KMETA and KINFO segments: reading them while a
// file is scanned (in JPEG files as APP5 segments, in a TIFF free area
// among the free-area items), and building them again for writing.
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "core/records.h"
#include "molva.h"

namespace molva {

// Handles one APP5 segment whose identifier is "KMETA" and a zero byte.
// segment: the whole segment, from its FF E5 marker to its end. Does the
// bookkeeping around the segment reader: copies the identifier, reads the
// segment into run.Area (first segment: header and directory; later
// segments: checked, counted, gathered or carried over as kmeta_options
// and the requests in the area ask), counts the segment, and sets
// kmeta_seen. A non-zero result ends the caller's scan with it.
ResultCode ReadKMetaApp5(const ByteView& segment, uint32_t& kmeta_seen, uint32_t& kmeta_options,
                         KMetaRun& run);

// Walks the free area of an IFD: the area_length bytes at area_start of the
// TIFF data (offsets in the data count from its header; the walk stays
// inside the data). ifd_tags: the IFD's 9 tag words (word 4 holds the
// free-area item bits, words 6 to 8 the free area's KMetaSeen,
// KMetaOptions and KInfoFlags).
ResultCode WalkFreeArea(const ByteView& tiff, uint32_t area_start, uint32_t area_length,
                        ByteOrder order, uint32_t* ifd_tags, FreeAreaItems& items);

}  // namespace molva
