// maker_readers.h - the entry points of the readers of the maker's own
// structures, which the JPEG scan and the IFD reader hand bytes to: the
// KMETA APP5 segments, the free area an IFD names, and the maker note's
// clip-image tags. The maker layer provides them (kMakerReaders in
// maker/readers.h) and its callers pass them in; core knows nothing of
// their layout.
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "core/records.h"
#include "molva.h"

namespace molva {

struct MakerReaders {
  // A KMETA APP5 segment (from its marker) into the KMETA run, with the
  // KMetaSeen and KMetaOptions words that belong to it; a failure ends the
  // scan with it.
  ResultCode (*kmeta_segment)(const ByteView& segment, uint32_t& kmeta_seen, uint32_t& kmeta_options,
                              KMetaRun& run);
  // The free area of an IFD: area_length bytes at area_start of the TIFF
  // data, into the IFD's free-area items and its 9 tag words.
  ResultCode (*free_area)(const ByteView& tiff, uint32_t area_start, uint32_t area_length, ByteOrder order,
                          uint32_t* ifd_tags, FreeAreaItems& items);
  // Where the record's maker note says the clip image lies: the maker-note
  // reader's result; on XIF_OK *both tells whether the note holds both
  // clip-image tags, and then *offset (from the TIFF header) and *length
  // hold them.
  ResultCode (*clip_image)(const ExifIfdRecord& exif, uint32_t* offset, uint32_t* length, bool* both);
};

// Readers that read nothing of the maker's structures (no KMETA segment,
// no free-area item, no clip image): for a parse that only tells where the
// rest of a file lies, made where no maker readers are at hand.
extern const MakerReaders kNoMakerReaders;

}  // namespace molva
