// drop_maker_note.cpp - an image written again without its maker note (see
// loss_report.h).
#include <memory>

#include "core/blocks.h"
#include "core/container.h"
#include "core/identify.h"
#include "core/ifd_reader.h"
#include "core/scanner.h"
#include "core/tag_bits.h"
#include "maker/kmeta.h"
#include "write/exif_writer.h"
#include "write/loss_report.h"
#include "write/loss_walk.h"
#include "write/splice.h"

namespace molva {
namespace {

// Rebuilds a JPEG, TIFF or QuickTime image so that its Exif data no longer holds a maker note.
// Each Drop function parses the image, clears the MakerNote bit so that BuildExifBlock leaves the
// entry out, and puts the new head in place of the old one. DropMakerNote locks the block, picks
// the function by container and hands the caller a new block only after success. Blocks made on
// the way belong to OwnedBlock or ScopedRelease objects, so early returns free them too.
ResultCode DropFromJpeg(MemBlock block, uint32_t size, const ByteView& image, OwnedBlock* out,
                        uint32_t* out_size) {
  auto parse = std::make_unique<JpegParse>();
  ClearForJpegParse(parse->Scan, parse->Record);
  ResultCode result = ScanJpeg(image, parse->Scan, parse->Record);
  // Set up before the result is checked, so that blocks a failed scan has already attached to the
  // record are released as well.
  ScopedRelease release(parse->Record);
  if (result != XIF_OK) return result;
  TiffRecord& tiff = parse->Record.Tiff;
  ClearBit(parse->Scan.Tiff.ExifTags, exif_tag::kMakerNote);
  MemBlock app1 = 0;
  uint32_t app1_size = 0;
  result = BuildExifBlock(&app1, &app1_size, kExifApp1Mode, parse->Scan.Tiff, tiff, tiff.ThumbnailBlock,
                          tiff.ThumbnailSize);
  OwnedBlock app1_owned(app1);
  if (result != XIF_OK) return result;
  MemBlock rebuilt = 0;
  result = ReplaceJpegHead(block, size, app1, app1_size, 0, &rebuilt, out_size);
  out->Reset(rebuilt);
  return result;
}

// The strips are gathered into a block of their own first. BuildExifBlock then computes
// StripOffsets as if the strips began right at the end of the head, so head and strips must be
// joined without a gap.
ResultCode DropFromTiff(const ByteView& image, OwnedBlock* out, uint32_t* out_size) {
  auto parse = std::make_unique<TiffSnapshot>();
  ClearForTiffParse(parse->Scan, parse->Record);
  ResultCode result = ReadTiffData(image, static_cast<uint32_t>(image.size()), parse->Scan, parse->Record);
  ScopedRelease release(parse->Record);
  if (result != XIF_OK) return result;
  TiffRecord& tiff = parse->Record;
  ClearBit(parse->Scan.ExifTags, exif_tag::kMakerNote);
  MemBlock strips = 0;
  uint32_t strips_size = 0;
  result = GatherTiffStrips(image, tiff, &strips, &strips_size);
  OwnedBlock strips_owned(strips);
  if (result != XIF_OK) return result;
  MemBlock head = 0;
  uint32_t head_size = 0;
  result = BuildExifBlock(&head, &head_size, kExifTiffHeadMode, parse->Scan, tiff, tiff.ThumbnailBlock,
                          tiff.ThumbnailSize);
  OwnedBlock head_owned(head);
  if (result != XIF_OK) return result;
  MemBlock rebuilt = 0;
  result = ReplaceTiffHead(strips, strips_size, head, head_size, &rebuilt, out_size);
  out->Reset(rebuilt);
  return result;
}

// The KEST payload's APP1 without the maker note, joined with the KMETA
// segments carried over (collected while the payload is scanned), in place
// of the payload's first ScanPosition bytes.
ResultCode DropFromMovie(MemBlock block, uint32_t size, const ByteView& image, OwnedBlock* out,
                         uint32_t* out_size) {
  size_t kest = 0, atoms_end = 0;
  uint32_t kest_size = 0;
  if (!loss::FindKest(image, &kest, &kest_size, &atoms_end)) return XIF_ERR_FORMAT;
  ByteView payload;
  // Skips the atom's size and type fields, 4 bytes each in QuickTime, so that the payload starts
  // with the JPEG data ScanJpeg expects.
  image.Sub(kest + 8, kest_size - 8, &payload);
  OwnedBlock collect;
  // The collected segments come out of the payload, which is smaller than the image, so the
  // image's size serves as their room.
  if (!collect.Allocate(size)) return XIF_ERR_MEMORY;
  auto parse = std::make_unique<JpegParse>();
  parse->Scan.KMetaOptions = kmeta_option::kCollect;
  parse->Record.KMeta.Area.KMetaCollectBlock = collect.get();
  ClearForJpegParse(parse->Scan, parse->Record);
  ResultCode result = ScanJpeg(payload, parse->Scan, parse->Record);
  ScopedRelease release(parse->Record);
  if (result != XIF_OK) return result;
  TiffRecord& tiff = parse->Record.Tiff;
  ClearBit(parse->Scan.Tiff.ExifTags, exif_tag::kMakerNote);
  MemBlock app1 = 0, kmeta = 0, joined = 0;
  uint32_t app1_size = 0, kmeta_size = 0, joined_size = 0;
  result = BuildExifBlock(&app1, &app1_size, kExifApp1Mode, parse->Scan.Tiff, tiff, tiff.ThumbnailBlock,
                          tiff.ThumbnailSize);
  OwnedBlock app1_owned(app1);
  // Each later step runs only when the one before it succeeded, but app1, kmeta and joined each
  // get an owner straight away, so a failure halfway still frees what was built.
  if (result == XIF_OK) {
    result = BuildKMetaSegments(&kmeta, &kmeta_size, XIF_KIND_JPEG, parse->Scan.KMetaOptions,
                                parse->Scan.KInfoFlags, parse->Record.KMeta);
  }
  OwnedBlock kmeta_owned(kmeta);
  if (result == XIF_OK) result = JoinBlocks(&joined, &joined_size, app1, app1_size, kmeta, kmeta_size);
  OwnedBlock joined_owned(joined);
  if (result != XIF_OK) return result;
  MemBlock rebuilt = 0;
  result = ReplaceQuickTimeExif(block, size, joined, joined_size, ByteView(), parse->Record.ScanPosition,
                                &rebuilt, out_size);
  out->Reset(rebuilt);
  return result;
}

}  // namespace

ResultCode DropMakerNote(MemBlock* block, uint32_t* size) {
  if (block == nullptr || size == nullptr) return XIF_ERR_PARAM;
  LockedBlock locked;
  ResultCode result = LockImage(*block, *size, &locked);
  if (result != XIF_OK) return result;
  const ByteView image = locked.View(*size);
  OwnedBlock out;
  uint32_t out_size = 0;
  switch (DetectContainer(image)) {
    case Container::kJpeg:
      result = DropFromJpeg(*block, *size, image, &out, &out_size);
      break;
    case Container::kTiff:
      result = DropFromTiff(image, &out, &out_size);
      break;
    case Container::kQuickTime:
      result = DropFromMovie(*block, *size, image, &out, &out_size);
      break;
    default:
      result = XIF_ERR_FORMAT;
      break;
  }
  // The lock must end before ReplaceCallerBlock takes over the caller's block. The view in image
  // looks into that block and is not used after this point.
  locked.Unlock();
  if (result != XIF_OK) return result;
  ReplaceCallerBlock(block, size, out, out_size);
  return XIF_OK;
}

}  // namespace molva
