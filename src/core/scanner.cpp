// scanner.cpp - the JPEG segment scanner (see scanner.h).
#include "core/scanner.h"

#include <cstring>

#include "core/blocks.h"
#include "core/container.h"
#include "core/ifd_reader.h"
#include "core/jpeg_segments.h"
#include "core/jpeg_tables.h"
#include "core/tag_bits.h"

namespace molva {
namespace {

using namespace jpeg_marker;

constexpr size_t kMpEntryBytes = 16;

// The XMP packet identifier up to and including its path element "xap/":
// an APP1 whose payload starts so is XMP and is passed over.
constexpr char kXmpIdentifier[] = "http://ns.adobe.com/xap/";
constexpr size_t kXmpIdentifierBytes = 24;
static_assert(sizeof kXmpIdentifier == kXmpIdentifierBytes + 1);

constexpr char kKMetaIdentifier[6] = {'K', 'M', 'E', 'T', 'A', '\0'};

using Segment = JpegSegment;
using Step = JpegSegmentWalk::Step;

// The clip image that the maker note designates, copied into the caller's
// MakerNoteCopyBuffer. from_tiff: the image from the TIFF header of the
// APP1 on (the clip image lies behind the end of the main image). A clip
// image outside the image, or larger than the caller's block, is not
// copied (MakerNoteCopySize stays as it was). The demand (if any) is told
// of the clip image first; without a block nothing is copied.
ResultCode CopyClipImage(const MakerReaders& readers, const ByteView& from_tiff, TiffRecord& tiff,
                         ByteDemand* demand) {
  const ExifIfdRecord& exif = tiff.ExifIfd;
  if (exif.MakerNoteLength == 0) return XIF_OK;  // the IFD reader found no maker note
  uint32_t offset = 0, length = 0;
  bool both = false;
  ResultCode r = readers.clip_image(exif, &offset, &length, &both);
  if (r != XIF_OK) return r;
  if (!both) return XIF_OK;
  ByteView clip;
  if (!from_tiff.Sub(offset, length, &clip)) return XIF_OK;
  if (demand != nullptr) demand->Need(clip);
  if (tiff.MakerNoteCopyBuffer == 0) return XIF_OK;
  LockedBlock buffer(tiff.MakerNoteCopyBuffer);
  if (!buffer.ok()) return XIF_ERR_MEMORY;
  if (!buffer.Bytes().PutView(0, clip)) return XIF_OK;
  tiff.MakerNoteCopySize = static_cast<uint32_t>(clip.size());
  return XIF_OK;
}

}  // namespace

bool IsXmpPayload(const ByteView& payload) { return payload.Equals(0, kXmpIdentifier, kXmpIdentifierBytes); }

namespace {

// An APP1 segment: XMP is passed over; anything else is read as (Exif)
// TIFF data, with the length field as the limit of IFD offsets. *clip_at,
// when given, receives the position in the image of the clip image that
// the maker note of the first such segment locates behind the segment
// (left as it is for none).
ResultCode ReadApp1(const Segment& s, const ByteView& image, const MakerReaders& readers, ScanState& scan,
                    ImageRecord& record, size_t* clip_at, ByteDemand* demand) {
  if (IsXmpPayload(s.payload)) return XIF_OK;
  const bool first = scan.Jpeg.ExifApp1Parity == 0 && record.Tiff.App1SegmentSize == 0;
  ResultCode r = ReadTiffData(s.payload, s.length, readers, scan.Tiff, record.Tiff);
  if (r != XIF_OK) return r;
  const size_t tiff_start = s.offset + 4 + ExifPrefixSize(s.payload);
  if (HasBit(scan.Tiff.ExifTags, exif_tag::kMakerNoteCopyRequest) &&
      (record.Tiff.MakerNoteCopyBuffer != 0 || demand != nullptr)) {
    r = CopyClipImage(readers, image.FromOrEmpty(tiff_start), record.Tiff, demand);
    if (r != XIF_OK) return r;
  }
  uint32_t clip_offset = 0, clip_length = 0;
  bool both = false;
  if (clip_at != nullptr && first &&
      readers.clip_image(record.Tiff.ExifIfd, &clip_offset, &clip_length, &both) == XIF_OK && both &&
      clip_length != 0 && tiff_start + clip_offset >= s.end()) {
    *clip_at = tiff_start + clip_offset;
  }
  scan.Jpeg.ExifApp1Parity ^= 1;
  record.Tiff.App1SegmentSize = s.size();
  return XIF_OK;
}

// Whether an APP2 payload holds multi-picture data: it starts with the
// "MPF" identifier or directly with a TIFF header. Other APP2 segments (a
// colour profile, for one) are not the MPF reader's.
bool IsMpfPayload(const ByteView& payload) {
  ByteOrder order;
  return payload.Equals(0, "MPF", 3) || TiffByteOrderOf(payload, &order);
}

}  // namespace

ResultCode ReadMpf(const ByteView& payload, uint32_t& header_bits, uint32_t& tags, MpfRecord& mpf) {
  size_t start = 0;
  if (payload.Equals(0, "MPF", 3)) {
    payload.CopyUpTo(0, sizeof mpf.Identifier, mpf.Identifier);
    start = sizeof mpf.Identifier;
  }
  ByteView tiff = payload.FromOrEmpty(start);
  if (tiff.empty()) return XIF_ERR_FORMAT;

  header_bits |= header_bit::kByteOrderRead;
  ByteOrder order;
  if (!tiff.U16Big(0, &mpf.ByteOrder) || !TiffByteOrderOf(tiff, &order)) return XIF_ERR_FORMAT;
  if (order == ByteOrder::kLittle) {
    header_bits |= header_bit::kLittleEndian;
  } else {
    header_bits &= ~header_bit::kLittleEndian;
  }
  header_bits |= header_bit::kMagicRead | header_bit::kIfd0OffsetRead;
  if (!tiff.U16(2, order, &mpf.Magic) || !tiff.U32(4, order, &mpf.FirstIfdOffset)) return XIF_ERR_FORMAT;
  if (mpf.FirstIfdOffset >= tiff.size()) return XIF_ERR_FORMAT;

  // The MP index IFD.
  mpf.NextIfdOffset = WalkIfd(tiff, order, mpf.FirstIfdOffset, [&](const IfdEntry& e) {
    switch (e.tag) {
      case 45056:  // MPFVersion
        mpf.MPFVersionCount = static_cast<uint16_t>(e.count);
        tiff.CopyIfInside(e.field, 4, mpf.MPFVersion);
        tags ^= mpf_tag::kMPFVersion;
        break;
      case 45057:  // NumberOfImages
        mpf.NumberOfImagesCount = static_cast<uint16_t>(e.count);
        mpf.NumberOfImages = e.value;
        tags ^= mpf_tag::kNumberOfImages;
        break;
      case 45058: {  // MPEntry
        mpf.MPEntryCount = static_cast<uint16_t>(e.count);
        mpf.MPEntryOffset = e.value;
        ByteView entries = tiff.FromOrEmpty(e.value);
        for (size_t i = 0; i < kMaxMpEntries; ++i) {
          std::memset(mpf.MPEntry[i], 0, kMpEntryBytes);
          entries.CopyIfInside(i * kMpEntryBytes, kMpEntryBytes, mpf.MPEntry[i]);
        }
        tags ^= mpf_tag::kMPEntry;
        break;
      }
      default:
        tags |= mpf_tag::kOtherTag;
        break;
    }
  });
  return XIF_OK;
}

namespace {

// Set while a ScanDataNotRead is active on the thread.
thread_local bool t_scan_data_not_loaded = false;

// The scan of ScanJpeg and ScanKestContent; with stop_at_clip, the marker
// loop ends where the clip image the maker note locates begins.
ResultCode ScanSegments(const ByteView& image, const MakerReaders& readers, ScanState& scan,
                        ImageRecord& record, bool stop_at_clip, ByteDemand* demand) {
  JpegScanFlags& flags = scan.Jpeg;
  JpegTables& tables = record.Jpeg;
  record.KMeta.Area.KMetaSegmentCount = 0;
  record.KMeta.Area.KMetaTotalBytes = 0;

  // The walk stops, with the flags as far as they were filled, where fewer
  // than five bytes are left or a segment's length is bad; the EOI search
  // then starts where it stopped.
  JpegSegmentWalk walk(image);
  size_t clip_at = kNotFound;
  while (flags.SosSeen == 0) {
    Segment s;
    const Step step = walk.Next(&s);
    if (step == Step::kEnd) break;
    record.ScanPosition = static_cast<uint32_t>(s.offset + 2);
    if (step == Step::kSoi) {
      if (flags.ExifApp1Parity == 1) {
        // The start of an image embedded behind the metadata.
        record.ScanPosition -= 2;
        return XIF_OK;
      }
      flags.SoiSeen = 1;
      flags.App1FollowsSoi = walk.Peek() == kApp1 ? 1 : 0;
      continue;
    }
    if (step == Step::kBadLength) break;
    const uint16_t marker = s.marker;

    ResultCode r = XIF_OK;
    bool copied = false;  // counted in CopiedSegmentBytes
    switch (marker) {
      case kDqt:
        r = ReadDqt(s.payload, tables, flags.DqtTables);
        flags.DqtCount = flags.DqtCount == 0 ? 1 : 2;
        copied = true;
        break;
      case kDht:
        r = ReadDht(s.payload, tables, flags.DhtTables);
        flags.DhtCount = flags.DhtCount == 0 ? 1 : 2;
        copied = true;
        break;
      case kSof0:
        r = ReadSof0(s.payload, tables, flags.Sof0Fields);
        flags.Sof0Parity ^= 1;
        copied = true;
        break;
      case kSos:
        r = ReadSos(s.payload, tables, flags.SosFields);
        flags.SosSeen ^= 1;
        copied = true;
        break;
      case kApp1:
        r = ReadApp1(s, image, readers, scan, record, stop_at_clip ? &clip_at : nullptr, demand);
        break;
      case kApp2:
        if (IsMpfPayload(s.payload)) {
          r = ReadMpf(s.payload, scan.MpfHeaderBits, scan.MpfTags, record.Mpf);
          flags.MpfSeen = 1;
          record.App2SegmentSize = s.size();
        } else {
          flags.OtherSegmentSeen = 1;
          copied = true;
        }
        break;
      case kApp5:
        if (s.payload.Equals(0, kKMetaIdentifier, sizeof kKMetaIdentifier)) {
          r = readers.kmeta_segment(s.whole, flags.KMetaSeen, scan.KMetaOptions, record.KMeta);
        }
        record.App5SegmentSize = s.size();
        break;
      default:
        flags.OtherSegmentSeen = 1;
        copied = true;
        break;
    }
    if (r != XIF_OK) return r;
    if (copied) record.CopiedSegmentBytes += s.size();
    record.ScanPosition = static_cast<uint32_t>(walk.position());
    // The clip image is no segment, whatever its bytes may look like.
    if (clip_at != kNotFound && walk.position() >= clip_at) return XIF_OK;
  }

  if (t_scan_data_not_loaded && !stop_at_clip) {
    flags.EoiSeen = 1;  // the loader found one; where the first lies is not known
    return XIF_OK;
  }
  record.ScanDataLength = walk.EoiDistance();
  if (record.ScanDataLength != 0) flags.EoiSeen = 1;
  return XIF_OK;
}

}  // namespace

ScanDataNotRead::ScanDataNotRead(bool active) : previous_(t_scan_data_not_loaded) {
  if (active) t_scan_data_not_loaded = true;
}

ScanDataNotRead::~ScanDataNotRead() { t_scan_data_not_loaded = previous_; }

ResultCode ScanJpeg(const ByteView& image, const MakerReaders& readers, ScanState& scan, ImageRecord& record,
                    ByteDemand* demand) {
  return ScanSegments(image, readers, scan, record, false, demand);
}

ResultCode ScanKestContent(const ByteView& content, const MakerReaders& readers, ScanState& scan,
                           ImageRecord& record) {
  return ScanSegments(content, readers, scan, record, true, nullptr);
}

}  // namespace molva
