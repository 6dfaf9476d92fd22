// modify_format.cpp - a format type 4 JPEG image turned into a format type
// 3 image (see jpeg_transform.h).
//
// Every read and write goes through views: the copy of the image, and
// inside it the TIFF data of the Exif APP1 segment, which bounds every
// offset found in the IFDs.
#include <algorithm>

#include "core/blocks.h"
#include "core/bytes.h"
#include "core/container.h"
#include "core/exif_tags.h"
#include "core/ifd_walk.h"
#include "core/jpeg_segments.h"
#include "identify/checks.h"
#include "platform/platform.h"
#include "write/jpeg_transform.h"
#include "write/output_block.h"

namespace molva {

namespace {

constexpr size_t kMarkTextBytes = 64;
constexpr char kMark[8] = {'M', 'D', '4', '9', '2', '1', ':', '\0'};

// The result limit for a source size.
uint32_t ResultLimit(uint32_t source_size) {
  if (source_size <= 57344) return 40960;
  if (source_size <= 98304) return 81920;
  return 163840;
}

// The first Exif APP1 segment of the head (its payload "Exif" and two zero
// bytes, or a TIFF header; an XMP APP1 is passed over).
struct Head {
  size_t app1_at = 0;  // of the marker
  size_t app1_size = 0;
  size_t tiff_start = 0;  // in the image
  size_t tiff_size = 0;
};

ResultCode ReadHead(const ByteView& image, Head* head) {
  bool have_app1 = false;
  ResultCode result = WalkJpegHead(image, [&](const JpegSegment& s) {
    if (s.marker != jpeg_marker::kApp1 || have_app1) return;
    ByteOrder order;
    const size_t prefix = s.payload.Equals(0, "Exif\0\0", 6) ? 6 : 0;
    if (!TiffByteOrderOf(s.payload.FromOrEmpty(prefix), &order)) return;
    head->app1_at = s.offset;
    head->app1_size = s.size();
    head->tiff_start = s.offset + 4 + prefix;
    head->tiff_size = s.payload.size() - prefix;
    have_app1 = true;
  });
  if (result != XIF_OK) return result;
  return have_app1 ? XIF_OK : XIF_ERR_FORMAT;
}

// An IFD of the TIFF data: its entry count and where its next-IFD offset
// lies; false when the entries do not lie inside.
struct Ifd {
  uint32_t offset = 0;
  uint16_t count = 0;
  size_t next_at = 0;  // the next-IFD offset's position
};

bool ReadIfd(const ByteView& tiff, ByteOrder order, uint32_t offset, Ifd* ifd) {
  ifd->offset = offset;
  if (!tiff.U16(offset, order, &ifd->count)) return false;
  ifd->next_at = size_t{offset} + 2 + kIfdEntrySize * ifd->count;
  return tiff.Contains(ifd->next_at, 4);
}

// The first entry with the tag; false when the IFD has none.
bool FindEntry(const ByteView& tiff, ByteOrder order, const Ifd& ifd, uint16_t tag, IfdEntry* entry) {
  bool found = false;
  ForEachIfdEntry(tiff, order, size_t{ifd.offset} + 2, ifd.count, [&](const IfdEntry& e) -> ResultCode {
    if (e.tag != tag) return XIF_OK;
    *entry = e;
    found = true;
    return XIF_ERR_NO_ITEM;  // found: the walk ends
  });
  return found;
}

// The value of a pointer entry (an IFD offset), when the IFD has it.
bool PointerOf(const ByteView& tiff, ByteOrder order, const Ifd& ifd, uint16_t tag, uint32_t* offset) {
  IfdEntry e;
  if (!FindEntry(tiff, order, ifd, tag, &e)) return false;
  *offset = e.value;
  return true;
}

// Where the maker note's bytes lie in the TIFF data: in the entry's value
// field when they are 4 or fewer, else at the offset it holds.
bool MakerNoteBytes(const ByteView& tiff, ByteOrder order, const Ifd& exif, size_t* start, size_t* count) {
  IfdEntry e;
  if (!FindEntry(tiff, order, exif, tag_number::kMakerNote, &e)) return false;
  const size_t location = e.count > 4 ? e.value : e.field;
  if (!tiff.Contains(location, e.count)) return false;
  *start = location;
  *count = e.count;
  return true;
}

// Marks the maker note [start, start + count) of the TIFF data as written
// for format 3; a mark that does not fit the note is not written.
void MarkMakerNote(MutableByteView tiff, size_t start, size_t count) {
  MutableByteView note;
  if (!tiff.Sub(start, count, &note)) return;
  // The first 64 bytes, read as a text that ends at its first zero byte.
  const ByteView bytes = note.view().FirstUpTo(kMarkTextBytes);
  size_t text = bytes.Find(0, 0);
  if (text == kNotFound) text = bytes.size();
  const ByteView head = bytes.FirstUpTo(text);
  for (size_t i = 0; i + 4 <= head.size(); ++i) {
    if (head.Equals(i, "Md49", 4)) {
      note.PutBytes(i + 4, "21", 2);
      return;
    }
  }
  const size_t colon = head.Find(0, ':');
  note.PutBytes(colon == kNotFound ? 0 : colon, kMark, sizeof kMark);
}

struct Converted {
  uint32_t size = 0;  // the image behind its EOI
  bool thumbnail_removed = false;
};

// Marks the maker note and removes the thumbnail in the copy; then finds
// the end of the image.
ResultCode Convert(MutableByteView image, Converted* c) {
  Head head;
  ResultCode result = ReadHead(image.view(), &head);
  if (result != XIF_OK) return result;
  MutableByteView tiff;
  tiff = image.SubOrEmpty(head.tiff_start, head.tiff_size);
  const ByteView tv = tiff.view();
  ByteOrder order;
  TiffByteOrderOf(tv, &order);
  uint32_t ifd0_offset = 0;
  Ifd ifd0;
  if (!tv.U32(4, order, &ifd0_offset) || !ReadIfd(tv, order, ifd0_offset, &ifd0)) return XIF_ERR_FORMAT;

  // What must lie before IFD1: IFD0's entries, the IFDs it and the Exif IFD
  // point to, and the maker note. Pointers that lead outside the TIFF data
  // name nothing (the IFD reader reads nothing there either).
  uint64_t structure_end = ifd0.next_at + 4;
  auto pointed_ifd = [&](const Ifd& parent, uint16_t tag, Ifd* ifd) {
    uint32_t offset = 0;
    if (!PointerOf(tv, order, parent, tag, &offset) || !ReadIfd(tv, order, offset, ifd)) return false;
    structure_end = std::max<uint64_t>(structure_end, ifd->next_at + 4);
    return true;
  };
  Ifd exif, other;
  if (pointed_ifd(ifd0, tag_number::kExifIfdPointer, &exif)) {
    size_t note_start = 0, note_count = 0;
    if (MakerNoteBytes(tv, order, exif, &note_start, &note_count)) {
      MarkMakerNote(tiff, note_start, note_count);
      structure_end = std::max<uint64_t>(structure_end, uint64_t{note_start} + note_count);
    }
    pointed_ifd(exif, tag_number::kInteroperabilityIfdPointer, &other);
  }
  pointed_ifd(ifd0, tag_number::kGPSInfoIfdPointer, &other);

  uint32_t ifd1_offset = tv.U32OrZero(ifd0.next_at, order);
  size_t app1_end = head.app1_at + head.app1_size;
  if (ifd1_offset != 0) {
    if (ifd1_offset < structure_end || ifd1_offset >= tv.size()) return XIF_ERR_FORMAT;
    tiff.PutU32(ifd0.next_at, order, 0);
    // The segment ends where IFD1 started: marker, length field and the
    // bytes before the TIFF header, then the TIFF data up to IFD1.
    const size_t new_end = head.tiff_start + ifd1_offset;
    image.PutU16(head.app1_at + 2, ByteOrder::kBig, static_cast<uint16_t>(new_end - head.app1_at - 2));
    image.Move(new_end, app1_end, image.size() - app1_end);
    app1_end = new_end;
    c->thumbnail_removed = true;
  }

  // The end of the image: behind the first EOI that follows the SOS
  // segment (which now lies where the move put it).
  const ByteView moved = image.view();
  size_t scan_data = 0;
  result = WalkJpegHead(
      moved, [&](const JpegSegment& s) { scan_data = s.end(); }, app1_end);
  if (result != XIF_OK) return result;
  const size_t eoi = moved.FindPair(scan_data, 0xFF, 0xD9);
  if (eoi == kNotFound) return XIF_ERR_FORMAT;
  c->size = static_cast<uint32_t>(eoi + 2);
  return XIF_OK;
}

// A new block of `allocated` bytes holding the first `size` bytes of the
// source.
ResultCode CopyOf(MemBlock source, uint32_t size, uint32_t allocated, OwnedBlock* copy) {
  LockedBlock from;
  ResultCode result = LockImage(source, size, &from);
  if (result != XIF_OK) return result;
  if (!copy->Allocate(allocated)) return XIF_ERR_MEMORY;
  LockedBlock to(copy->get());
  if (!to.ok()) {
    copy->Reset();
    return XIF_ERR_MEMORY;
  }
  to.Bytes().PutView(0, from.View(size));
  return XIF_OK;
}

}  // namespace

ResultCode ModifyToFormat3(uint32_t mode, MemBlock source, uint32_t source_size, uint16_t* flag,
                           MemBlock* out, uint32_t* out_size) {
  *flag = 0;
  *out = 0;
  *out_size = 0;
  if (mode != kModifyToFormat3Mode) return XIF_ERR_PARAM;
  uint16_t format_type = 0, file_kind = 0;
  uint32_t warnings = 0;
  ResultCode result = DetectMem(source, source_size, &format_type, &warnings, &file_kind);
  if (result == XIF_WARN_JPEG || result == XIF_ERR_NO_EXIF) return XIF_ERR_FORMAT;
  if (result != XIF_OK) return result;

  OwnedBlock copy;
  if (format_type == XIF_FORMAT_3) {
    result = CopyOf(source, source_size, source_size, &copy);
    if (result != XIF_OK) return result;
    *out = copy.Release();
    *out_size = source_size;
    return XIF_OK;
  }
  if (format_type != XIF_FORMAT_4) return XIF_ERR_PARAM;
  result = CheckLoadableMem(source, source_size, XIF_FORMAT_3, &warnings, &file_kind);
  if (result == XIF_WARN_JPEG) return XIF_ERR_FORMAT;
  if (result != XIF_OK) return result;
  if (file_kind != XIF_KIND_JPEG) return XIF_ERR_FORMAT;

  const uint64_t rounded = RoundUpTo1024(source_size);
  if (rounded > UINT32_MAX) return XIF_ERR_MEMORY;
  result = CopyOf(source, source_size, static_cast<uint32_t>(rounded), &copy);
  if (result != XIF_OK) return result;
  Converted converted;
  {
    LockedBlock locked(copy.get());
    if (!locked.ok()) return XIF_ERR_MEMORY;
    MutableByteView image;
    image = locked.Bytes().SubOrEmpty(0, source_size);
    result = Convert(image, &converted);
    if (result != XIF_OK) return result;
    if (converted.size > ResultLimit(source_size)) return XIF_ERR_FORMAT;
    // The discarded bytes become padding up to a multiple of 1024.
    const uint64_t padded = RoundUpTo1024(converted.size);
    locked.Bytes().Fill(converted.size, static_cast<size_t>(padded - converted.size), kImagePadByte);
    *out_size = static_cast<uint32_t>(padded);
  }
  MemBlock shrunk = platform::MemReAlloc(copy.get(), *out_size, platform::kMemMoveable);
  if (shrunk != 0 && shrunk != copy.get()) {
    copy.Release();
    copy.Reset(shrunk);
  }
  *flag = converted.thumbnail_removed ? 1 : 0;
  *out = copy.Release();
  return XIF_OK;
}

EditPlan Format3Plan(Container container) {
  EditPlan plan;
  if (container == Container::kJpeg) plan.rebuild = Rebuild::kJpegTrim;
  return plan;
}

}  // namespace molva
