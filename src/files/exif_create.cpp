// exif_create.cpp - a plain JPEG made an Exif file of format type 3, and
// the snapshot of a JPEG's records that serves as its template (see
// file_ops.h).
#include <cstring>
#include <memory>

#include "core/blocks.h"
#include "core/loader.h"
#include "core/records.h"
#include "core/tag_bits.h"
#include "core/templates.h"
#include "files/file_ops.h"
#include "identify/checks.h"
#include "identify/identify.h"
#include "write/exif_writer.h"
#include "write/jpeg_transform.h"
#include "write/maker_codes.h"
#include "write/splice.h"

namespace molva {
namespace {

// The records of a new format-3 file: the template's when one is given,
// else the format-3 defaults.
ResultCode StartRecords(MemBlock template_snapshot, JpegSnapshot& records) {
  if (template_snapshot == 0) {
    return ApplyJpegTemplate(XIF_FORMAT_3, records.Scan.Tiff, records.Record.Tiff);
  }
  if (platform::MemSize(template_snapshot) < sizeof(JpegSnapshot)) return XIF_ERR_PARAM;
  {
    LockedBlock locked(template_snapshot);
    if (!locked.ok()) return XIF_ERR_MEMORY;
    locked.View().CopyIfInside(0, sizeof records, &records);
  }
  // The handles a snapshot holds belonged to the parse that made it.
  TiffRecord& tiff = records.Record.Tiff;
  tiff.ThumbnailBlock = 0;
  tiff.ThumbnailSize = 0;
  tiff.MakerNoteCopyBuffer = 0;
  tiff.MakerNoteCopySize = 0;
  uint32_t warnings = 0;
  return ApplyJpegRules(XIF_FORMAT_3, records.Scan, records.Record, &warnings) == XIF_OK ? XIF_OK
                                                                                         : XIF_ERR_FORMAT;
}

}  // namespace

ResultCode CreateExifFromJpegMem(MemBlock block, uint32_t size, MemBlock template_snapshot, MemBlock* out,
                                 uint32_t* out_size) {
  *out = 0;
  *out_size = 0;
  // Only a JPEG without Exif data that is otherwise what the earliest
  // cameras wrote (640 x 480, standard tables, 4:2:2): no warning bit.
  uint16_t warnings = 0;
  ResultCode r = CheckFormat3Mem(block, size, &warnings);
  if (r == XIF_ERR_PARAM || r == XIF_ERR_MEMORY) return r;
  if (r != XIF_ERR_NO_EXIF || warnings != 0) return XIF_ERR_FORMAT;

  auto records = std::make_unique<JpegSnapshot>();
  r = StartRecords(template_snapshot, *records);
  if (r != XIF_OK) return r;
  TiffScanState& scan = records->Scan.Tiff;
  TiffRecord& tiff = records->Record.Tiff;
  if (!HasBit(scan.ExifTags, exif_tag::kCompressedBitsPerPixel)) {
    tiff.ExifIfd.CompressedBitsPerPixel = Rational{4, 1};
    SetBit(scan.ExifTags, exif_tag::kCompressedBitsPerPixel);
  }
  // An empty user comment of character code 0.
  std::memset(tiff.ExifIfd.UserCommentCode, 0, sizeof tiff.ExifIfd.UserCommentCode);
  std::memset(tiff.ExifIfd.UserComment, 0, sizeof tiff.ExifIfd.UserComment);
  SetBit(scan.ExifTags, exif_tag::kUserComment);
  r = StampMakerCodes(XIF_FORMAT_3, 2, scan, tiff);
  if (r != XIF_OK) return r;

  OwnedBlock app1;
  uint32_t app1_size = 0;
  r = BuildExifBlock(app1.Receive(), &app1_size, kExifApp1Mode, scan, tiff, 0, 0);
  if (r != XIF_OK) return r;
  OwnedBlock image;
  uint32_t image_size = 0;
  r = ReplaceJpegHead(block, size, app1.get(), app1_size, 0, image.Receive(), &image_size);
  if (r != XIF_OK) return r;
  MemBlock handle = image.Release();
  r = ChangeSegmentOrder(&handle, image_size);
  image.Reset(handle);
  if (r != XIF_OK) return r;
  *out_size = image_size;
  *out = image.Release();
  return XIF_OK;
}

ResultCode CreateExifFromJpegFile(const char* source_name, const char* target_name,
                                  MemBlock template_snapshot) {
  LoadedFile source;
  ResultCode r = Load(source_name, LoadMode::kWhole, &source);
  if (r != XIF_OK) return r;
  OwnedBlock made;
  uint32_t made_size = 0;
  r = CreateExifFromJpegMem(source.block.get(), source.size, template_snapshot, made.Receive(), &made_size);
  source.block.Reset();
  if (r != XIF_OK) return r;
  const char* target = target_name != nullptr ? target_name : source_name;
  return WriteFileFromBlock(made.get(), made_size, target, ExistingFile::kReplace);
}

ResultCode SnapshotOfJpeg(MemBlock block, uint32_t size, MemBlock* snapshot) {
  *snapshot = 0;
  LockedBlock locked;
  ResultCode r = LockImage(block, size, &locked);
  if (r != XIF_OK) return r;
  auto parse = std::make_unique<JpegSnapshot>();
  {
    ScopedRelease release(parse->Record);
    uint16_t format_type = 0;
    uint32_t warnings = 0;
    r = IdentifyJpeg(locked.View(size), &format_type, &warnings, parse->Scan, parse->Record);
  }
  if (r == XIF_ERR_NO_EXIF) return XIF_ERR_FORMAT;
  if (r != XIF_OK && r != XIF_WARN_JPEG) return r;
  // The thumbnail copy was released with the parse: the snapshot holds no
  // handle.
  parse->Record.Tiff.ThumbnailBlock = 0;
  parse->Record.Tiff.ThumbnailSize = 0;
  OwnedBlock made;
  if (!made.Allocate(sizeof(JpegSnapshot))) return XIF_ERR_MEMORY;
  {
    LockedBlock target(made.get());
    if (!target.ok()) return XIF_ERR_MEMORY;
    target.Bytes().PutBytes(0, parse.get(), sizeof(JpegSnapshot));
  }
  *snapshot = made.Release();
  return XIF_OK;
}

}  // namespace molva
