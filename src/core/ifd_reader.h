// ifd_reader.h - the Exif IFD reader: turns TIFF-structured data (the
// payload of an Exif APP1 segment, or a whole TIFF file) into the IFD
// records of a TiffRecord and the tag bits of a TiffScanState.
//
// The reader keeps the values it knows, caps them at the capacities of the
// record and marks presence (most tag bits flip, so a tag met twice reads
// as absent). It never rejects a value; identification judges the result.
// Every read stays inside the data: a value whose bytes do not all lie
// inside leaves its field zero (texts empty, their length fields 0), while
// its tag bit behaves as for any other value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_demand.h"
#include "core/bytes.h"
#include "core/ifd_walk.h"
#include "core/maker_readers.h"
#include "core/records.h"
#include "molva.h"

namespace molva {

// Reads TIFF data into the records, which the caller has cleared
// (ClearForJpegParse or ClearForTiffParse).
//
// data: for an Exif APP1 segment the payload behind the length field up to
// the segment end (it starts with "Exif" and two zero bytes, which are
// passed over and "Exif" kept in ExifIdentifier); for a TIFF file the whole
// file. Offsets in the data count from its TIFF header.
// offset_limit: an IFD1 offset, Exif, GPS or interoperability IFD pointer
// above it is stored as 0 and that IFD is not read (the APP1 length field,
// or the file size).
//
// Reads IFD0, IFD1 (whose own next offset is never followed), the Exif,
// GPS and interoperability IFDs, takes IFD1's thumbnail into a new block
// (record.ThumbnailBlock, freed by ReleaseRecord) and hands every free area
// that an IFD names to the maker's free-area walk (readers.free_area).
//
// demand, when given, is told every range of the data before it is read
// (the header, each IFD's count and entries, the values at offsets, the
// free areas, the thumbnail): the head-only loader reads a TIFF file's
// metadata where it lies, and never its strips.
//
// Results: 0; 37 when the data is empty behind "Exif", its byte order is
// neither "II" nor "MM", its header is cut short or the IFD0 offset lies at
// or beyond the data end; 16 when the thumbnail block cannot be made. The
// fields read before a failure stay filled.
ResultCode ReadTiffData(const ByteView& data, uint32_t offset_limit, const MakerReaders& readers,
                        TiffScanState& scan, TiffRecord& record, ByteDemand* demand = nullptr);

// The bytes before the TIFF header of APP1 data: 6 when it starts with
// "Exif" (the identifier and two zero bytes), else 0.
size_t ExifPrefixSize(const ByteView& data);

}  // namespace molva
