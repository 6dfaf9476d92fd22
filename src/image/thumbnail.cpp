// thumbnail.cpp - thumbnails to DIBs (see thumbnail.h).
#include "image/thumbnail.h"

#include <cstring>
#include <memory>

#include "core/blocks.h"
#include "core/combined_header.h"
#include "core/container.h"
#include "core/jpeg_tables.h"
#include "core/loader.h"
#include "core/records.h"
#include "core/tag_bits.h"
#include "identify/identify.h"
#include "image/conversion.h"
#include "image/dib.h"
#include "image/drivers.h"
#include "image/read_dib.h"
#include "image/tiff_pixels.h"
#include "media/avi.h"

namespace molva::image {

namespace {

// Every source is reduced to one Thumbnail descriptor, which ThumbnailToDib sends down the 4:2:2,
// RGB or JPEG route. The readers first narrow the locked image to its container and parse it into
// records, while ChangeThumbnail has no records and judges the caller's bytes itself. A descriptor
// only borrows its block, so the records or the caller's block must outlive the conversion. Each
// finished DIB waits in an OwnedBlock and passes to the ThumbDesc once nothing can fail any more.
enum class Kind : uint16_t { kUnknown = 0, kUncompressed = 1, kJpeg = 6 };

// A thumbnail and how to read it.
struct Thumbnail {
  // Borrowed from the parse records or the caller; nothing here frees it through the descriptor.
  MemBlock block = 0;
  uint32_t size = 0;
  Kind kind = Kind::kUnknown;
  uint32_t width = 0;  // kind 1 and RGB only
  uint32_t height = 0;
  bool rgb = false;
  uint16_t planar = 1;  // RGB only
};

ResultCode UncompressedToDib(const Thumbnail& t, MemBlock* dib) {
  LockedPixels data(t.block);
  if (!data.ok()) return XIF_ERR_MEMORY;
  // The stated size may exceed the block, so the smaller one counts. If that leaves too few bytes
  // for the rows, YccUnitsToRaster answers XIF_ERR_FORMAT.
  const uint32_t size = t.size < data.size() ? t.size : data.size();
  OwnedBlock raster;
  ResultCode result = YccUnitsToRaster(data.data(), size, t.width, t.height, Steps{}, 0, 0, raster.Receive());
  if (result != XIF_OK) return result;
  // The raster holds its own copy of the pixels, so the thumbnail need not stay locked during the
  // second conversion.
  data.Unlock();
  return YccRasterToDib(raster.get(), dib, nullptr, nullptr);
}

ResultCode JpegToDib(const Thumbnail& t, MemBlock* dib) {
  // Scales are in eighths: 8 both ways keeps the full size.
  const ReadOptions full{8, 8, 0};
  OwnedBlock raster;
  ResultCode result = JpegToYccRaster(t.block, t.size, raster.Receive(), &full, nullptr);
  if (result != XIF_OK) return result;
  return YccRasterToDib(raster.get(), dib, nullptr, nullptr);
}

ResultCode RgbToDib(const Thumbnail& t, MemBlock* dib) {
  if (uint64_t{t.width} * t.height * 3 > t.size) return XIF_ERR_PARAM;
  DibHeader header;
  header.width = static_cast<int32_t>(t.width);
  header.height = static_cast<int32_t>(t.height);
  header.size_image = t.size;
  uint8_t head[kDibHeaderSize];
  WriteDibHeader(MutableByteView(head, sizeof head), header);
  LockedPixels data(t.block);
  if (!data.ok()) return XIF_ERR_MEMORY;
  OwnedBlock raw;
  // RgbRasterToDib takes one block with the header directly in front of the samples, so the two
  // are joined first.
  ResultCode result =
      JoinIntoBlock({ByteView(head, sizeof head), data.view().FirstUpTo(t.size)}, raw.Receive());
  if (result != XIF_OK) return result;
  data.Unlock();
  uint32_t dib_size = 0;
  // A planar value of 0 is passed as 1 (chunky); other values go through as they are.
  return RgbRasterToDib(raw.get(), t.planar == 0 ? 1 : t.planar, dib, &dib_size, nullptr, nullptr);
}

// The kind route and the RGB route.
ResultCode ThumbnailToDib(const Thumbnail& t, MemBlock* dib) {
  ConversionSlot slot;  // held across the steps, as in the picture reader
  // RGB thumbnails also carry kind 1, so this test must come before the switch, or their samples
  // would be read as 4:2:2 units.
  if (t.rgb) return RgbToDib(t, dib);
  switch (t.kind) {
    case Kind::kUncompressed: {
      // At full size 160 x 120 needs 80 units x 4 bytes x 120 rows = 38400 bytes. A zero width or
      // height needs 0 bytes and passes here; YccUnitsToRaster then refuses it with
      // XIF_ERR_FORMAT.
      const uint64_t needed = YccUnitGrid(t.width, t.height, Steps{}).DataSize(t.height);
      if (needed > t.size) return XIF_ERR_PARAM;
      return UncompressedToDib(t, dib);
    }
    case Kind::kJpeg:
      return JpegToDib(t, dib);
    // The kind is cast straight from the Compression field, so values outside the enumerators
    // arrive here too.
    default:
      return XIF_ERR_FORMAT;
  }
}

// The thumbnail of JPEG or TIFF records: its kind from IFD1.
Thumbnail ExifThumbnail(const TiffScanState& scan, const TiffRecord& record, bool tiff) {
  Thumbnail t;
  t.block = record.ThumbnailBlock;
  t.size = record.ThumbnailSize;
  const IfdRecord& ifd1 = record.Ifd1;
  // Without the Compression tag the kind stays unknown and the conversion ends in XIF_ERR_FORMAT,
  // even though a thumbnail block exists.
  if (HasBit(scan.Ifd1Tags, ifd_tag::kCompression)) t.kind = static_cast<Kind>(ifd1.Compression);
  if (t.kind == Kind::kUncompressed) {
    t.width = ifd1.ImageWidth;
    t.height = ifd1.ImageLength;
    t.rgb = tiff && ifd1.PhotometricInterpretation == 2;
    t.planar = ifd1.PlanarConfiguration;
  }
  return t;
}

uint16_t OrientationOf(const TiffScanState& scan, const TiffRecord& record) {
  return HasBit(scan.Ifd0Tags, ifd_tag::kOrientation) ? record.Ifd0.Orientation : 1;
}

// The records, parsed, and the DIB of their thumbnail.
ResultCode FromExif(const TiffScanState& scan, const TiffRecord& record, bool tiff, ThumbDesc* desc) {
  if (record.ThumbnailBlock == 0) return XIF_ERR_NO_THUMBNAIL;
  OwnedBlock dib;
  ResultCode result = ThumbnailToDib(ExifThumbnail(scan, record, tiff), dib.Receive());
  if (result != XIF_OK) return result;
  // The descriptor is filled only after the conversion succeeded, so a failure leaves it cleared.
  desc->Orientation = OrientationOf(scan, record);
  desc->Dib = dib.Release();
  return XIF_OK;
}

ResultCode FromJpeg(const ByteView& image, ThumbDesc* desc) {
  auto parse = std::make_unique<JpegParse>();
  // Declared after the parse and so destroyed before it: the record's blocks are released while
  // the record still exists, and only after FromExif has finished with the thumbnail.
  ScopedRelease release(parse->Record);
  uint16_t type = XIF_FORMAT_DETECT;
  uint32_t warnings = 0;
  ResultCode result = IdentifyJpeg(image, &type, &warnings, parse->Scan, parse->Record);
  if (result == XIF_ERR_NO_EXIF) return XIF_ERR_FORMAT;
  // XIF_WARN_JPEG does not stop the read; the caller gets the result of FromExif instead of the
  // warning.
  if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
  return FromExif(parse->Scan.Tiff, parse->Record.Tiff, false, desc);
}

ResultCode FromTiff(const ByteView& image, ThumbDesc* desc) {
  auto parse = std::make_unique<TiffSnapshot>();
  ScopedRelease release(parse->Record);
  uint16_t type = XIF_FORMAT_DETECT, kind = 0;
  uint32_t warnings = 0;
  ResultCode result = IdentifyTiff(image, &type, &warnings, &kind, parse->Scan, parse->Record);
  if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
  return FromExif(parse->Scan, parse->Record, true, desc);
}

ResultCode FromAvi(const ByteView& image, ThumbDesc* desc) {
  auto flags = std::make_unique<AviFlags>();
  auto record = std::make_unique<AviRecord>();
  // Does for the AVI record what ScopedRelease does for the others, on every return below. It must
  // stay declared after the record it refers to.
  struct Release {
    AviRecord& record;
    ~Release() { ReleaseAviRecord(record); }
  } release{*record};
  uint16_t type = XIF_FORMAT_DETECT;
  uint32_t warnings = 0;
  ResultCode result = IdentifyAvi(image, &type, &warnings, *flags, *record);
  if (result != XIF_OK) return result;
  if (record->ThumbnailBlock == 0) return XIF_ERR_NO_THUMBNAIL;
  Thumbnail t;
  t.block = record->ThumbnailBlock;
  t.size = record->ThumbnailSize;
  t.kind = Kind::kJpeg;
  OwnedBlock dib;
  result = ThumbnailToDib(t, dib.Receive());
  if (result != XIF_OK) return result;
  desc->Orientation = 1;
  desc->Dib = dib.Release();
  return XIF_OK;
}

}  // namespace

ResultCode ReadThumbnailMem(MemBlock block, uint32_t size, ThumbDesc* desc) {
  if (desc == nullptr) return XIF_ERR_PARAM;
  std::memset(desc, 0, sizeof *desc);
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  ByteView image = locked.View(size);
  // Narrows the view in place. The view still points into the locked block, so the lock has to
  // last until the reader returns.
  result = ImageOfCombinedFile(&image);  // a combined file: the thumbnail of its image
  if (result != XIF_OK) return result;
  switch (DetectContainer(image)) {
    case Container::kJpeg:
      return FromJpeg(image, desc);
    case Container::kTiff:
      return FromTiff(image, desc);
    case Container::kAvi:
      return FromAvi(image, desc);
    default:
      return XIF_ERR_FORMAT;
  }
}

ResultCode ReadThumbnailFile(const char* file_name, ThumbDesc* desc) {
  if (desc == nullptr) return XIF_ERR_PARAM;
  std::memset(desc, 0, sizeof *desc);
  // Tested after the clearing, so a null name still leaves a cleared descriptor.
  if (file_name == nullptr) return XIF_ERR_PARAM;
  LoadedFile file;
  ResultCode result = Load(file_name, LoadMode::kFile, &file);
  if (result != XIF_OK) return result;
  return ReadThumbnailMem(file.block.get(), file.size, desc);
}

ResultCode ChangeThumbnail(uint16_t format_type, MemBlock thumbnail, ThumbDesc* desc) {
  if (desc == nullptr) return XIF_ERR_PARAM;
  std::memset(desc, 0, sizeof *desc);
  // The format type is judged before the block: type 3 with a null thumbnail gives
  // XIF_ERR_UNSUPPORTED, not XIF_ERR_PARAM.
  if (format_type == 3) return XIF_ERR_UNSUPPORTED;
  const bool may_be_raw = format_type == 4 || format_type == 7 || format_type == 8;
  if (!may_be_raw && format_type != 5 && format_type != 256) return XIF_ERR_FORMAT_TYPE;
  if (thumbnail == 0) return XIF_ERR_PARAM;
  Thumbnail t;
  t.block = thumbnail;
  t.size = platform::MemSize(thumbnail);
  t.kind = Kind::kJpeg;
  // The lock ends with this scope, before ThumbnailToDib locks the block again.
  if (may_be_raw) {
    LockedBlock bytes(thumbnail);
    if (!bytes.ok()) return XIF_ERR_MEMORY;
    JpegScanFlags flags{};
    auto tables = std::make_unique<JpegTables>();
    // A trial scan whose flags and tables are dropped. Any result but XIF_OK makes the bytes raw
    // pixels, so a damaged JPEG stream is also taken as raw and fails with XIF_ERR_PARAM when it
    // is too short for the size set below.
    if (ScanThumbnail(bytes.View(), flags, *tables) != XIF_OK) {
      t.kind = Kind::kUncompressed;
      // Raw bytes carry no dimensions, so the type supplies them. The least sizes that follow are
      // 160 x 60 = 9600 bytes for type 4, 320 x 120 = 38400 for type 7 and 480 x 120 = 57600 for
      // type 8.
      t.width = format_type == 4 ? 80 : 160;
      t.height = format_type == 4 ? 60 : 120;
      t.rgb = format_type == 8;
    }
  }
  OwnedBlock dib;
  ResultCode result = ThumbnailToDib(t, dib.Receive());
  if (result != XIF_OK) return result;
  desc->Orientation = 1;
  desc->Dib = dib.Release();
  return XIF_OK;
}

}  // namespace molva::image
