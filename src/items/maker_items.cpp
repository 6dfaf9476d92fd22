// maker_items.cpp - the maker note and the serial number for callers (see
// maker_items.h).
#include "items/maker_items.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/blocks.h"
#include "core/container.h"
#include "core/tag_bits.h"
#include "items/item_records.h"
#include "maker/maker_note.h"

namespace molva {

namespace {

// A new block holding the bytes.
ResultCode HandOut(const ByteView& bytes, uint32_t offset, MemBlock* out, uint32_t* out_size,
                   uint32_t* out_offset) {
  // Nothing has been written to the outputs at this point, so they keep the zeros GetMakerNoteMem
  // gave them.
  if (bytes.empty()) return XIF_ERR_NO_ITEM;
  OwnedBlock block;
  if (!block.Allocate(static_cast<uint32_t>(bytes.size()))) return XIF_ERR_MEMORY;
  {
    // The inner scope ends the lock before Release passes the block to the caller, who then owns
    // it.
    LockedBlock locked(block.get());
    if (!locked.ok()) return XIF_ERR_MEMORY;
    locked.Bytes().PutView(0, bytes);
  }
  *out = block.Release();
  *out_size = static_cast<uint32_t>(bytes.size());
  *out_offset = offset;
  return XIF_OK;
}

// The maker-note chunk of a TIFF file's free area: KINFO's before the free
// area's own item.
ByteView FreeAreaMakerNote(const TiffScanState& scan, const TiffRecord& record, uint32_t* offset) {
  // The KINFO flags are kept in a word of the Ifd0Tags array, next to the tag bits that HasBit
  // tests below.
  const uint32_t kinfo_flags = scan.Ifd0Tags[ifd_tag::kFreeAreaKInfoFlagsWord];
  const FreeAreaItems& items = record.Ifd0.FreeArea;
  // Both bits are required: a KINFO that was read but has no maker-note chunk falls through to the
  // free area's own item.
  if ((kinfo_flags & kinfo_flag::kKInfoRead) != 0 && (kinfo_flags & kinfo_flag::kMakerNoteChunk) != 0) {
    const KInfoArea& kinfo = items.KMeta.KInfo;
    *offset = kinfo.ChunkOffset;
    // The view points into the record, so it is valid only while the record lives. The cap keeps
    // it inside ChunkData when ChunkSize is larger than the array; such a note comes out cut to
    // the array's size.
    return ByteView(kinfo.ChunkData, std::min<uint32_t>(kinfo.ChunkSize, sizeof kinfo.ChunkData));
  }
  if (HasBit(scan.Ifd0Tags, ifd_tag::kFreeAreaMakerNote)) {
    *offset = items.MakerNoteCopyOffset;
    return ByteView(items.MakerNoteCopy,
                    std::min<uint32_t>(items.MakerNoteCopySize, sizeof items.MakerNoteCopy));
  }
  return ByteView();
}

}  // namespace

// Hands out a copy of the maker note in a new block, taken from the Exif IFD of a JPEG or from the
// free area of a TIFF; other containers, movies included, give XIF_ERR_FORMAT. The outputs are
// zeroed first, so they hold no stale handle after a failure.
ResultCode GetMakerNoteMem(MemBlock block, uint32_t size, MemBlock* out, uint32_t* out_size,
                           uint32_t* out_offset) {
  *out = 0;
  *out_size = 0;
  *out_offset = 0;
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  const ByteView image = locked.View(size);
  auto r = NewItemRecords();
  switch (DetectContainer(image)) {
    case Container::kJpeg: {
      result = ParseJpeg(image, *r);
      // A JPEG without Exif data passes here and ends as XIF_ERR_NO_ITEM at the tag test below.
      if (result != XIF_OK && result != XIF_WARN_JPEG && result != XIF_ERR_NO_EXIF) return result;
      if (!HasBit(r->jpeg.Scan.Tiff.ExifTags, exif_tag::kMakerNote)) return XIF_ERR_NO_ITEM;
      const ExifIfdRecord& exif = r->jpeg.Record.Tiff.ExifIfd;
      return HandOut(MakerNoteBytes(exif), exif.MakerNoteOffset, out, out_size, out_offset);
    }
    case Container::kTiff: {
      result = ParseTiff(image, *r);
      if (result != XIF_OK && result != XIF_WARN_JPEG && result != XIF_WARN_TIFF) return result;
      // Stays 0 when neither source has a note; HandOut then stops at the empty view.
      uint32_t offset = 0;
      const ByteView note = FreeAreaMakerNote(r->tiff.Scan, r->tiff.Record, &offset);
      return HandOut(note, offset, out, out_size, out_offset);
    }
    default:
      return XIF_ERR_FORMAT;
  }
}

ResultCode GetMakerNoteFile(const char* file_name, MemBlock* out, uint32_t* out_size, uint32_t* out_offset,
                            FileReading reading) {
  return QueryFile(file_name, ReadingMode(reading, LoadMode::kFile), [&](MemBlock block, uint32_t size) {
    return GetMakerNoteMem(block, size, out, out_size, out_offset);
  });
}

// The caller's buffer must hold kSerialNumberSize bytes. It is written only on success, and TIFF
// files are refused with XIF_ERR_FORMAT.
ResultCode GetSerialNumberMem(MemBlock block, uint32_t size, uint8_t* serial) {
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  const ByteView image = locked.View(size);
  auto r = NewItemRecords();
  switch (DetectContainer(image)) {
    case Container::kJpeg:
      result = ParseJpeg(image, *r);
      // Tolerated results become XIF_OK because the check behind the switch returns every other
      // value. The movie branch does not tolerate XIF_ERR_NO_EXIF.
      if (result == XIF_WARN_JPEG || result == XIF_ERR_NO_EXIF) result = XIF_OK;
      break;
    case Container::kQuickTime:
      result = ParseMovieImage(image, *r);
      if (result == XIF_WARN_JPEG || result == XIF_WARN_QUICKTIME) result = XIF_OK;
      break;
    default:
      return XIF_ERR_FORMAT;
  }
  if (result != XIF_OK) return result;
  // Both branches leave their Exif data in the JPEG record, so one path serves both containers.
  const ExifIfdRecord& exif = r->jpeg.Record.Tiff.ExifIfd;
  MakerNoteFlags flags;
  auto note = std::make_unique<MakerNoteRecord>();
  result = ReadRecordMakerNote(exif, flags, *note);
  if (result != XIF_OK) return result;
  if ((flags.MakerNote & maker_note_bit::kSerialNumber) == 0) return XIF_ERR_NO_SERIAL;
  // Copies a fixed number of raw bytes and adds no terminator.
  std::memcpy(serial, note->SerialNumber, kSerialNumberSize);
  return XIF_OK;
}

ResultCode GetSerialNumberFile(const char* file_name, uint8_t* serial, FileReading reading) {
  return QueryFile(file_name, ReadingMode(reading, LoadMode::kFile),
                   [&](MemBlock block, uint32_t size) { return GetSerialNumberMem(block, size, serial); });
}

}  // namespace molva
