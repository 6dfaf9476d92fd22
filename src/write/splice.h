// splice.h - building the new image of an edit from the old one and the
// freshly serialised blocks: the JPEG head replaced and a clip image
// appended, the TIFF strips gathered behind a new head, the maker's KEST
// atom of a QuickTime movie rewritten.
//
// Every operation sets its outputs to none and 0 first, leaves its input
// blocks to the caller, allocates its output once (sized from its inputs,
// rounded up to a multiple of 1024), copies in one pass, pads the image with
// 0x1A bytes to a multiple of 1024 and shrinks the block to that size. On
// failure nothing is left allocated.
#pragma once

#include <cstdint>
#include <vector>

#include "core/bytes.h"
#include "core/jpeg_segments.h"
#include "core/records.h"
#include "molva.h"

namespace molva {

// What the caller's new segment block holds besides the Exif APP1, so that
// ReplaceJpegHead drops the old segments it replaces (bits of `replaced`).
namespace new_segment {
inline constexpr uint32_t kMpf = 0x1;    // a new MPF APP2: the old "MPF" APP2 goes
inline constexpr uint32_t kKMeta = 0x2;  // new KMETA APP5 segments: every old "KMETA" APP5 goes
}  // namespace new_segment

// Rebuilds a JPEG image with a new head: SOI; the new segments (the block
// as given: an APP1, or APP1, APP2 and APP5 joined); the old APPn and COM
// segments that the new block does not replace, unchanged and in their old
// order (XMP, ICC profiles, other APP2 and APP5 segments, Photoshop data,
// comments...); the old SOF0, DHT, DQT and DRI segments in their old order;
// then the old SOS segment and every byte behind it (scan data, EOI, and
// whatever follows: multi-picture images, a clip image, old padding). The
// old Exif APP1 (payload "Exif" or a bare TIFF header) is always dropped,
// the old "MPF" APP2 and "KMETA" APP5 segments only as `replaced` says, and
// so is every other marker before SOS (stepped over by its length field).
// Results: 37 when the image does not start with SOI, holds a second SOI
// before SOS, a segment length below 2 or beyond the image, or no SOS; 21
// when a size exceeds its block; 16.
ResultCode ReplaceJpegHead(MemBlock image, uint32_t image_size, MemBlock segments, uint32_t segments_size,
                           uint32_t replaced, MemBlock* out, uint32_t* out_size);

// What ReplaceJpegHead does with an old head segment.
enum class HeadAction : uint8_t {
  kKept,      // SOF0, DHT, DQT, DRI: kept, in their old order, behind the carried segments
  kCarried,   // an APPn or COM segment the new block does not replace: kept right behind the new block
  kReplaced,  // the old Exif APP1, and the MPF APP2 or KMETA APP5 segments the new block replaces
  kDropped,   // any other marker before SOS
  kScan,      // the SOS segment: it and every byte behind it are kept
};
struct HeadSegment {
  uint16_t marker;
  uint32_t offset;
  uint32_t size;  // marker and length field included
  HeadAction action;
};

// The head segments of a JPEG image, SOS last, each with what
// ReplaceJpegHead does with it. 37 as ReplaceJpegHead (the list then holds
// the segments before the fault).
ResultCode ListHeadSegments(const ByteView& image, uint32_t replaced, std::vector<HeadSegment>* segments);

// The bytes ReplaceJpegHead writes between the new segments and the scan
// data: the old segments it keeps and the SOS segment (in camera files
// without other segments, CopiedSegmentBytes). The clip-image offset of the
// accessors is computed from it. 37 as ReplaceJpegHead.
ResultCode KeptHeadSize(const ByteView& image, uint32_t replaced, uint32_t* size);

// Puts a clip image behind a (rebuilt) JPEG image: the image from SOI
// through the scan data and the first FF D9 behind SOS, then the
// multi-picture dependent image when the record has one, then the clip
// bytes; whatever followed EOI otherwise (an older clip image, padding) is
// dropped. The dependent image is the one the first MP entry names by its
// dependent-image-1 entry number (1 or 2; 0 means none), read in the MPF
// byte order of scan.MpfHeaderBits, with the individual image size of that
// entry; considered only when scan.MpfTags marks MPEntry.
// Results: 37 when there is no SOS or no EOI behind it, when the entry
// number names an entry the record does not hold (above 2, or beyond the
// recorded MPEntry count; the dependent image could not be kept), or when
// the dependent image reaches beyond the image; 21; 16.
ResultCode AppendClipImage(MemBlock image, uint32_t image_size, const ByteView& clip, const ScanState& scan,
                           const ImageRecord& record, MemBlock* out, uint32_t* out_size);

// The size of the multi-picture dependent image that AppendClipImage keeps
// behind the main image's EOI: the individual image size of the entry the
// first MP entry names by its dependent-image-1 entry number, read in the
// MPF byte order of scan.MpfHeaderBits. 0 when scan.MpfTags does not mark
// MPEntry or the number is 0. 37 when the number names an entry the record
// does not hold (above 2, or beyond the recorded MPEntry count).
ResultCode DependentImageSize(const ScanState& scan, const ImageRecord& record, uint32_t* size);

// Copies IFD0's strips out of a TIFF image into a new zero-filled block,
// one after another: strip i lands behind the strips before it, where
// BuildExifBlock points IFD0's StripOffsets. The block is
// max(StripCount x StripByteCounts[0], sum of the byte counts) bytes, so the
// usual layout (all strips as long as the first but a shorter last one)
// keeps zeros behind the last strip. No strips: no block, size 0, result 0.
// Results: 37 when StripCount is above 384 or a strip does not lie inside
// the image; 16.
ResultCode GatherTiffStrips(const ByteView& image, const TiffRecord& record, MemBlock* out,
                            uint32_t* out_size);

// The new TIFF image: the head (BuildExifBlock, TIFF head mode, with the
// KMETA bytes joined into its free area if any), then the gathered strips,
// then padding. Results: 21; 16.
ResultCode ReplaceTiffHead(MemBlock strips, uint32_t strips_size, MemBlock head, uint32_t head_size,
                           MemBlock* out, uint32_t* out_size);

// Rebuilds a complete QuickTime image with a new payload for the maker's
// KEST atom: the first KEST atom met after a "udta" atom was entered, as the
// movie walk finds it. The walk copies atoms in file order and enters
// "moov" at the top level and "trak", "edts", "mdia", "minf", "dinf",
// "stbl" and "udta" inside it; every other atom is copied whole. The new
// KEST payload is the payload block followed by the clip bytes when a clip
// is given, else by the old payload's bytes behind its first scan_position
// bytes (the old APP1 and APP5 segments; the KEST scan's ScanPosition). The
// KEST size and the sizes of the atoms that enclose it change by the
// difference. Atoms behind KEST are kept: the rest of the enclosing atoms
// as it stands, then the top-level atoms that follow (trailing bytes that
// form no atom, such as old padding, are dropped).
// Results: 37 when an atom before KEST has a size below 8 or beyond its
// container, when there is no such KEST atom (the edit would be lost), when
// scan_position exceeds the old payload, when the sizes would overflow, or
// when a top-level "mdat" atom follows and KEST changes size (the tracks'
// chunk offsets into it would no longer hold); 21; 16.
ResultCode ReplaceQuickTimeExif(MemBlock image, uint32_t image_size, MemBlock payload, uint32_t payload_size,
                                const ByteView& clip, uint32_t scan_position, MemBlock* out,
                                uint32_t* out_size);

}  // namespace molva
