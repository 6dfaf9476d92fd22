// kmeta_root.cpp - reading and writing the KMETA root (see kmeta_access.h):
// the first segment's directory handed out or set from the caller's values,
// and the file image rebuilt around the new KMETA bytes for each container.
#include <algorithm>
#include <vector>

#include "core/container.h"
#include "core/scanner.h"
#include "core/tag_bits.h"
#include "items/clip_image.h"
#include "items/clip_reference.h"
#include "items/item_edit.h"
#include "items/kmeta_access.h"
#include "items/kmeta_parse.h"
#include "maker/free_area_walk.h"
#include "maker/kmeta.h"
#include "maker/kmeta_layout.h"
#include "maker/maker_note.h"
#include "write/dependent_image.h"
#include "write/exif_writer.h"
#include "write/splice.h"

namespace molva {
namespace {

namespace opt = kmeta_option;
using namespace kmeta_layout;

constexpr uint16_t kKMetaVersion = 0x0100;

// The options a rewritten first segment carries: header, count, character
// set, names, text and relation table, the end entry; the word table, the
// long text and the relation-data bit as the parse left them.
constexpr uint32_t kWrittenEntries = (1u << 17) - 1;  // bits 0 to 16
constexpr uint32_t kKeptFromParse = opt::kWordsTag | opt::kWordsLength | opt::kWordsData | opt::kLongTextTag |
                                    opt::kLongTextLength | opt::kLongTextData | opt::kRelationDataExists;
constexpr uint32_t kLongTextBits = opt::kLongTextTag | opt::kLongTextLength | opt::kLongTextData;

bool IsSjisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The caller's bytes (not file bytes) into a record room, the rest of the
// room zeroed. The caller checked that length fits.
void SetRoom(uint8_t* room, size_t room_size, const char* bytes, uint16_t length) {
  MutableByteView out(room, room_size);
  out.Fill(0, room_size, 0);
  if (length != 0) out.PutBytes(0, bytes, length);
}

// The caller's text room for the writer of this form and container.
uint32_t TextRoomOf(KMetaForm form, KMetaKind kind) {
  return form == KMetaForm::kEx && kind != KMetaKind::kTiff ? kKMetaLongTextBuffer : kKMetaTextBuffer;
}

ResultCode CheckRoot(const KMetaRootIn& in, uint32_t text_room) {
  if (in.count > kKMetaMaxEntries || in.names_length > kKMetaNamesBuffer || in.text_length > text_room) {
    return XIF_ERR_PARAM;
  }
  if ((in.names_length != 0 && in.names == nullptr) || (in.text_length != 0 && in.text == nullptr)) {
    return XIF_ERR_PARAM;
  }
  return XIF_OK;
}

// Sets the first segment's header and directory from the caller's root, as
// a rewritten segment has them (see WriteKMetaRoot).
void SetRoot(KMetaForm form, KMetaKind kind, const KMetaRootIn& in, KMetaPlace place) {
  KMetaArea& a = place.run->Area;
  uint32_t& o = *place.options;
  const uint32_t old_relations = (o & opt::kRelationsData) != 0 ? a.RelationsLength / 4u : 0;
  const uint32_t old_words = (o & opt::kWordsData) != 0 ? a.WordsLength / 2u : 0;

  a.ByteOrder = kOrderBig;
  a.Version = kKMetaVersion;
  a.SegmentNumber = 0;
  a.NextSegment = 0;
  // Continuation segments carried over find their chunk data at the first
  // segment's data offset: a camera's larger offset stays.
  if ((o & opt::kDataOffsetRead) == 0 || a.DataOffset < kHeaderSize) a.DataOffset = kHeaderSize;
  o = kWrittenEntries | opt::kEndSeen | (o & kKeptFromParse);

  a.EntryCount = in.count;
  KMetaCharsetName(in.charset, a.CharacterSet);
  a.NamesTag = kTagNames;
  a.NamesLength = in.names_length;
  SetRoom(a.Names, sizeof a.Names, in.names, in.names_length);
  // The relation table keeps the entries read for the new count; new
  // entries are zero.
  a.RelationsTag = kTagRelations;
  a.RelationsLength = static_cast<uint16_t>(4u * in.count);
  for (uint32_t i = old_relations; i < kKMetaMaxEntries; ++i) a.Relations[i] = RelationEntry{};
  // A word table read from the file must again hold one word per entry.
  if ((o & opt::kWordsData) != 0) {
    for (uint32_t i = old_words; i < kKMetaMaxEntries; ++i) a.Words[i] = 0;
    a.WordsLength = static_cast<uint16_t>(2u * in.count);
  }
  a.EndTag = kTagEnd;

  if (form == KMetaForm::kEx && kind != KMetaKind::kTiff) {
    a.LongTextTag = kTagLongText;
    a.LongTextLength = in.text_length;
    SetRoom(a.LongText, sizeof a.LongText, in.text, in.text_length);
    o |= kLongTextBits;
    a.TextTag = kTagText;  // the text entry is written back as it was read
  } else {
    a.TextTag = kTagText;
    a.TextLength = in.text_length;
    SetRoom(a.Text, sizeof a.Text, in.text, in.text_length);
  }
  place.run->KMetaOptionsCopy = o;
  place.run->KInfoFlagsCopy = *place.kinfo_flags;
}

// A block made by one of the builders, owned here.
struct Built {
  OwnedBlock block;
  uint32_t size = 0;
};

ResultCode BuildExif(TiffScanState& scan, TiffRecord& record, uint32_t mode, Built* out,
                     ExifLayout* layout = nullptr) {
  return BuildExifBlock(out->block.Receive(), &out->size, mode, scan, record, record.ThumbnailBlock,
                        record.ThumbnailSize, layout);
}

ResultCode BuildKMeta(uint16_t file_kind, KMetaPlace place, Built* out) {
  return BuildKMetaSegments(out->block.Receive(), &out->size, file_kind, *place.options, *place.kinfo_flags,
                            *place.run);
}

ResultCode Join(const Built& first, uint32_t first_size, const Built& second, Built* out) {
  return JoinBlocks(out->block.Receive(), &out->size, first.block.get(), first_size, second.block.get(),
                    second.size);
}

// ---------------------------------------------------------------------------
// The clip-image reference of a rewritten file.
// ---------------------------------------------------------------------------

// Sets the clip-image reference for BuildExifBlock: the maker-note builder
// writes the offset into tag 0x1004 and keeps tag 0x1005 (a length of 0).
void SetClipReference(TiffScanState& scan, TiffRecord& record, uint32_t offset) {
  SetBit(scan.ExifTags, exif_tag::kClipImageTags);
  record.ExifIfd.ClipImageLength = 0;
  record.ExifIfd.ClipImageOffset = offset;
}

// ---------------------------------------------------------------------------
// The free-area items of a TIFF file kept behind the rebuilt KMETA bytes.
// ---------------------------------------------------------------------------

// Calls keep(item) for each "mnrt" and "ucmt" item of the old free area
// whose data lies wholly inside it.
template <class Keep>
void WalkKeptItems(const ByteView& area, ByteOrder order, Keep&& keep) {
  WalkFreeAreaItems(area, 0, order, [&](const FreeItemView& item) {
    if (item.IsWhole()) keep(item);
    return true;
  });
}

// The kept items in a new block, their sizes big-endian (the byte order of
// every TIFF file the library writes), each padded to even. No items: no
// block, size 0.
ResultCode KeptFreeAreaItems(const ByteView& tiff, const TiffScanState& scan, const TiffRecord& record,
                             Built* out) {
  ByteOrder order;
  ByteView area;
  const IfdRecord& ifd0 = record.Ifd0;
  if (!HasBit(scan.Ifd0Tags, ifd_tag::kFreeOffsets) || !TiffByteOrderOf(tiff, &order) ||
      !tiff.Sub(ifd0.FreeOffsets, ifd0.FreeByteCounts, &area)) {
    return XIF_OK;
  }
  uint64_t total = 0;
  WalkKeptItems(area, order,
                [&](const FreeItemView& item) { total += kItemHeader + item.size + (item.size & 1u); });
  if (total == 0) return XIF_OK;
  if (total > 0xFFFFFFFFu) return XIF_ERR_FORMAT;
  if (!out->block.Allocate(static_cast<uint32_t>(total))) return XIF_ERR_MEMORY;
  LockedBlock locked(out->block.get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  ByteWriter w(locked.Bytes(), ByteOrder::kBig);
  WalkKeptItems(area, order, [&](const FreeItemView& item) {
    w.View(item.bytes.FirstUpTo(4));  // the id
    w.U32(item.size);
    w.View(item.data);
    w.Fill(item.size & 1u, 0);
  });
  if (!w.ok() || w.position() != total) return XIF_ERR_FORMAT;
  out->size = static_cast<uint32_t>(total);
  return XIF_OK;
}

// ---------------------------------------------------------------------------
// Rebuilding the image, per container.
// ---------------------------------------------------------------------------

Container ContainerOf(KMetaKind kind) {
  switch (kind) {
    case KMetaKind::kJpeg:
      return Container::kJpeg;
    case KMetaKind::kTiff:
      return Container::kTiff;
    case KMetaKind::kQuickTime:
      return Container::kQuickTime;
  }
  return Container::kUnknown;
}

// The clip-image offset of the maker note read, when the note names a clip
// image (both tags, a length other than 0).
bool OldClipOffset(const TiffScanState& scan, const ExifIfdRecord& exif, uint32_t* offset) {
  uint32_t length = 0;
  return HasBit(scan.ExifTags, exif_tag::kMakerNote) && MakerNoteClipImage(exif, offset, &length);
}

// The old image's scan data start, counted from the TIFF header of its Exif
// APP1 segment; false without such a segment.
bool OldScanFromTiff(const ByteView& image, uint64_t* offset) {
  std::vector<HeadSegment> head;
  if (ListHeadSegments(image, 0, &head) != XIF_OK || head.empty()) return false;
  for (const HeadSegment& s : head) {
    if (s.marker != jpeg_marker::kApp1 || s.action != HeadAction::kReplaced) continue;
    // "Exif" and two zero bytes, or bare TIFF data, behind the length.
    const uint64_t tiff_at = s.offset + (image.Equals(s.offset + 4, "Exif", 4) ? kApp1TiffHeaderStart : 4u);
    const uint64_t scan_at = uint64_t{head.back().offset} + head.back().size;
    if (scan_at < tiff_at) return false;
    *offset = scan_at - tiff_at;
    return true;
  }
  return false;
}

// What the writers learn from the old image while it is locked.
struct OldImage {
  uint32_t kept_head = 0;  // JPEG: KeptHeadSize
  bool has_scan_from_tiff = false;
  uint64_t scan_from_tiff = 0;
  bool has_dependent = false;
  DependentImageRef dependent;
  Built strips;      // TIFF
  Built free_items;  // TIFF
};

ResultCode ReadOldImage(KMetaParse& parse, const EditPlan& plan, OldImage* old) {
  const ByteView& image = parse.image();
  switch (parse.kind()) {
    case KMetaKind::kJpeg:
      old->has_dependent = FindDependentImage(image, &old->dependent);
      old->has_scan_from_tiff = OldScanFromTiff(image, &old->scan_from_tiff);
      return KeptHeadSize(image, plan.new_segments, &old->kept_head);
    case KMetaKind::kTiff: {
      ResultCode result =
          GatherTiffStrips(image, parse.tiff_record(), old->strips.block.Receive(), &old->strips.size);
      if (result != XIF_OK) return result;
      return KeptFreeAreaItems(image, parse.tiff_scan(), parse.tiff_record(), &old->free_items);
    }
    case KMetaKind::kQuickTime:
      return parse.whole_movie() ? XIF_OK : XIF_ERR_FORMAT;
  }
  return XIF_OK;
}

// The JPEG rebuilt: APP1, (EX form) a new MPF APP2, the KMETA bytes, then
// what ReplaceJpegHead keeps. The clip-image reference is set for the new
// layout: in the EX form always (the distance to the end of the main image
// and its dependent image), in the plain form when the maker note names a
// clip image behind the scan data, which moves with the scan data (so
// that a KMETA segment of another size does not leave it pointing
// elsewhere). The APP1 is then built a second time, at the same size.
ResultCode RebuildJpeg(KMetaParse& parse, const EditPlan& plan, const OldImage& old, MemBlock image,
                       uint32_t size, OwnedBlock* out, uint32_t* out_size) {
  ScanState& scan = parse.jpeg_scan();
  ImageRecord& record = parse.jpeg_record();
  // A free area that the old IFD0 names goes into the new APP1 as it was.
  const CarriedFreeArea free_area = JpegFreeArea(parse.image(), scan.Tiff, record.Tiff);
  Built app1, app2, kmeta, joined;
  ResultCode result =
      BuildExifHead(kExifApp1Mode, free_area, scan.Tiff, record.Tiff, &app1.block, &app1.size);
  if (result != XIF_OK) return result;
  if ((plan.new_segments & new_segment::kMpf) != 0) {
    result = BuildMpfSegment(app2.block.Receive(), &app2.size, kMpfApp2Mode, scan.MpfHeaderBits, scan.MpfTags,
                             record.Mpf);
    if (result != XIF_OK) return result;
  }
  result = BuildKMeta(XIF_KIND_JPEG, parse.place(), &kmeta);
  if (result != XIF_OK) return result;

  bool set_clip = false;
  uint32_t clip_offset = 0;
  if (plan.clip_tags) {
    result = JpegClipImageOffset(parse.image(), plan.new_segments, app1.size, app2.size, kmeta.size, scan,
                                 record, &clip_offset);
    if (result != XIF_OK) return result;
    set_clip = true;
  } else if (old.has_scan_from_tiff && OldClipOffset(scan.Tiff, record.Tiff.ExifIfd, &clip_offset) &&
             clip_offset >= old.scan_from_tiff) {
    const uint64_t new_scan_from_tiff =
        uint64_t{app1.size} - kApp1TiffHeaderStart + app2.size + kmeta.size + old.kept_head;
    const uint64_t moved = clip_offset - old.scan_from_tiff + new_scan_from_tiff;
    set_clip = moved != clip_offset && moved <= 0xFFFFFFFFu;
    clip_offset = static_cast<uint32_t>(moved);
  }
  if (set_clip) {
    SetClipReference(scan.Tiff, record.Tiff, clip_offset);
    const uint32_t first_size = app1.size;
    result = BuildExifHead(kExifApp1Mode, free_area, scan.Tiff, record.Tiff, &app1.block, &app1.size);
    if (result != XIF_OK) return result;
    // The maker-note builder keeps the note's byte count, so the offset
    // computed from the first build holds.
    if (app1.size != first_size) return XIF_ERR_FORMAT;
  }
  result = JoinSegmentBlocks(joined.block.Receive(), &joined.size, app1.block.get(), app1.size,
                             app2.block.get(), app2.size, kmeta.block.get(), kmeta.size);
  if (result != XIF_OK) return result;
  result = ReplaceJpegHead(image, size, joined.block.get(), joined.size, plan.new_segments, out->Receive(),
                           out_size);
  if (result != XIF_OK) return result;
  if (old.has_dependent && plan.mpf_offsets_refreshed) {
    RefreshDependentImageOffset(old.dependent, out->get(), *out_size);
  }
  return XIF_OK;
}

// The movie rebuilt: the KEST atom's new payload is the new APP1 and KMETA
// segments, then the clip image the maker note locates by its offset and
// length (whatever its bytes: the segment scan cannot tell where bytes of
// no format end), with the reference set to it; without one, the old
// payload's bytes behind the scanned segments, where the reference is set
// as well.
ResultCode RebuildMovie(KMetaParse& parse, MemBlock image, uint32_t size, OwnedBlock* out,
                        uint32_t* out_size) {
  ScanState& scan = parse.jpeg_scan();
  ImageRecord& record = parse.jpeg_record();
  MovieClipCopy clip_copy;
  ResultCode result = clip_copy.Copy(parse.image());
  if (result != XIF_OK) return result;
  const ByteView& clip = clip_copy.bytes();
  Built app1, kmeta, joined;
  result = BuildExif(scan.Tiff, record.Tiff, kExifApp1Mode, &app1);
  if (result != XIF_OK) return result;
  result = BuildKMeta(XIF_KIND_JPEG, parse.place(), &kmeta);
  if (result != XIF_OK) return result;
  uint32_t clip_offset = 0;
  result = clip.empty() ? KeptQuickTimeClipImageOffset(app1.size, kmeta.size, record, &clip_offset)
                        : QuickTimeClipImageOffset(app1.size, kmeta.size, &clip_offset);
  if (result != XIF_OK) return result;
  SetClipReference(scan.Tiff, record.Tiff, clip_offset);
  const uint32_t first_size = app1.size;
  result = BuildExif(scan.Tiff, record.Tiff, kExifApp1Mode, &app1);
  if (result != XIF_OK) return result;
  if (app1.size != first_size) return XIF_ERR_FORMAT;
  result = Join(app1, app1.size, kmeta, &joined);
  if (result != XIF_OK) return result;
  return ReplaceQuickTimeExif(image, size, joined.block.get(), joined.size, clip, record.ScanPosition,
                              out->Receive(), out_size);
}

ResultCode RebuildTiff(KMetaParse& parse, const EditPlan& plan, const OldImage& old, OwnedBlock* out,
                       uint32_t* out_size) {
  TiffScanState& scan = parse.tiff_scan();
  TiffRecord& record = parse.tiff_record();
  KMetaPlace place = parse.place();
  Built kmeta, area, head, joined;
  ResultCode result = BuildKMeta(XIF_KIND_TIFF, place, &kmeta);
  if (result != XIF_OK) return result;
  result = Join(kmeta, kmeta.size, old.free_items, &area);
  if (result != XIF_OK) return result;

  // The head reserves the free area at its end; the real bytes take its
  // place.
  record.Ifd0.FreeByteCounts = area.size;
  place.run->Area.KMetaTotalBytes = kmeta.size;
  SetPlannedBits(plan, scan);  // FreeOffsets and FreeByteCounts
  ExifLayout layout;
  result = BuildExif(scan, record, kExifTiffHeadMode, &head, &layout);
  if (result != XIF_OK) return result;
  if (layout.FreeAreaSize != area.size || head.size < area.size) return XIF_ERR_FORMAT;
  result = Join(head, head.size - area.size, area, &joined);
  if (result != XIF_OK) return result;

  return ReplaceTiffHead(old.strips.block.get(), old.strips.size, joined.block.get(), joined.size,
                         out->Receive(), out_size);
}

}  // namespace

EditPlan KMetaRootPlan(Container container, KMetaForm form) {
  const bool ex = form == KMetaForm::kEx;
  EditPlan plan;
  plan.mpf_offsets_refreshed = true;
  switch (container) {
    case Container::kTiff:
      // The free area is written again from the KMETA run, and IFD0 names it.
      plan.rebuild = Rebuild::kTiffHead;
      plan.free_area = FreeAreaFate::kKMetaRebuilt;
      SetBit(plan.ifd0_tags, ifd_tag::kFreeOffsets);
      SetBit(plan.ifd0_tags, ifd_tag::kFreeByteCounts);
      break;
    case Container::kJpeg:
      plan.rebuild = Rebuild::kJpegHead;
      plan.new_segments = new_segment::kKMeta | (ex ? new_segment::kMpf : 0);
      plan.clip_tags = ex;  // the long-text form sets the clip reference anew
      break;
    case Container::kQuickTime:
      if (!ex) return EditPlan();  // the plain forms take JPEG and TIFF files only
      plan.rebuild = Rebuild::kQuickTimeKest;
      plan.new_segments = new_segment::kKMeta;
      plan.clip_tags = true;
      break;
    default:
      return EditPlan();
  }
  return plan;
}

uint32_t SjisCutLength(const ByteView& text, uint32_t limit) {
  if (text.size() <= limit) return static_cast<uint32_t>(text.size());
  uint32_t at = 0;
  while (at < limit) {
    uint8_t b = text.U8OrZero(at);
    const uint32_t step = IsSjisLead(b) ? 2 : 1;
    if (step > limit - at) break;
    at += step;
  }
  return at;
}

ResultCode ReadKMetaRoot(MemBlock block, uint32_t size, KMetaForm form, const KMetaRootOut& out) {
  *out.count = 0;
  *out.charset = 0;
  *out.names_length = 0;
  *out.text_length = 0;
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  KMetaParse parse;
  result = parse.Start(locked.View(size), form);
  if (result != XIF_OK) return result;
  result = parse.Parse();
  locked.Unlock();
  if (result != XIF_OK) return result;
  if ((parse.options() & opt::kFirstSegmentRead) == 0) return XIF_ERR_NO_ITEM;

  const KMetaArea& a = parse.area();
  const uint16_t charset = KMetaCharsetOf(a.CharacterSet);
  ByteView text(a.Text, std::min<uint32_t>(a.TextLength, sizeof a.Text));
  if (parse.kind() != KMetaKind::kTiff && a.LongTextLength != 0) {
    const ByteView long_text(a.LongText, std::min<uint32_t>(a.LongTextLength, sizeof a.LongText));
    if (form == KMetaForm::kEx) {
      text = long_text;
    } else {
      const uint32_t cut = charset == XIF_CHARSET_SJIS
                               ? SjisCutLength(long_text, kKMetaPlainLongTextCut)
                               : std::min<uint32_t>(a.LongTextLength, kKMetaPlainLongTextCut);
      text = long_text.FirstUpTo(cut);
    }
  }
  const uint16_t names_length = static_cast<uint16_t>(std::min<uint32_t>(a.NamesLength, kKMetaNamesBuffer));
  // The caller reads N entries: the table as read, zero entries where the
  // file has none (the record's room is zero there).
  const uint32_t relations_length = 4u * std::min<uint32_t>(a.EntryCount, kKMetaMaxEntries);

  *out.count = a.EntryCount;
  *out.charset = charset;
  *out.names_length = names_length;
  ByteView(a.Names, names_length).CopyIfInside(0, names_length, out.names);
  *out.text_length = static_cast<uint16_t>(text.size());
  text.CopyIfInside(0, text.size(), out.text);
  // The entries are in host order in the record, as the caller receives them.
  ByteView(a.Relations, relations_length).CopyIfInside(0, relations_length, out.relations);
  return XIF_OK;
}

ResultCode WriteKMetaRoot(MemBlock* block, uint32_t* size, KMetaForm form, const KMetaRootIn& in) {
  LockedBlock locked;
  ResultCode result = LockImage(*block, *size, &locked);
  if (result != XIF_OK) return result;
  KMetaParse parse;
  result = parse.Start(locked.View(*size), form);
  if (result != XIF_OK) return result;
  result = CheckRoot(in, TextRoomOf(form, parse.kind()));
  if (result != XIF_OK) return result;

  // Carry-over mode: every continuation segment lands raw in the collect
  // block and is written back behind the new first segment.
  OwnedBlock collect;
  result = parse.PrepareCollect(*size, 0, 0, &collect);
  if (result != XIF_OK) return result;
  result = parse.Parse();
  if (result != XIF_OK) return result;
  const EditPlan plan = KMetaRootPlan(ContainerOf(parse.kind()), form);
  OldImage old;
  result = ReadOldImage(parse, plan, &old);
  if (result != XIF_OK) return result;

  // The old image stays locked while the new one is built: the JPEG
  // rebuild reads its free area and head from it.
  SetRoot(form, parse.kind(), in, parse.place());
  OwnedBlock rebuilt;
  uint32_t rebuilt_size = 0;
  switch (parse.kind()) {
    case KMetaKind::kJpeg:
      result = RebuildJpeg(parse, plan, old, *block, *size, &rebuilt, &rebuilt_size);
      break;
    case KMetaKind::kTiff:
      result = RebuildTiff(parse, plan, old, &rebuilt, &rebuilt_size);
      break;
    case KMetaKind::kQuickTime:
      result = RebuildMovie(parse, *block, *size, &rebuilt, &rebuilt_size);
      break;
  }
  if (result != XIF_OK) return result;
  locked.Unlock();
  ReplaceCallerBlock(block, size, rebuilt, rebuilt_size);
  return XIF_OK;
}

}  // namespace molva
