// clip_image.cpp - reading and storing clip images (see clip_image.h).
#include "items/clip_image.h"

#include <utility>

#include "core/blocks.h"
#include "core/container.h"
#include "core/tag_bits.h"
#include "items/clip_reference.h"
#include "items/item_edit.h"
#include "items/item_records.h"
#include "maker/kmeta.h"
#include "media/movie_image.h"
#include "write/dependent_image.h"
#include "write/exif_writer.h"
#include "write/splice.h"

namespace molva {

namespace {

// Asks the scan for a copy of the clip image into the block.
void RequestClipCopy(TiffScanState& scan, TiffRecord& record, MemBlock buffer) {
  SetBit(scan.ExifTags, exif_tag::kMakerNoteCopyRequest);
  record.MakerNoteCopyBuffer = buffer;
}

// Carry-over mode of the KMETA reader: every continuation segment is
// collected raw into a block as large as the image, so that the rebuilt
// segments keep the relation data.
bool PrepareKMetaCarryOver(uint32_t& kmeta_options, KMetaRun& run, uint32_t image_size, OwnedBlock* collect) {
  if (!collect->Allocate(image_size)) return false;
  kmeta_options |= kmeta_option::kCollect;
  run.Area.RequestedRelation = 0;
  run.Area.RequestedChunk = 0;
  run.Area.KMetaCollectBlock = collect->get();
  run.Area.KMetaCollectPtr = 0;
  return true;
}

// Sets the clip tags and serialises the APP1 segment again; its size must
// stay the one the reference was computed with.
ResultCode BuildApp1WithClip(const CarriedFreeArea& free_area, TiffScanState& scan, TiffRecord& record,
                             uint32_t reference, uint32_t length, OwnedBlock* app1, uint32_t app1_size) {
  SetBit(scan.ExifTags, exif_tag::kClipImageTags);
  record.ExifIfd.ClipImageOffset = reference;
  record.ExifIfd.ClipImageLength = length;
  uint32_t size = 0;
  ResultCode result = BuildExifHead(kExifApp1Mode, free_area, scan, record, app1, &size);
  if (result != XIF_OK) return result;
  return size == app1_size ? XIF_OK : XIF_ERR_FORMAT;
}

// The new JPEG image: the APP1 built once for its size, the multi-picture
// and maker segments, the clip reference, the APP1 built again with it,
// the head replaced, the clip put behind the main image and its dependent
// image, and the MPF segment's reference to that image kept true.
ResultCode PutClipJpeg(const EditPlan& plan, const ByteView& image, MemBlock handle, uint32_t size,
                       const ByteView& clip, EditResult& out) {
  auto r = NewItemRecords();
  ScanState& scan = r->jpeg.Scan;
  ImageRecord& record = r->jpeg.Record;
  OwnedBlock collect;
  if (!PrepareKMetaCarryOver(scan.KMetaOptions, record.KMeta, size, &collect)) return XIF_ERR_MEMORY;
  ResultCode result = ParseJpeg(image, *r);
  if (result != XIF_OK && result != XIF_WARN_JPEG && result != XIF_ERR_NO_EXIF) return result;

  const CarriedFreeArea free_area = JpegFreeArea(image, scan.Tiff, record.Tiff);
  DependentImageRef dependent;
  const bool has_dependent = FindDependentImage(image, &dependent);
  OwnedBlock app1, app2, app5;
  uint32_t app1_size = 0, app2_size = 0, app5_size = 0;
  result = BuildExifHead(kExifApp1Mode, free_area, scan.Tiff, record.Tiff, &app1, &app1_size);
  if (result != XIF_OK) return result;
  result =
      BuildMpfSegment(app2.Receive(), &app2_size, kMpfApp2Mode, scan.MpfHeaderBits, scan.MpfTags, record.Mpf);
  if (result != XIF_OK) return result;
  result = BuildKMetaSegments(app5.Receive(), &app5_size, XIF_KIND_JPEG, scan.KMetaOptions, scan.KInfoFlags,
                              record.KMeta);
  if (result != XIF_OK) return result;
  // Old KMETA segments go only when new ones take their place.
  const uint32_t replaced = plan.new_segments & (app5_size != 0 ? ~0u : ~new_segment::kKMeta);

  uint32_t reference = 0;
  result = JpegClipImageOffset(image, replaced, app1_size, app2_size, app5_size, scan, record, &reference);
  if (result != XIF_OK) return result;
  result = BuildApp1WithClip(free_area, scan.Tiff, record.Tiff, reference, static_cast<uint32_t>(clip.size()),
                             &app1, app1_size);
  if (result != XIF_OK) return result;

  OwnedBlock joined, rebuilt;
  uint32_t joined_size = 0, rebuilt_size = 0;
  result = JoinSegmentBlocks(joined.Receive(), &joined_size, app1.get(), app1_size, app2.get(), app2_size,
                             app5.get(), app5_size);
  if (result != XIF_OK) return result;
  result =
      ReplaceJpegHead(handle, size, joined.get(), joined_size, replaced, rebuilt.Receive(), &rebuilt_size);
  if (result != XIF_OK) return result;
  result = AppendClipImage(rebuilt.get(), rebuilt_size, clip, scan, record, out.image.Receive(), &out.size);
  if (result != XIF_OK) return result;
  // The new head may have moved the dependent image relative to the MP
  // header: the new MPF segment is made to find it again.
  if (has_dependent && plan.mpf_offsets_refreshed)
    RefreshDependentImageOffset(dependent, out.image.get(), out.size);
  return XIF_OK;
}

// The new QuickTime image: the KEST atom rewritten with the new APP1 and
// APP5 segments and the clip.
ResultCode PutClipMovie(const ByteView& image, MemBlock handle, uint32_t size, const ByteView& clip,
                        EditResult& out) {
  MovieImage movie;
  ResultCode result = movie.Open(image);
  if (result != XIF_OK) return result;
  if (!movie.whole()) return XIF_ERR_FORMAT;
  auto r = NewItemRecords();
  ScanState& scan = r->movie.Scan;
  ImageRecord& record = r->jpeg.Record;
  OwnedBlock collect;
  if (!PrepareKMetaCarryOver(scan.KMetaOptions, record.KMeta, size, &collect)) return XIF_ERR_MEMORY;
  result = ParseMovie(movie.skeleton(), *r);
  if (result != XIF_OK && result != XIF_WARN_JPEG && result != XIF_WARN_QUICKTIME) return result;

  // The KEST atom holds no free area of its own to carry.
  const CarriedFreeArea no_free_area;
  OwnedBlock app1, app5;
  uint32_t app1_size = 0, app5_size = 0;
  result = BuildExifHead(kExifApp1Mode, no_free_area, scan.Tiff, record.Tiff, &app1, &app1_size);
  if (result != XIF_OK) return result;
  result = BuildKMetaSegments(app5.Receive(), &app5_size, XIF_KIND_JPEG, scan.KMetaOptions, scan.KInfoFlags,
                              record.KMeta);
  if (result != XIF_OK) return result;
  uint32_t reference = 0;
  result = QuickTimeClipImageOffset(app1_size, app5_size, &reference);
  if (result != XIF_OK) return result;
  result = BuildApp1WithClip(no_free_area, scan.Tiff, record.Tiff, reference,
                             static_cast<uint32_t>(clip.size()), &app1, app1_size);
  if (result != XIF_OK) return result;

  OwnedBlock joined;
  uint32_t joined_size = 0;
  result =
      JoinSegmentBlocks(joined.Receive(), &joined_size, app1.get(), app1_size, 0, 0, app5.get(), app5_size);
  if (result != XIF_OK) return result;
  return ReplaceQuickTimeExif(handle, size, joined.get(), joined_size, clip, record.ScanPosition,
                              out.image.Receive(), &out.size);
}

}  // namespace

ResultCode GetClipImageMem(MemBlock block, uint32_t size, MemBlock* out, uint32_t* length) {
  *out = 0;
  *length = 0;
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  const ByteView image = locked.View(size);
  const Container container = DetectContainer(image);
  if (container != Container::kJpeg && container != Container::kQuickTime) return XIF_ERR_FORMAT;
  OwnedBlock copy;
  if (!copy.Allocate(size)) return XIF_ERR_MEMORY;
  auto r = NewItemRecords();
  TiffRecord& record = r->jpeg.Record.Tiff;
  if (container == Container::kJpeg) {
    RequestClipCopy(r->jpeg.Scan.Tiff, record, copy.get());
    result = ParseJpeg(image, *r);
    if (result == XIF_ERR_NO_EXIF) {
      record.MakerNoteCopySize = 0;  // no Exif data, no maker note: no clip image
    } else if (result != XIF_OK) {
      return result;
    }
  } else {
    RequestClipCopy(r->movie.Scan.Tiff, record, copy.get());
    result = ParseMovieImage(image, *r);
    if (result != XIF_OK) return result;
    if (record.MakerNoteCopySize == 0) return XIF_ERR_NO_ITEM;
  }
  *length = record.MakerNoteCopySize;
  *out = copy.Release();
  return XIF_OK;
}

ResultCode MovieClipCopy::Copy(const ByteView& image) {
  MovieImage movie;
  ResultCode result = movie.Open(image);
  if (result != XIF_OK) return result;
  const ByteView& skeleton = movie.skeleton();
  OwnedBlock buffer;
  if (skeleton.size() > UINT32_MAX || !buffer.Allocate(static_cast<uint32_t>(skeleton.size()))) {
    return XIF_ERR_MEMORY;
  }
  auto r = NewItemRecords();
  TiffRecord& record = r->jpeg.Record.Tiff;
  RequestClipCopy(r->movie.Scan.Tiff, record, buffer.get());
  result = ParseMovie(skeleton, *r);
  // 34: the maker-note reader refused the note (not the cameras'), which
  // then locates no clip image.
  if (result == XIF_ERR_NO_ITEM) return XIF_OK;
  if (result != XIF_OK && result != XIF_WARN_JPEG && result != XIF_WARN_QUICKTIME) return result;
  if (record.MakerNoteCopySize == 0) return XIF_OK;
  LockedBlock lock(buffer.get());
  if (!lock.ok()) return XIF_ERR_MEMORY;
  bytes_ = lock.View(record.MakerNoteCopySize);
  block_ = std::move(buffer);
  lock_ = std::move(lock);
  return XIF_OK;
}

ResultCode GetClipImageFile(const char* file_name, MemBlock* out, uint32_t* length, FileReading reading) {
  return QueryFile(file_name, reading == FileReading::kHeadOnly ? LoadMode::kHeadWithClip : LoadMode::kFile,
                   [&](MemBlock block, uint32_t size) { return GetClipImageMem(block, size, out, length); });
}

EditPlan ClipPlan(Container container) {
  EditPlan plan;
  if (container != Container::kJpeg && container != Container::kQuickTime) return plan;
  plan.rebuild = container == Container::kJpeg ? Rebuild::kJpegHead : Rebuild::kQuickTimeKest;
  // The maker's segments are written again; in a JPEG file the MPF segment
  // too (it locates the dependent image, which the clip follows).
  plan.new_segments = (container == Container::kJpeg ? new_segment::kMpf : 0) | new_segment::kKMeta;
  plan.clip_image = true;
  plan.clip_tags = true;
  plan.mpf_offsets_refreshed = true;
  return plan;
}

ResultCode PutClipImageMem(MemBlock* block, uint32_t* size, const ByteView& clip) {
  if (clip.empty()) return XIF_ERR_PARAM;
  return EditImageMem(
      block, size,
      [&](const ByteView& image, MemBlock handle, uint32_t stated, EditResult& out) -> ResultCode {
        const EditPlan plan = ClipPlan(DetectContainer(image));
        switch (plan.rebuild) {
          case Rebuild::kJpegHead:
            return PutClipJpeg(plan, image, handle, stated, clip, out);
          case Rebuild::kQuickTimeKest:
            return PutClipMovie(image, handle, stated, clip, out);
          default:
            // Nothing can be stored in another kind of file, which the caller
            // must learn.
            return XIF_ERR_FORMAT;
        }
      });
}

ResultCode PutClipImageFile(const char* file_name, const ByteView& clip) {
  return EditImageFile(file_name,
                       [&](MemBlock* block, uint32_t* size) { return PutClipImageMem(block, size, clip); });
}

}  // namespace molva
