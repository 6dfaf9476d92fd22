// exif_writer.h - serialises the TIFF part of a record into a new block: a
// big-endian Exif APP1 segment (JPEG files) or the head of a TIFF file;
// builds the multi-picture APP2 segment; joins segment blocks into one run.
//
// Everything written is big-endian ("MM"), whatever the byte order of the
// file that was read. Each block is laid out completely before it is
// allocated (one allocation of the exact size, one writing pass): IFD0, the
// Exif, GPS and interoperability IFDs, IFD1 and the thumbnail, zero bytes
// up to a multiple of 4, then the free area. Entries go in ascending tag
// order; a value of at most 4 bytes is held in its entry, any other value
// (and every RATIONAL) follows the IFD's entries at an even offset.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "core/tag_fields.h"
#include "molva.h"

namespace molva {

// Modes of BuildExifBlock; only the low 16 bits of a mode count.
inline constexpr uint32_t kExifApp1Mode = 1;       // APP1 segment: FF E1, length, "Exif\0\0", TIFF data
inline constexpr uint32_t kExifTiffHeadMode = 2;   // TIFF head: the TIFF data alone
inline constexpr uint32_t kExifTiffHeadMode7 = 7;  // accepted; builds the same as 2

// Modes of BuildMpfSegment.
inline constexpr uint32_t kMpfApp2Mode = 1;  // APP2 segment: FF E2, length, "MPF\0", MP header, IFD
inline constexpr uint32_t kMpfBareMode = 9;  // the same without its first 8 bytes

// An APP1 segment's length field is 16 bits, so an APP1 block holds at most
// 65535 + 2 bytes.
inline constexpr uint32_t kMaxApp1Block = 65537;

// Where BuildExifBlock put things; offsets count from the TIFF header.
inline constexpr uint32_t kMaxLayoutEntries = 40;
struct ExifLayoutEntry {
  uint16_t Tag;
  uint16_t Type;
  uint32_t Count;
  uint32_t ValueOffset;  // of the value out of line; 0 when it is held in the entry
};
struct ExifLayoutIfd {
  bool Written;
  uint32_t Offset;
  uint32_t Size;  // entries, next-IFD offset and out-of-line values
  uint32_t EntryCount;
  ExifLayoutEntry Entries[kMaxLayoutEntries];
};
enum ExifLayoutIfdIndex { kLayoutIfd0, kLayoutExif, kLayoutGps, kLayoutInterop, kLayoutIfd1, kLayoutIfds };
struct ExifLayout {
  uint32_t BlockSize;
  uint32_t TiffHeaderStart;  // 10 in an APP1 segment, 0 in a TIFF head
  ExifLayoutIfd Ifds[kLayoutIfds];
  uint32_t ThumbnailOffset;
  uint32_t ThumbnailSize;
  uint32_t FreeAreaOffset;
  uint32_t FreeAreaSize;
};

// Serialises record (with the presence bits of scan) into a new block,
// unlocked, that the caller owns; *size receives its length, a multiple of 4.
// A tag is written exactly when its presence bit is set; the Exif and GPS
// IFDs when IFD0 marks their pointers, the interoperability IFD when the
// Exif IFD is written and marks its pointer, IFD1 exactly when a thumbnail
// block is given (thumbnail_size bytes of it are copied behind IFD1; the
// block is only read).
//
// Changes the record: the TIFF header is normalised to "Exif", "MM", 42, 8
// (with its TiffHeaderBits), the computed values (IFD pointers, next-IFD
// offsets, FreeOffsets, IFD0 and IFD1 StripOffsets, IFD1 JPEGInterchange-
// Format and its length) are stored back, the last bytes of GPSSatellites
// and GPSMapDatum are zeroed, and the maker note is rebuilt for its new
// place (BuildMakerNote), or where it cannot be, moved as it stands with
// its offsets (MoveMakerNote); neither stops the serialisation.
//
// Strips: IFD0 strip i is placed at the block size plus the byte counts of
// the strips before it, IFD1 strip i at the thumbnail's offset plus the byte
// counts before it: where a strip gatherer lays the strips one after
// another (equal to i x StripByteCounts[0] when all strips are as long as
// the first but a shorter last one). Only the 384 strips, 256 ISO values,
// 1280 maker-note bytes and text lengths the record can hold are written.
//
// Results: 21 for a mode other than 1, 2, 7 or a thumbnail size larger than
// its block; 37 (XIF_ERR_FORMAT) when the record does not fit the block's
// format: an APP1 block above 65537 bytes (its 16-bit length field could
// not state it; a large thumbnail), or offsets beyond 32 bits; 16 when a
// block cannot be allocated or locked. On failure no block is left
// allocated and *block, *size are 0. layout, when given, receives the
// layout (also when the size check fails).
ResultCode BuildExifBlock(MemBlock* block, uint32_t* size, uint32_t mode, TiffScanState& scan,
                          TiffRecord& record, MemBlock thumbnail, uint32_t thumbnail_size,
                          ExifLayout* layout = nullptr);

// The most bytes of a text or byte field that BuildExifBlock writes: the
// reader's room, less the last byte of the texts it writes with a zero
// there (GPSSatellites, GPSMapDatum; GPSDateStamp keeps ten characters);
// the whole field for the others.
uint32_t WrittenTextBytes(const FieldInfo& field);

// Builds the multi-picture segment from the MPF area: the MP header and the
// MP Index IFD with the entries marked in mpf_tags (MPFVersion, NumberOfImages
// held in their entries, MPEntry out of line at 8 + 2 + 12n + 4 from the MP
// header), padded to a multiple of 4. The individual images' sizes and
// offsets are not recomputed and no MP Attribute IFD is written.
//
// The area holds two 16-byte MP entries: an MPEntry count above 32 is
// written as 32 (with NumberOfImages at most 2, so that the index stays
// self-consistent); MPFVersion and NumberOfImages counts are written as at
// most the one value the area holds. MP entries that were read little-endian
// are converted to big-endian in the area before the big-endian header is
// written over them, so the area and the segment stay consistent.
//
// Changes the area: identifier "MPF", byte order "MM", magic 42, first IFD
// offset 8 (and the three bits of mpf_header_bits, whose little-endian bit
// is cleared), next-IFD offset 0, and the MP entries' byte order.
// Results: 21 for a mode other than 1 and 9; 16 on allocation or lock
// failure (nothing left allocated).
ResultCode BuildMpfSegment(MemBlock* block, uint32_t* size, uint32_t mode, uint32_t& mpf_header_bits,
                           uint32_t mpf_tags, MpfRecord& mpf);

// A new block holding app1_size bytes of app1, then app2_size bytes of app2,
// then app5_size bytes of app5; a part of size 0 is left out (its block may
// be 0); with all three sizes 0 there is no block and the result is 0. The
// input blocks are left to the caller. 21 when a size exceeds its block; 16
// when a block cannot be allocated or locked.
ResultCode JoinSegmentBlocks(MemBlock* block, uint32_t* size, MemBlock app1, uint32_t app1_size,
                             MemBlock app2, uint32_t app2_size, MemBlock app5, uint32_t app5_size);

}  // namespace molva
