// scanner.h - the JPEG segment scanner: walks the marker segments of a JPEG
// image from its SOI to its SOS segment, fills the segment-level part of the
// records, hands the Exif APP1 payload to the IFD reader, the MPF APP2 to
// the MPF reader and each KMETA APP5 to the maker's KMETA reader (readers:
// maker/readers.h gives them), and finds the EOI behind the scan data. It
// judges nothing; identification does.
#pragma once

#include <cstdint>

#include "core/byte_demand.h"
#include "core/bytes.h"
#include "core/maker_readers.h"
#include "core/records.h"
#include "molva.h"

namespace molva {

// Scans the image. The caller has cleared both records (ClearForJpegParse),
// keeping the options it set. Returns 0 or the first failure of a segment
// reader. Reads nothing outside the view.
//
// The marker loop stops, with the flags as far as they were filled, where
// fewer than five bytes are left or where a segment's length field is below
// 2 or runs past the image end; the EOI search then starts where it
// stopped. An SOI met behind an Exif APP1 (an embedded image) ends the scan
// at once with 0. With the maker-note copy request bit set in ExifTags and
// MakerNoteCopyBuffer given, the clip image that the maker note designates
// is copied into that block (MakerNoteCopySize bytes). demand, when given,
// is told of that clip image before it is read (with the request bit set,
// also when no block is given): everything else the scan reads lies in the
// segments before the scan, which the head-only loader holds.
//
// While a ScanDataNotRead lives on the calling thread, the end-of-image
// search is left out: EoiSeen is set and ScanDataLength stays 0.
ResultCode ScanJpeg(const ByteView& image, const MakerReaders& readers, ScanState& scan, ImageRecord& record,
                    ByteDemand* demand = nullptr);

// Tells ScanJpeg on this thread, while it lives (when made active), that
// the scan data of the images it scans are not to be read (the head-only
// loader left them out), and that each of them ends: the loader found an
// end-of-image marker behind the scan header in the file's tail (the first
// such marker exists when any does). What only the scan data can tell is
// then not read: EoiSeen is set without a search, ScanDataLength is 0.
// Scopes nest; the previous state comes back when one ends.
class ScanDataNotRead {
 public:
  explicit ScanDataNotRead(bool active = true);
  ~ScanDataNotRead();
  ScanDataNotRead(const ScanDataNotRead&) = delete;
  ScanDataNotRead& operator=(const ScanDataNotRead&) = delete;

 private:
  bool previous_;
};

// The content of a QuickTime movie's KEST atom: the Exif APP1 and KMETA
// APP5 segments, then a clip image of any bytes. Scanned as ScanJpeg does,
// except that the marker loop also ends, with 0 and no EOI search, behind
// the segment that reaches the clip image the Exif APP1's maker note
// locates (by its offset and length): no byte of the clip is read as a
// segment, and ScanPosition is where the clip begins when the segments end
// there.
ResultCode ScanKestContent(const ByteView& content, const MakerReaders& readers, ScanState& scan,
                           ImageRecord& record);

// Whether an APP1 payload is an XMP packet (which the scan passes over).
bool IsXmpPayload(const ByteView& payload);

// Reads the payload of an MPF APP2 segment (from behind the length field to
// the segment end): the "MPF" identifier when present, the TIFF header
// (header_bits as TiffHeaderBits) and the MP index IFD (tags: mpf_tag
// bits, flipped per tag; other tags set kOtherTag). The first two MP
// entries are copied raw, each only when its 16 bytes lie inside the
// payload (else it stays zero). 37 when no TIFF data is left, its byte
// order is neither "II" nor "MM", or the IFD offset lies at or beyond the
// segment end.
ResultCode ReadMpf(const ByteView& payload, uint32_t& header_bits, uint32_t& tags, MpfRecord& mpf);

}  // namespace molva
