// readers.cpp - the maker's readers for the scan (see readers.h).
#include "maker/readers.h"

#include "maker/kmeta.h"
#include "maker/maker_note.h"

namespace molva {
namespace {

// On a failed read only *both is written; on XIF_OK the offset and length are written even when
// *both is false, a missing tag giving 0.
ResultCode ClipImageTags(const ExifIfdRecord& exif, uint32_t* offset, uint32_t* length, bool* both) {
  *both = false;
  MakerNoteFlags flags;
  MakerNoteRecord note;
  const ResultCode result = ReadRecordMakerNote(exif, flags, note);
  if (result != XIF_OK) return result;
  // Bits 13 and 14, so 0x6000: a note with tag 0x1004 alone gives 0x2000 and fails the comparison.
  constexpr uint32_t kBoth = maker_note_bit::kClipImageOffset | maker_note_bit::kClipImageLength;
  *both = (flags.MakerNote & kBoth) == kBoth;
  *offset = note.ClipImageOffset;
  *length = note.ClipImageLength;
  return XIF_OK;
}

}  // namespace

const MakerReaders kMakerReaders = {&ReadKMetaApp5, &WalkFreeArea, &ClipImageTags};

}  // namespace molva
