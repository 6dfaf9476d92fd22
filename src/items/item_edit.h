// item_edit.h - the edit pattern that every setter of a single item
// follows, and the Exif edits of JPEG and TIFF images that they share.
//
// A memory form locks the caller's image, parses it into records local to
// the call, changes the item and builds the new image in a new block; only
// when all of that succeeded is the caller's block freed and replaced by
// the new one (handle and size). An edit that changes chunk bytes in place
// (the RIFF updates) checks everything before it writes, so a failed edit
// leaves the caller's image as it was in both cases. A file form loads the
// whole file (never a QuickTime skeleton), runs the memory form and writes
// the block back through a temporary file only when it returned 0.
#pragma once

#include <cstdint>
#include <memory>

#include "core/blocks.h"
#include "core/bytes.h"
#include "core/loader.h"
#include "core/records.h"
#include "identify/identify.h"
#include "molva.h"
#include "write/edit_plan.h"

namespace molva {

// What an edit produced: a new image that is to replace the caller's block,
// or none when the edit changed the caller's block in place.
struct EditResult {
  OwnedBlock image;
  uint32_t size = 0;
};

// The frame of an editing memory form: 21 for a null handle or size
// pointer or a stated size larger than the block, 16 when the block cannot
// be locked; else edit(image, handle, size, result) runs on the locked
// image (image is its first size bytes) and, when it returns 0 with a new
// image, that image replaces the caller's block once the lock is released.
// On failure the caller's handle and size are unchanged.
template <class Edit>
ResultCode EditImageMem(MemBlock* block, uint32_t* size, Edit&& edit) {
  if (block == nullptr || size == nullptr) return XIF_ERR_PARAM;
  EditResult result;
  {
    LockedBlock locked;
    ResultCode r = LockImage(*block, *size, &locked);
    if (r != XIF_OK) return r;
    r = edit(locked.View(*size), *block, *size, result);
    if (r != XIF_OK) return r;
  }
  if (result.image) ReplaceCallerBlock(block, size, result.image, result.size);
  return XIF_OK;
}

// The frame of an editing file form: loads the whole file under the edit
// lock (FileEdit), runs edit_mem(&handle, &size) on it, writes the block
// back over the file only when that returned 0, and frees the block on
// every path. The loader's, the memory form's and the writer's results.
template <class EditMem>
ResultCode EditImageFile(const char* file_name, EditMem&& edit_mem) {
  FileEdit edit;
  LoadedFile file;
  ResultCode r = edit.Load(file_name, &file);
  if (r != XIF_OK) return r;
  MemBlock handle = file.block.Release();
  r = edit_mem(&handle, &file.size);
  file.block.Reset(handle);  // the memory form may have replaced the block
  if (r != XIF_OK) return r;
  return edit.Replace(file.block.get());
}

// Parses a JPEG image for an edit: identified in detect mode; 42 (no Exif
// data) gives 37, 41 counts as success, any other failure is returned.
// The caller releases the record.
ResultCode ParseJpegForEdit(const ByteView& image, JpegParse& parse);

// Parses a TIFF image for an edit. The setters write format type 4 TIFF
// files only, so the file is judged by the format-4 rules: 0 is a format
// type 4 file; the warnings 41 and 44 (the file deviates from them: a
// format type 7 or 8 file, or one without an Exif IFD) give 37; other
// failures are returned. The caller releases the record.
ResultCode ParseTiffForEdit(const ByteView& image, TiffSnapshot& parse);

// The bytes of the old IFD0 free area that a rebuilt Exif head carries
// over (the maker's KMETA and KINFO segments, the free-area maker note and
// user comment), with the byte order of the file they come from. Taken
// from the old image before the record is serialised for the first time
// (the serialiser moves FreeOffsets), and handed to every head built from
// the record. Empty when IFD0 names no free area or it does not lie inside
// the old TIFF data (of a JPEG image: the TIFF data of its one Exif APP1).
struct CarriedFreeArea {
  ByteView bytes;
  ByteOrder order = ByteOrder::kBig;
};
CarriedFreeArea JpegFreeArea(const ByteView& image, const TiffScanState& scan, const TiffRecord& record);
CarriedFreeArea TiffFreeArea(const ByteView& image, const TiffScanState& scan, const TiffRecord& record);

// Serialises the record (BuildExifBlock in the mode given, with the record's
// thumbnail) into a new head and copies the carried free area into the
// place reserved for it (as many bytes: the record keeps FreeByteCounts),
// the sizes of its items written in the old byte order rewritten for the
// big-endian head so that they read back. The result of BuildExifBlock; 16
// when the head cannot be locked.
ResultCode BuildExifHead(uint32_t mode, const CarriedFreeArea& free_area, TiffScanState& scan,
                         TiffRecord& record, OwnedBlock* head, uint32_t* head_size);

// The new JPEG image after the record of the old one (image, the first
// size bytes of handle) was changed: a new Exif APP1 from the record (with
// its thumbnail) replaces the old one, and ReplaceJpegHead carries the
// other segments over. The bytes of a free area that the old IFD0 names
// are carried into the place the new APP1 reserves for it. The results of
// BuildExifBlock and ReplaceJpegHead.
ResultCode RebuildJpeg(const ByteView& image, MemBlock handle, uint32_t size, JpegParse& parse,
                       EditResult& out);

// The new TIFF image after the record was changed: IFD0's strips gathered
// behind a new head (with the thumbnail and IFD0's free area carried over,
// the sizes of its items rewritten for the big-endian head). The results
// of GatherTiffStrips, BuildExifBlock and ReplaceTiffHead.
ResultCode RebuildTiff(const ByteView& image, TiffSnapshot& parse, EditResult& out);

// The edit of one Exif item by its plan (ExifItemPlan with the item's
// presence bits): parse, change(TiffRecord&) sets the item, the plan's
// bits are set, and the head is rebuilt as the plan says (kJpegHead:
// RebuildJpeg, kTiffHead: RebuildTiff); a plan of another rebuild is a
// fault of the caller (21).
template <class Change>
ResultCode EditExifItem(const EditPlan& plan, const ByteView& image, MemBlock handle, uint32_t size,
                        Change&& change, EditResult& out) {
  if (plan.rebuild == Rebuild::kJpegHead) {
    auto parse = std::make_unique<JpegParse>();
    ScopedRelease release(parse->Record);
    ResultCode r = ParseJpegForEdit(image, *parse);
    if (r != XIF_OK) return r;
    change(parse->Record.Tiff);
    SetPlannedBits(plan, parse->Scan.Tiff);
    return RebuildJpeg(image, handle, size, *parse, out);
  }
  if (plan.rebuild == Rebuild::kTiffHead) {
    auto parse = std::make_unique<TiffSnapshot>();
    ScopedRelease release(parse->Record);
    ResultCode r = ParseTiffForEdit(image, *parse);
    if (r != XIF_OK) return r;
    change(parse->Record);
    SetPlannedBits(plan, parse->Scan);
    return RebuildTiff(image, *parse, out);
  }
  return XIF_ERR_PARAM;
}

}  // namespace molva
