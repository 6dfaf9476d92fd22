// loss_report.cpp - the loss report by container (see loss_report.h): the
// plans of the edits, the JPEG head and what the splice keeps of it, TIFF
// files, the KEST atom of QuickTime movies, RIFF items written in place,
// the bytes behind an image, and the text of the items.
#include "write/loss_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/blocks.h"
#include "core/ifd_reader.h"
#include "core/jpeg_segments.h"
#include "core/records.h"
#include "core/riff_chunks.h"
#include "core/scanner.h"
#include "core/tag_bits.h"
#include "core/tag_fields.h"
#include "identify/identify.h"
#include "maker/maker_note.h"
#include "maker/readers.h"
#include "media/atoms.h"
#include "media/riff_items.h"
#include "write/dependent_image.h"
#include "write/loss_walk.h"
#include "write/riff_update.h"
#include "write/splice.h"

namespace molva {
namespace {

using loss::Sink;
using loss::TiffData;

// ---------------------------------------------------------------------------
// JPEG heads
// ---------------------------------------------------------------------------

// "APP13 \"Photoshop 3.0\"": the marker's name, with the identifier of an
// APPn payload (its printable bytes up to the first zero, at most 16).
std::string SegmentName(const ByteView& segment, uint16_t marker) {
  std::string name = MarkerName(marker);
  if (!jpeg_marker::IsApp(marker)) return name;
  std::string id;
  for (size_t i = 4; i < 20 && i < segment.size(); ++i) {
    uint8_t c = segment.U8OrZero(i);
    if (c < 0x20 || c > 0x7E) break;
    id += static_cast<char>(c);
  }
  return id.empty() ? name : name + " \"" + id + "\"";
}

ByteView SegmentBytes(const ByteView& image, const HeadSegment& s) {
  ByteView bytes = image.SubOrEmpty(s.offset, s.size);
  return bytes;
}

// The TIFF data of an Exif APP1 segment, as the scanner hands it to the IFD
// reader: behind "Exif" and two zero bytes.
bool App1Tiff(const ByteView& segment, uint64_t offset, TiffData* d) {
  const ByteView payload = segment.FromOrEmpty(4);
  const size_t prefix = ExifPrefixSize(payload);
  d->tiff = payload.FromOrEmpty(prefix);
  d->base = offset + 4 + prefix;
  d->whole_file = false;
  return TiffByteOrderOf(d->tiff, &d->order);
}

// The lengths 4 here and 6 for KMETA take in the literal's closing zero, so an identifier that
// merely starts with these letters does not match.
bool IsMpf(const ByteView& segment) { return segment.Equals(4, "MPF", 4); }
bool IsKMeta(const ByteView& segment) { return segment.Equals(4, "KMETA", 6); }

// The images behind the main image are found by offsets counted from the
// MP header of the MPF segment; they stay right only while the distance
// from that header to the scan stays the same.
void CheckMpfOffsets(const ByteView& image, const std::vector<HeadSegment>& segments, const EditPlan& edit,
                     Sink& sink) {
  const HeadSegment* mpf = nullptr;
  for (const HeadSegment& s : segments) {
    if (s.marker == jpeg_marker::kApp2 && IsMpf(SegmentBytes(image, s))) {
      mpf = &s;
      break;
    }
  }
  if (mpf == nullptr || segments.empty()) return;
  const uint32_t images = loss::DependentImages(SegmentBytes(image, *mpf));
  if (images == 0) return;
  // The refresh keeps one dependent image that lies right behind the main
  // image; any other layout keeps its old offsets.
  DependentImageRef dependent;
  if (edit.mpf_offsets_refreshed && images == 1 && FindDependentImage(image, &dependent) &&
      dependent.stated == dependent.behind_eoi) {
    return;
  }
  std::string detail =
      std::to_string(images) +
      (images == 1 ? " image behind the main image is" : " images behind the main image are") +
      " found at offsets counted from the MP header, which the edit does not set anew; ";
  if (mpf->action == HeadAction::kCarried) {
    // The carried segment lies behind the new segments; what follows it up
    // to the scan are the carried segments behind it and the kept ones.
    constexpr uint32_t kMpHeaderAt = 8;  // FF E2, length, "MPF" and a zero byte
    const uint64_t old_distance = segments.back().offset - (uint64_t{mpf->offset} + kMpHeaderAt);
    uint64_t new_distance = mpf->size - kMpHeaderAt;
    for (const HeadSegment& s : segments) {
      if (s.action == HeadAction::kKept || (s.action == HeadAction::kCarried && s.offset > mpf->offset)) {
        new_distance += s.size;
      }
    }
    if (new_distance == old_distance) return;
    const int64_t delta = static_cast<int64_t>(new_distance) - static_cast<int64_t>(old_distance);
    detail += "the rewrite moves the header " + loss::Count(delta < 0 ? -delta : delta, "byte", "bytes") +
              " " + (delta < 0 ? "closer to them" : "away from them");
  } else {
    detail += "the MPF segment is written again, and its distance to them is not kept";
  }
  sink.Add(LossKind::kBroken, LossPlace::kMpf, 0, "MPF segment", mpf->offset, mpf->size, detail);
}

// The bytes behind the main image that an edit drops: for a clip image all
// but the dependent image and the old clip image, for the format 3
// conversion all of them. Padding (zero and 0x1A bytes) is not data.
void CheckTrailer(const ByteView& image, const JpegParse& parse, uint64_t tiff_base, bool clip, Sink& sink) {
  const ScanState& scan = parse.Scan;
  const ImageRecord& record = parse.Record;
  if (scan.Jpeg.EoiSeen == 0) return;
  uint64_t start = uint64_t{record.ScanPosition} + record.ScanDataLength;
  uint64_t clip_start = 0;
  uint64_t clip_size = 0;
  if (clip) {
    // The dependent image the clip-image splice keeps behind the main image.
    uint32_t dependent = 0;
    if (DependentImageSize(scan, record, &dependent) != XIF_OK) return;  // the splice refuses the file
    start += dependent;
    MakerNoteFlags flags;
    MakerNoteRecord note;
    const ExifIfdRecord& exif = record.Tiff.ExifIfd;
    if (ReadRecordMakerNote(exif, flags, note) == XIF_OK &&
        (flags.MakerNote & maker_note_bit::kClipImageOffset) != 0) {
      clip_start = tiff_base + note.ClipImageOffset;
      clip_size = note.ClipImageLength;
    }
  }
  if (start >= image.size()) return;
  uint64_t lost = 0;
  auto count = [&](uint64_t from, uint64_t to) {
    if (to > from && loss::HoldsData(image.FromOrEmpty(from).FirstUpTo(to - from))) lost += to - from;
  };
  if (clip_size != 0 && clip_start >= start && clip_start < image.size()) {
    count(start, clip_start);
    count(std::min<uint64_t>(clip_start + clip_size, image.size()), image.size());
  } else {
    count(start, image.size());
  }
  if (lost == 0) return;
  sink.Add(
      LossKind::kDropped, LossPlace::kTrailer, 0, "bytes behind the image", start, lost,
      loss::Count(lost, "byte", "bytes") + " of data behind the main image" +
          (clip ? " (not the multi-picture image nor the old clip image): they make way for the clip image"
                : " (multi-picture images, a clip image or other data): the image is cut behind its end"));
}

ResultCode ReportJpeg(const ByteView& image, const EditPlan& edit, Sink& sink) {
  auto parse = std::make_unique<JpegParse>();
  ClearForJpegParse(parse->Scan, parse->Record);
  ResultCode result = ScanJpeg(image, kMakerReaders, parse->Scan, parse->Record);
  ScopedRelease release(parse->Record);
  if (result != XIF_OK) return result;

  if (edit.rebuild == Rebuild::kJpegTrim) {
    CheckTrailer(image, *parse, 0, false, sink);
    return XIF_OK;
  }
  std::vector<HeadSegment> segments;
  result = ListHeadSegments(image, edit.new_segments, &segments);
  if (result != XIF_OK) return result;

  bool exif_seen = false, mpf_seen = false, kmeta_seen = false;
  uint64_t tiff_base = 0;
  const bool single_exif = std::count_if(segments.begin(), segments.end(), [](const HeadSegment& s) {
                             return s.marker == jpeg_marker::kApp1 && s.action == HeadAction::kReplaced;
                           }) == 1;
  for (const HeadSegment& s : segments) {
    const ByteView bytes = SegmentBytes(image, s);
    if (s.action == HeadAction::kDropped) {
      sink.Add(LossKind::kDropped, LossPlace::kSegment, s.marker, SegmentName(bytes, s.marker).c_str(),
               s.offset, s.size,
               loss::Count(s.size, "byte", "bytes") + ": the rebuilt head holds no segment of this kind");
      continue;
    }
    if (s.action != HeadAction::kReplaced) continue;
    if (s.marker == jpeg_marker::kApp1) {
      TiffData d;
      if (!exif_seen && App1Tiff(bytes, s.offset, &d)) {
        tiff_base = d.base;
        d.single_exif = single_exif;
        loss::CheckTiffData(d, parse->Scan.Tiff, parse->Record.Tiff, edit, sink);
      } else {
        sink.Add(LossKind::kDropped, LossPlace::kSegment, s.marker, SegmentName(bytes, s.marker).c_str(),
                 s.offset, s.size,
                 loss::Count(s.size, "byte", "bytes") + ": one Exif APP1 segment is written");
      }
      exif_seen = true;
    } else if (s.marker == jpeg_marker::kApp2) {
      if (!mpf_seen) {
        loss::CheckMpfRebuild(bytes, s.offset, sink);
      } else {
        sink.Add(LossKind::kDropped, LossPlace::kSegment, s.marker, "APP2 \"MPF\"", s.offset, s.size,
                 loss::Count(s.size, "byte", "bytes") + ": one MPF segment is written");
      }
      mpf_seen = true;
    } else if (s.marker == jpeg_marker::kApp5 && !kmeta_seen) {
      loss::CheckKMetaRebuild(bytes, s.offset, sink);
      loss::CheckKMetaContinuations(parse->Scan.KMetaOptions, parse->Record.KMeta.Area, s.offset, sink);
      kmeta_seen = true;
    }
  }
  CheckMpfOffsets(image, segments, edit, sink);
  if (edit.clip_image) {
    if (!exif_seen)
      loss::ClipImageLost("the file has no Exif data, so the new APP1 holds no maker note", sink);
    CheckTrailer(image, *parse, tiff_base, true, sink);
  }
  return XIF_OK;
}

// ---------------------------------------------------------------------------
// TIFF files
// ---------------------------------------------------------------------------

ResultCode ReportTiff(const ByteView& image, const EditPlan& edit, Sink& sink) {
  auto parse = std::make_unique<TiffSnapshot>();
  ClearForTiffParse(parse->Scan, parse->Record);
  const uint32_t size = static_cast<uint32_t>(std::min<size_t>(image.size(), UINT32_MAX));
  ResultCode result = ReadTiffData(image, size, kMakerReaders, parse->Scan, parse->Record);
  ScopedRelease release(parse->Record);
  if (result != XIF_OK) return result;
  TiffData d;
  d.tiff = image;
  TiffByteOrderOf(image, &d.order);
  d.base = 0;
  d.whole_file = true;
  loss::CheckTiffData(d, parse->Scan, parse->Record, edit, sink);
  return XIF_OK;
}

// ---------------------------------------------------------------------------
// QuickTime movies
// ---------------------------------------------------------------------------

// The KEST atom that the KEST rebuild rewrites and the end of the last
// whole top-level atom behind the movie atom that holds it; false when the
// rebuild refuses the movie.
bool FindKest(const ByteView& image, size_t* kest, uint32_t* kest_size, size_t* atoms_end) {
  KestPlace place;
  if (FindKestAtom(image, &place) != XIF_OK) return false;
  *kest = place.kest;
  *kest_size = place.kest_size;
  size_t at = place.moov_end;
  Atom atom;
  while (ReadTopLevelAtom(image, at, &atom)) at += static_cast<size_t>(atom.size);
  *atoms_end = at;
  return true;
}

ResultCode ReportQuickTime(const ByteView& image, const EditPlan& edit, Sink& sink) {
  size_t kest = 0;
  uint32_t kest_size = 0;
  size_t at = 0;
  const bool found = FindKest(image, &kest, &kest_size, &at);
  if (!found) return XIF_OK;  // the KEST rebuild refuses the movie: nothing is written
  if (at < image.size() && loss::HoldsData(image.FromOrEmpty(at))) {
    sink.Add(LossKind::kDropped, LossPlace::kTrailer, 0, "bytes behind the last atom", at, image.size() - at,
             loss::Count(image.size() - at, "byte", "bytes") + " that form no atom");
  }

  ByteView payload = image.SubOrEmpty(kest + kAtomHeader, kest_size - kAtomHeader);
  auto parse = std::make_unique<JpegParse>();
  ClearForJpegParse(parse->Scan, parse->Record);
  ResultCode result = ScanKestContent(payload, kMakerReaders, parse->Scan, parse->Record);
  ScopedRelease release(parse->Record);
  if (result != XIF_OK) return result;

  // The first ScanPosition bytes of the payload are replaced by the new
  // APP1 and KMETA segments.
  const uint64_t base = kest + kAtomHeader;
  size_t p = 0;
  bool exif_seen = false, kmeta_seen = false;
  uint64_t clip_at = 0;  // in the payload; 0: no clip image the maker note locates there
  uint32_t clip_offset = 0, clip_length = 0;
  JpegSegmentWalk walk(payload, 0, JpegWalkRules{4, false});
  while (p < parse->Record.ScanPosition) {
    JpegSegment s;
    if (walk.Next(&s) != JpegSegmentWalk::Step::kSegment) break;
    const uint16_t marker = s.marker;
    const ByteView& segment = s.whole;
    const bool xmp = IsXmpPayload(s.payload);
    TiffData d;
    if (marker == jpeg_marker::kApp1 && !xmp && !exif_seen && App1Tiff(segment, base + p, &d)) {
      loss::CheckTiffData(d, parse->Scan.Tiff, parse->Record.Tiff, edit, sink);
      exif_seen = true;
      if (MakerNoteClipImage(parse->Record.Tiff.ExifIfd, &clip_offset, &clip_length) &&
          loss::Inside(payload, static_cast<size_t>(d.base - base + clip_offset), clip_length)) {
        clip_at = d.base - base + clip_offset;
      }
    } else if (marker == jpeg_marker::kApp5 && IsKMeta(segment)) {
      if (!kmeta_seen) {
        loss::CheckKMetaRebuild(segment, base + p, sink);
        loss::CheckKMetaContinuations(parse->Scan.KMetaOptions, parse->Record.KMeta.Area, base + p, sink);
      }
      kmeta_seen = true;
    } else {
      sink.Add(LossKind::kDropped, LossPlace::kSegment, marker, SegmentName(segment, marker).c_str(),
               base + p, segment.size(),
               loss::Count(segment.size(), "byte", "bytes") +
                   " of the KEST atom: the new payload holds the Exif APP1 and "
                   "KMETA segments only");
    }
    p = s.end();
  }

  // Behind the segments: the writers keep the clip image the maker note
  // locates and nothing else; without one, the clip-image setter replaces
  // all of it and the other writers keep what lies behind the scanned
  // bytes.
  auto dropped = [&](uint64_t from, uint64_t to, const char* why) {
    if (to <= from || !loss::HoldsData(loss::PartUpTo(payload, static_cast<size_t>(from), to - from))) return;
    sink.Add(LossKind::kDropped, LossPlace::kSegment, 0, "bytes of the KEST atom", base + from, to - from,
             loss::Count(to - from, "byte", "bytes") + why);
  };
  const uint64_t end = payload.size();
  if (clip_at != 0) {
    constexpr const char* kNotClip =
        " behind its segments that are not the clip image: the new payload holds "
        "the segments and the clip image only";
    dropped(p, clip_at, kNotClip);
    dropped(clip_at + clip_length, end, kNotClip);
  } else if (edit.clip_image) {
    dropped(p, end, " behind its segments, which no maker note locates: they make way for the clip image");
  } else {
    dropped(p, parse->Record.ScanPosition,
            " behind its segments that form none: the new payload replaces them");
  }
  return XIF_OK;
}

// ---------------------------------------------------------------------------
// RIFF items written in place
// ---------------------------------------------------------------------------

// The size of the first item `id` of a top-level LIST of the type (WAVE:
// up to the "data" chunk); false when there is none.
bool FindRiffItem(const ByteView& image, const RiffTarget& target, uint32_t* size) {
  bool found = false;
  // The walk starts at 12, behind "RIFF", the size and the form type.
  ForEachRiffChunk(image, 12, [&](const RiffChunk& chunk) -> ResultCode {
    if (chunk.Is("data")) return kStopWalk;
    uint8_t type[4];
    ByteView body;
    // ReadListHead fills type and body, so it must run before the type is compared. A list of
    // another type or without a proper head is passed over and the search goes on.
    if (!chunk.Is("LIST") || ReadListHead(chunk, type, &body) != ListHead::kOk ||
        !IdEquals(type, target.list)) {
      return XIF_OK;
    }
    ForEachRiffChunk(body, 0, [&](const RiffChunk& item) -> ResultCode {
      if (!item.Is(target.id)) return XIF_OK;
      *size = item.Size;
      found = true;
      return kStopWalk;
    });
    // The stop of the inner walk ends that walk alone; found carries it outwards. If a matching
    // list lacks the item, a later list of the same type is searched too.
    return found ? kStopWalk : ResultCode{XIF_OK};
  });
  return found;
}

ResultCode ReportRiff(const ByteView& image, const EditPlan& edit, Sink& sink) {
  for (uint32_t i = 0; i < edit.riff_count && i < std::size(edit.riff); ++i) {
    RiffTarget target = edit.riff[i];
    const bool comment = std::strcmp(target.id, "eucm") == 0;
    if (comment) {
      // A memo the setter refuses writes nothing.
      if (!edit.new_text_known || !RiffCommentAccepts(edit.new_text_code)) continue;
      target.needed = RiffCommentBytes(edit.new_text_bytes);
    } else if (edit.new_text_known) {
      target.needed = edit.new_text_bytes;  // a related file's name
    }
    uint32_t size = 0;
    if (!FindRiffItem(image, target, &size) || size >= target.needed) continue;
    sink.Add(LossKind::kCut, LossPlace::kNewValue, 0, target.id, 0, target.needed, size, false,
             "the new value takes " + loss::Count(target.needed, "byte", "bytes") + "; the \"" + target.id +
                 "\" item keeps its size of " + std::to_string(size));
  }
  return XIF_OK;
}

}  // namespace

bool EditsWrite(Container container) {
  return container != Container::kUnknown && container != Container::kRiffOther;
}

ResultCode ReportLoss(const ByteView& image, const EditPlan& edit, LossReport* report) {
  report->items.clear();
  report->maker_note_cut = false;
  Sink sink(report);
  const Container container = DetectContainer(image);
  // Nothing is lost because nothing would be written: not an answer to give.
  if (!EditsWrite(container)) return XIF_ERR_FORMAT;
  if (edit.new_text_known && edit.new_text_bytes > kTextRoom &&
      HasBit(edit.exif_tags, exif_tag::kUserComment) &&
      (edit.rebuild == Rebuild::kJpegHead || edit.rebuild == Rebuild::kTiffHead)) {
    sink.Add(LossKind::kCut, LossPlace::kNewValue, tag_number::kUserComment,
             TagName(IfdKind::kExif, tag_number::kUserComment), 0, edit.new_text_bytes, kTextRoom, false,
             "the new text takes " + loss::Count(edit.new_text_bytes, "byte", "bytes") + "; the first " +
                 std::to_string(kTextRoom) + " are written");
  }
  switch (edit.rebuild) {
    case Rebuild::kNone:
    case Rebuild::kReorder:
      return XIF_OK;
    case Rebuild::kJpegHead:
    case Rebuild::kJpegTrim:
      return container == Container::kJpeg ? ReportJpeg(image, edit, sink) : ResultCode{XIF_OK};
    case Rebuild::kTiffHead:
      return container == Container::kTiff ? ReportTiff(image, edit, sink) : ResultCode{XIF_OK};
    case Rebuild::kRiffInPlace:
      return ReportRiff(image, edit, sink);
    case Rebuild::kQuickTimeKest:
      return container == Container::kQuickTime ? ReportQuickTime(image, edit, sink) : ResultCode{XIF_OK};
  }
  return XIF_OK;
}

const char* LossKindName(LossKind kind) {
  switch (kind) {
    case LossKind::kDropped:
      return "dropped";
    case LossKind::kCut:
      return "cut";
    case LossKind::kBroken:
      return "broken";
  }
  // Reached by a value outside the enumeration. The switch has no default, so a compiler that
  // checks enum switches can point out a new kind without a name.
  return "";
}

const char* LossPlaceName(LossPlace place) {
  switch (place) {
    case LossPlace::kIfd0:
      return "IFD0";
    case LossPlace::kExif:
      return "Exif IFD";
    case LossPlace::kGps:
      return "GPS IFD";
    case LossPlace::kInterop:
      return "Interoperability IFD";
    case LossPlace::kIfd1:
      return "IFD1";
    case LossPlace::kIfdChain:
      return "IFD chain";
    case LossPlace::kMakerNote:
      return "maker note";
    case LossPlace::kCameraInfo:
      return "camera information";
    case LossPlace::kMpf:
      return "MPF";
    case LossPlace::kKMeta:
      return "KMETA";
    case LossPlace::kFreeArea:
      return "free area";
    case LossPlace::kSegment:
      return "segment";
    case LossPlace::kTrailer:
      return "trailer";
    case LossPlace::kTiffData:
      return "TIFF data";
    case LossPlace::kNewValue:
      return "new value";
  }
  return "";
}

// Puts the parts in a fixed order, with a bytes-behind-the-image item reading "dropped: trailer
// bytes behind the image (at offset 5000): " and then the detail.
std::string DescribeLoss(const LossItem& item) {
  std::string text = std::string(LossKindName(item.kind)) + ": " + LossPlaceName(item.place);
  // For these four places the number is left out: a segment's name already tells its marker, and a
  // new value is known by its name.
  const bool tagged = item.place != LossPlace::kSegment && item.place != LossPlace::kTrailer &&
                      item.place != LossPlace::kFreeArea && item.place != LossPlace::kNewValue &&
                      item.tag != 0;
  if (tagged) text += " tag " + loss::Hex16(item.tag);
  if (!item.name.empty()) text += " " + item.name;
  // An offset of 0 stands for no place in the file, as with new values, which are not in it yet.
  if (item.offset != 0) text += " (at offset " + std::to_string(item.offset) + ")";
  return text + ": " + item.detail;
}

}  // namespace molva
