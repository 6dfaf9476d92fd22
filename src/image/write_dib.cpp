// write_dib.cpp - the JPEG and TIFF writers (see write_dib.h).
//
// Both writers hold the conversion slot from start to end, so that the
// drivers, the quality searches and the in-memory encode they call share
// the conversion state with no other thread's conversion in between.
#include "image/write_dib.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/blocks.h"
#include "core/loader.h"
#include "core/records.h"
#include "core/tag_bits.h"
#include "core/templates.h"
#include "image/codec/codec.h"
#include "image/conversion.h"
#include "image/dib.h"
#include "image/drivers.h"
#include "image/frame.h"
#include "image/progress.h"
#include "image/quality_search.h"
#include "image/raster_stream.h"
#include "image/size_classes.h"
#include "image/snapshot.h"
#include "image/tiff_pixels.h"
#include "items/kmeta_access.h"
#include "items/memo.h"
#include "maker/kmeta.h"
#include "platform/platform.h"
#include "write/exif_writer.h"
#include "write/maker_codes.h"
#include "write/output_block.h"

namespace molva::image {
namespace {

// The temporary file of the encode driver ("~Jpg0000.TMP") and the room a
// Windows path has for the folder and that name.
constexpr uint32_t kPathRoom = 260;
constexpr uint32_t kTempNameLength = 12;
// The thumbnails: the cameras' 160 x 120 JPEG, searched from quality 1000
// with at most 20 passes into the thumbnail windows.
constexpr uint32_t kThumbWidth = 160;
constexpr uint32_t kThumbHeight = 120;
constexpr uint32_t kThumbFrameCode = 8;
constexpr uint16_t kThumbStartQuality = 1000;
constexpr uint16_t kThumbPassLimit = 20;
// Strips of the TIFF image data hold at most this many bytes.
constexpr uint32_t kStripBytes = 65536;

namespace it = ifd_tag;
namespace et = exif_tag;

// A block made by one of the steps, owned here, with its stated size.
struct Part {
  OwnedBlock block;
  uint32_t size = 0;
};

// The size of the caller's picture: 16 when the DIB cannot be locked, 37
// when it holds no DIB header or no picture.
ResultCode PictureSize(MemBlock dib, uint32_t* width, uint32_t* height) {
  LockedPixels locked(dib);
  if (!locked.ok()) return XIF_ERR_MEMORY;
  DibHeader header;
  if (!ReadDibHeader(locked.view(), &header) || header.width <= 0 || header.height == 0 ||
      header.height == INT32_MIN) {
    return XIF_ERR_FORMAT;
  }
  *width = static_cast<uint32_t>(header.width);
  *height = static_cast<uint32_t>(header.height < 0 ? -header.height : header.height);
  return XIF_OK;
}

// The folder for temporary files is known and leaves room in a 260-character
// path for the encoder's file name and the zero byte.
bool TempFolderLeavesRoom() {
  std::string folder;
  return platform::TempPath(&folder) && folder.size() + kTempNameLength < kPathRoom;
}

// The 24-bit picture to encode: a full-colour copy of the caller's DIB
// when it has another bit count (in *copy), else the DIB itself.
ResultCode FullColour(MemBlock dib, OwnedBlock* copy, MemBlock* picture) {
  if (codec::DibToFullColor(0, dib, copy->Receive(), 0, 0) != codec::kOk) return XIF_ERR_CODEC;
  *picture = *copy ? copy->get() : dib;
  return XIF_OK;
}

// ---------------------------------------------------------------------------
// 4:2:2 units from an EncodeRaster (rows of width x 3 bytes Y, Cb, Cr).
// ---------------------------------------------------------------------------

// The unit of the pixel pair starting at x of a row: both lumas and the
// first pixel's chroma (an odd last pixel pairs with itself).
void PutUnit(const uint8_t* row, uint32_t x, uint32_t width, uint8_t* unit) {
  const uint8_t* first = row + size_t{x} * 3;
  const uint8_t* second = x + 1 < width ? first + 3 : first;
  unit[0] = first[0];
  unit[1] = second[0];
  unit[2] = first[1];
  unit[3] = first[2];
}

// The kept units of the grid (tiff_pixels.h): every unit_stride / 4-th
// unit of every row_step-th row, as a new block of grid.units x grid.rows
// units.
ResultCode UnitsOf(MemBlock raster, uint32_t width, uint32_t height, Steps steps, Part* out,
                   UnitGrid* grid_out = nullptr) {
  const UnitGrid grid = YccUnitGrid(width, height, steps);
  const uint64_t size = uint64_t{grid.units} * 4 * grid.rows;
  if (size == 0) return XIF_ERR_FORMAT;
  if (size > 0xFFFFFFFFu) return XIF_ERR_MEMORY;
  LockedPixels rows(raster);
  if (!rows.ok()) return XIF_ERR_MEMORY;
  if (uint64_t{width} * 3 * height > rows.size()) return XIF_ERR_PARAM;
  OwnedBlock block;
  if (!block.Allocate(static_cast<uint32_t>(size))) return XIF_ERR_MEMORY;
  LockedPixels units(block.get());
  if (!units.ok()) return XIF_ERR_MEMORY;
  uint8_t* to = units.data();
  const uint32_t pixel_step = grid.unit_stride / 2;  // two pixels a unit
  for (uint32_t r = 0; r < grid.rows; ++r) {
    const uint8_t* row = rows.data() + size_t{r} * grid.row_step * width * 3;
    for (uint32_t u = 0; u < grid.units; ++u, to += 4) PutUnit(row, u * pixel_step, width, to);
  }
  units.Unlock();
  out->block = std::move(block);
  out->size = static_cast<uint32_t>(size);
  if (grid_out != nullptr) *grid_out = grid;
  return XIF_OK;
}

// The steps of the uncompressed thumbnails: 16 across for 1280-pixel rows
// and down for 960 rows, else 8.
Steps ThumbnailSteps(uint32_t width, uint32_t height) {
  return Steps{width == 1280 ? 16u : 8u, height == 960 ? 16u : 8u};
}

// ---------------------------------------------------------------------------
// The JPEG thumbnail.
// ---------------------------------------------------------------------------

struct Subsampling {
  uint32_t width, height, step, x, y;
};
// The cameras' picture sizes: every step-th pixel of every step-th row
// from (x, y).
constexpr Subsampling kSubsampling[] = {
    {640, 480, 4, 0, 0},    {896, 600, 5, 64, 0},     {1792, 1200, 10, 64, 0},
    {1024, 768, 6, 32, 25}, {2048, 1536, 12, 32, 25}, {3072, 2304, 18, 32, 25},
};

// A 160 x 120 EncodeRaster subsampled from the picture's.
ResultCode SubsampleRaster(MemBlock raster, uint32_t width, uint32_t height, const Subsampling& s,
                           OwnedBlock* out) {
  LockedPixels rows(raster);
  if (!rows.ok()) return XIF_ERR_MEMORY;
  if (uint64_t{width} * 3 * height > rows.size()) return XIF_ERR_PARAM;
  OwnedBlock block;
  if (!block.Allocate(kThumbWidth * 3 * kThumbHeight)) return XIF_ERR_MEMORY;
  LockedPixels small(block.get());
  if (!small.ok()) return XIF_ERR_MEMORY;
  uint8_t* to = small.data();
  for (uint32_t r = 0; r < kThumbHeight; ++r) {
    const uint8_t* row = rows.data() + (size_t{s.y} + size_t{r} * s.step) * width * 3;
    for (uint32_t c = 0; c < kThumbWidth; ++c, to += 3) {
      std::memcpy(to, row + (size_t{s.x} + size_t{c} * s.step) * 3, 3);
    }
  }
  small.Unlock();
  *out = std::move(block);
  return XIF_OK;
}

// The 160 x 120 JPEG thumbnail of a picture (its 24-bit DIB and its
// EncodeRaster), searched into the thumbnail windows.
ResultCode JpegThumbnail(MemBlock picture, MemBlock raster, uint32_t width, uint32_t height, Part* out) {
  OwnedBlock small;
  const Subsampling* known = nullptr;
  for (const Subsampling& s : kSubsampling) {
    if (s.width == width && s.height == height) known = &s;
  }
  ResultCode result = XIF_OK;
  if (known != nullptr) {
    result = SubsampleRaster(raster, width, height, *known, &small);
  } else {
    OwnedBlock fitted;
    result = FitDibToFrame(picture, kThumbFrameCode, fitted.Receive());
    if (result == XIF_OK) result = DibToEncodeRaster(fitted.get(), small.Receive(), nullptr, nullptr);
  }
  if (result != XIF_OK) return result;
  const WriteOptions search{kSizeClassMiddle, 0, kThumbStartQuality, kThumbPassLimit, kProgressNone, 0};
  codec::EncodeParams params = codec::MakeEncodeParams(kThumbStartQuality, 0);
  result = FindQualityForSize(small.get(), &params, &search, nullptr, kThumbWidth, kThumbHeight, true);
  if (result != XIF_OK) return result;
  return EncodeRasterToJpeg(small.get(), out->block.Receive(), &out->size, params, nullptr, nullptr,
                            kThumbWidth, kThumbHeight);
}

// ---------------------------------------------------------------------------
// The records.
// ---------------------------------------------------------------------------

// What the records of a snapshot bring that a new file cannot take as it
// is: the blocks named were the parse's (the record owns none of them), and
// a maker note that filled the whole field was longer than the record
// holds: its entries would point past the bytes written, so it goes (and
// the format type's own maker note takes its place).
void ForgetWhatIsNotWhole(TiffScanState& scan, TiffRecord& record) {
  record.ThumbnailBlock = 0;
  record.ThumbnailSize = 0;
  record.MakerNoteCopyBuffer = 0;
  if (HasBit(scan.ExifTags, et::kMakerNote) && record.ExifIfd.MakerNoteLength >= kMakerNoteRoom) {
    ClearBit(scan.ExifTags, et::kMakerNote);
    std::memset(record.ExifIfd.MakerNote, 0, sizeof record.ExifIfd.MakerNote);
    record.ExifIfd.MakerNoteLength = 0;
  }
}

// The snapshot's TIFF parts for the TIFF writer: the JPEG form's when the
// block is that large, else the TIFF form's (21 when it is smaller).
ResultCode LoadTiffParts(MemBlock snapshot, TiffScanState* scan, TiffRecord* record) {
  if (platform::MemSize(snapshot) >= kJpegSnapshotSize) {
    auto jpeg = std::make_unique<JpegParse>();
    const ResultCode result = LoadSnapshot(snapshot, &jpeg->Scan, &jpeg->Record);
    if (result != XIF_OK) return result;
    *scan = jpeg->Scan.Tiff;
    *record = jpeg->Record.Tiff;
    return XIF_OK;
  }
  return LoadSnapshot(snapshot, scan, record);
}

template <class T>
void Set(uint32_t* tags, TagBit bit, T& field, const T& value) {
  field = value;
  SetBit(tags, bit);
}

// The local time as the cameras stamp it, "YYYY:MM:DD hh:mm:ss".
void StampDate(char (&text)[20]) {
  platform::LocalTime now{};
  platform::LocalTimeNow(&now);
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%04u:%02u:%02u %02u:%02u:%02u", unsigned{now.year}, unsigned{now.month},
                unsigned{now.day}, unsigned{now.hour}, unsigned{now.minute}, unsigned{now.second});
  std::memset(text, 0, sizeof text);
  std::memcpy(text, stamp, std::min(std::strlen(stamp), sizeof text - 1));
}

// IFD0's DateTime and the Exif DateTimeDigitized.
void StampDates(TiffScanState& scan, TiffRecord& record) {
  StampDate(record.Ifd0.DateTime);
  SetBit(scan.Ifd0Tags, it::kDateTime);
  StampDate(record.ExifIfd.DateTimeDigitized);
  SetBit(scan.ExifTags, et::kDateTimeDigitized);
}

// Format type 256 has no template: the Exif IFD the writer filled is
// written (its pointer marked).
void MarkExifIfd(uint16_t format_type, TiffScanState& scan) {
  if (format_type == XIF_FORMAT_256 && (scan.ExifTags[0] != 0 || (scan.ExifTags[1] & 0xF) != 0)) {
    SetBit(scan.Ifd0Tags, it::kExifIfdPointer);
  }
}

// IFD1 describes a JPEG thumbnail: the tags of strips and of uncompressed
// pixels go, Compression 6 and the interchange format tags (filled by the
// serialiser) come, and the resolution is 72 dots per inch unless the
// records give one.
void DescribeJpegThumbnail(TiffScanState& scan, IfdRecord& ifd1) {
  uint32_t* t = scan.Ifd1Tags;
  for (TagBit bit : {it::kImageWidth, it::kImageLength, it::kBitsPerSample, it::kPhotometricInterpretation,
                     it::kSamplesPerPixel, it::kPlanarConfiguration, it::kYCbCrSubSampling, it::kStripOffsets,
                     it::kRowsPerStrip, it::kStripByteCounts}) {
    ClearBit(t, bit);
  }
  ifd1.StripCount = 0;
  Set(t, it::kCompression, ifd1.Compression, uint16_t{6});
  Set(t, it::kJPEGInterchangeFormat, ifd1.JPEGInterchangeFormat, uint32_t{0});
  Set(t, it::kJPEGInterchangeFormatLength, ifd1.JPEGInterchangeFormatLength, uint32_t{0});
  const Rational k72{72, 1};
  if (!HasBit(t, it::kXResolution)) Set(t, it::kXResolution, ifd1.XResolution, k72);
  if (!HasBit(t, it::kYResolution)) Set(t, it::kYResolution, ifd1.YResolution, k72);
  if (!HasBit(t, it::kResolutionUnit)) Set(t, it::kResolutionUnit, ifd1.ResolutionUnit, uint16_t{2});
}

// One strip of uncompressed pixels in IFD1: no interchange format tags.
void DropInterchangeFormat(TiffScanState& scan) {
  ClearBit(scan.Ifd1Tags, it::kJPEGInterchangeFormat);
  ClearBit(scan.Ifd1Tags, it::kJPEGInterchangeFormatLength);
}

// The strips of 4:2:2 image data: StripCount strips of rows_per_strip rows
// (the last one the rest), offsets left to the serialiser.
void SetStrips(uint32_t* tags, IfdRecord& ifd, uint32_t row_bytes, uint32_t rows, uint32_t rows_per_strip) {
  ifd.StripCount = (rows + rows_per_strip - 1) / rows_per_strip;
  std::memset(ifd.StripOffsets, 0, sizeof ifd.StripOffsets);
  std::memset(ifd.StripByteCounts, 0, sizeof ifd.StripByteCounts);
  for (uint32_t i = 0; i < ifd.StripCount && i < kMaxStrips; ++i) {
    const uint32_t strip_rows = i + 1 < ifd.StripCount ? rows_per_strip : rows - i * rows_per_strip;
    ifd.StripByteCounts[i] = strip_rows * row_bytes;
  }
  Set(tags, it::kRowsPerStrip, ifd.RowsPerStrip, rows_per_strip);
  SetBit(tags, it::kStripOffsets);
  SetBit(tags, it::kStripByteCounts);
}

// The tags of uncompressed YCbCr 4:2:2 pixels in an IFD (ResolutionUnit
// inches).
void SetYccPixels(uint32_t* tags, IfdRecord& ifd) {
  const uint16_t bits[3] = {8, 8, 8};
  std::memcpy(ifd.BitsPerSample, bits, sizeof bits);
  SetBit(tags, it::kBitsPerSample);
  Set(tags, it::kCompression, ifd.Compression, uint16_t{1});
  Set(tags, it::kPhotometricInterpretation, ifd.PhotometricInterpretation, uint16_t{6});
  Set(tags, it::kSamplesPerPixel, ifd.SamplesPerPixel, uint16_t{3});
  const uint16_t subsampling[2] = {2, 1};
  std::memcpy(ifd.YCbCrSubSampling, subsampling, sizeof subsampling);
  SetBit(tags, it::kYCbCrSubSampling);
  Set(tags, it::kYCbCrPositioning, ifd.YCbCrPositioning, uint16_t{2});
  Set(tags, it::kResolutionUnit, ifd.ResolutionUnit, uint16_t{2});
  // A TIFF file must state its resolution: 72 dots per inch unless the
  // records give one.
  const Rational k72{72, 1};
  if (!HasBit(tags, it::kXResolution)) Set(tags, it::kXResolution, ifd.XResolution, k72);
  if (!HasBit(tags, it::kYResolution)) Set(tags, it::kYResolution, ifd.YResolution, k72);
  // Chunky data: a planar configuration the records bring is 1 here.
  if (HasBit(tags, it::kPlanarConfiguration)) ifd.PlanarConfiguration = 1;
}

// The first size bytes of a block, locked; 16 or 21 as LockInput says.
struct LockedPart {
  LockedBlock locked;
  ByteView view;
  ResultCode Lock(const Part& part) { return LockInput(part.block.get(), part.size, &locked, &view); }
};

// ---------------------------------------------------------------------------
// The JPEG writer.
// ---------------------------------------------------------------------------

ResultCode WriteJpeg(uint16_t type, const ImageDesc& desc, WriteOptions* options,
                     const ProgressRecord* progress, MemBlock* out, uint32_t* out_size, WriteReport* report) {
  ConversionSlot slot;
  if (!slot.ok()) return XIF_ERR_CODEC;
  ConversionState& state = slot.state();
  // Nothing is encoded when the encoder's temporary file could not be named.
  if (!TempFolderLeavesRoom()) return XIF_ERR_WRITE;
  // 1. - 2. The picture's size and the format type's check.
  uint32_t width = 0, height = 0;
  ResultCode result = PictureSize(desc.Dib, &width, &height);
  if (result != XIF_OK) return result;
  SizeMaxima maxima{};
  result = CheckSizeForFormat(type, options, width, height, &maxima);
  if (result != XIF_OK) return result;
  // 3. The full-colour picture and its EncodeRaster.
  OwnedBlock full, raster;
  MemBlock picture = 0;
  result = FullColour(desc.Dib, &full, &picture);
  if (result != XIF_OK) return result;
  result = DibToEncodeRaster(picture, raster.Receive(), nullptr, nullptr);
  if (result != XIF_OK) return result;
  // 4. The quality: searched, or the options' own.
  uint16_t quality = 0;
  uint32_t passes = 0;
  if (options->PassLimit > 1) {
    codec::EncodeParams params = codec::MakeEncodeParams(options->Quality, 0);
    result = FindQualityForSize(raster.get(), &params, options, progress, width, height, false);
    if (result != XIF_OK) return result;
    quality = params.quality;
    passes = state.pass;
  } else {
    quality = options->Quality < codec::kQualityMin   ? codec::kQualityMin
              : options->Quality > codec::kQualityMax ? codec::kQualityMax
                                                      : options->Quality;
    options->Quality = quality;
  }
  // 5. The main picture: format type 4 through the encode driver, the others
  // into memory (the stream a file encode would write, without its JFIF
  // segment).
  Part jpeg;
  if (type == XIF_FORMAT_4) {
    result = EncodeRasterToJpeg(raster.get(), jpeg.block.Receive(), &jpeg.size,
                                codec::MakeEncodeParams(quality, 0), options, progress, width, height);
  } else {
    result =
        EncodeRasterToBlock(state, raster.get(), quality, width, height, jpeg.block.Receive(), &jpeg.size);
  }
  if (result != XIF_OK) return result;
  // 6. The class the file fell into.
  ClassifyWrittenSize(type, jpeg.size, maxima, options);
  // 7. The thumbnail.
  Part thumbnail;
  result = type == XIF_FORMAT_4
               ? UnitsOf(raster.get(), width, height, ThumbnailSteps(width, height), &thumbnail)
               : JpegThumbnail(picture, raster.get(), width, height, &thumbnail);
  if (result != XIF_OK) return result;
  raster.Reset();
  full.Reset();
  // 8. The records: the snapshot's or empty ones, in the format type's shape.
  auto records = std::make_unique<JpegParse>();
  ScanState& scan = records->Scan;
  ImageRecord& record = records->Record;
  if (desc.Snapshot != 0) {
    result = LoadSnapshot(desc.Snapshot, &scan, &record);
    if (result != XIF_OK) return result;
    ForgetWhatIsNotWhole(scan.Tiff, record.Tiff);
  }
  if (ApplyJpegTemplate(type, scan.Tiff, record.Tiff) == XIF_ERR_MEMORY) return XIF_ERR_MEMORY;
  TiffScanState& tags = scan.Tiff;
  TiffRecord& tiff = record.Tiff;
  // 9. The picture.
  Set(tags.ExifTags, et::kCompressedBitsPerPixel, tiff.ExifIfd.CompressedBitsPerPixel,
      CompressedBitsPerPixelOf(jpeg.size, width, height));
  Set(tags.ExifTags, et::kPixelXDimension, tiff.ExifIfd.PixelXDimension, width);
  Set(tags.ExifTags, et::kPixelYDimension, tiff.ExifIfd.PixelYDimension, height);
  Set(tags.Ifd0Tags, it::kOrientation, tiff.Ifd0.Orientation, desc.Orientation);
  // 10. - 12. The dates, the maker-note codes, the thumbnail's IFD1.
  if (type != XIF_FORMAT_4) StampDates(tags, tiff);
  result = StampMakerCodes(type, desc.LdDigit, tags, tiff);
  if (result != XIF_OK) return result;
  MarkExifIfd(type, tags);
  if (type == XIF_FORMAT_4) {
    DropInterchangeFormat(tags);
  } else {
    DescribeJpegThumbnail(tags, tiff.Ifd1);
    tiff.Ifd1.JPEGInterchangeFormatLength = thumbnail.size;
  }
  // 13. The Exif segment and the KMETA segments behind it.
  Part app1, kmeta, head;
  result = BuildExifBlock(app1.block.Receive(), &app1.size, kExifApp1Mode, tags, tiff, thumbnail.block.get(),
                          thumbnail.size);
  if (result != XIF_OK) return result;
  thumbnail.block.Reset();
  result = BuildKMetaSegments(kmeta.block.Receive(), &kmeta.size, XIF_KIND_JPEG, scan.KMetaOptions,
                              scan.KInfoFlags, record.KMeta);
  if (result != XIF_OK) return result;
  result = JoinBlocks(head.block.Receive(), &head.size, app1.block.get(), app1.size, kmeta.block.get(),
                      kmeta.size);
  if (result != XIF_OK) return result;
  app1.block.Reset();
  kmeta.block.Reset();
  // 14. SOI, the head, the rest of the stream, 0x1A up to a multiple of 1024.
  LockedPart stream, segments;
  if ((result = stream.Lock(jpeg)) != XIF_OK || (result = segments.Lock(head)) != XIF_OK) return result;
  if (stream.view.size() < 2) return XIF_ERR_ENCODER;
  PaddedImage image;
  result = image.Open(uint64_t{jpeg.size} + head.size);
  if (result != XIF_OK) return result;
  image.writer().View(stream.view.FirstUpTo(2));
  image.writer().View(segments.view);
  image.writer().View(stream.view.FromOrEmpty(2));
  result = image.Finish(out, out_size);
  if (result != XIF_OK) return result;
  if (report != nullptr) {
    report->quality = quality;
    report->passes = passes;
    report->jpeg_size = jpeg.size;
  }
  return XIF_OK;
}

// ---------------------------------------------------------------------------
// The TIFF writer.
// ---------------------------------------------------------------------------

ResultCode WriteTiff(uint16_t type, const ImageDesc& desc, WriteOptions* options,
                     const ProgressRecord* progress, MemBlock* out, uint32_t* out_size) {
  ConversionSlot slot;
  if (!slot.ok()) return XIF_ERR_CODEC;
  // 1. The picture's size; format type 4 takes only 1280 x 960.
  uint32_t width = 0, height = 0;
  ResultCode result = PictureSize(desc.Dib, &width, &height);
  if (result != XIF_OK) return result;
  if (type == XIF_FORMAT_4 && (width != 1280 || height != 960)) return XIF_ERR_PARAM;
  // 2. The 4:2:2 units of the picture are the image data.
  OwnedBlock full, raster;
  MemBlock picture = 0;
  result = FullColour(desc.Dib, &full, &picture);
  if (result != XIF_OK) return result;
  result = DibToEncodeRaster(picture, raster.Receive(), options, progress);
  if (result != XIF_OK) return result;
  full.Reset();
  Part data;
  result = UnitsOf(raster.get(), width, height, Steps{1, 1}, &data);
  if (result != XIF_OK) return result;
  const auto row_bytes = static_cast<uint32_t>(YccUnitGrid(width, height, Steps{1, 1}).row_bytes);
  // 3. The snapshot's records.
  auto records = std::make_unique<TiffSnapshot>();
  TiffScanState& tags = records->Scan;
  TiffRecord& tiff = records->Record;
  if (desc.Snapshot != 0) {
    result = LoadTiffParts(desc.Snapshot, &tags, &tiff);
    if (result != XIF_OK) return result;
    ForgetWhatIsNotWhole(tags, tiff);
  }
  // 4. A thumbnail when the snapshot's file had one (an IFD behind IFD0).
  Part thumbnail;
  const Steps steps = ThumbnailSteps(width, height);
  if (tiff.Ifd0.NextIfdOffset != 0) {
    result = UnitsOf(raster.get(), width, height, steps, &thumbnail);
    if (result != XIF_OK) return result;
  }
  raster.Reset();
  // 5. The format type's shape.
  if (type == XIF_FORMAT_4 && ApplyTiffTemplate(type, tags, tiff) == XIF_ERR_MEMORY) return XIF_ERR_MEMORY;
  // 6. IFD0: the picture, and for format type 256 its pixels and strips.
  uint32_t* t0 = tags.Ifd0Tags;
  Set(t0, it::kImageWidth, tiff.Ifd0.ImageWidth, width);
  Set(t0, it::kImageLength, tiff.Ifd0.ImageLength, height);
  Set(t0, it::kOrientation, tiff.Ifd0.Orientation, desc.Orientation);
  if (type == XIF_FORMAT_256) {
    SetYccPixels(t0, tiff.Ifd0);
    const uint32_t rows_per_strip = data.size < kStripBytes ? height : kStripBytes / row_bytes;
    SetStrips(t0, tiff.Ifd0, row_bytes, height, rows_per_strip == 0 ? 1 : rows_per_strip);
  }
  // 7. IFD1: the thumbnail's pixels in one strip, whole multiples of 4 of
  // them each way (the rows beyond are not written).
  if (thumbnail.block) {
    uint32_t* t1 = tags.Ifd1Tags;
    IfdRecord& ifd1 = tiff.Ifd1;
    const uint32_t thumb_width = width / steps.x / 4 * 4;
    const uint32_t thumb_height = height / steps.y / 4 * 4;
    Set(t1, it::kImageWidth, ifd1.ImageWidth, thumb_width);
    Set(t1, it::kImageLength, ifd1.ImageLength, thumb_height);
    SetYccPixels(t1, ifd1);
    Set(t1, it::kOrientation, ifd1.Orientation, desc.Orientation);
    const uint32_t thumb_row_bytes = thumb_width * 2;
    SetStrips(t1, ifd1, thumb_row_bytes, thumb_height, thumb_height == 0 ? 1 : thumb_height);
    DropInterchangeFormat(tags);
    const uint64_t strip = uint64_t{thumb_row_bytes} * thumb_height;
    if (strip > thumbnail.size) return XIF_ERR_FORMAT;
    thumbnail.size = static_cast<uint32_t>(strip);
  }
  // 8. - 10. The date, the user comment, the maker-note codes.
  if (type == XIF_FORMAT_256) {
    StampDate(tiff.Ifd0.DateTime);
    SetBit(t0, it::kDateTime);
  }
  if (HasBit(tags.ExifTags, et::kUserComment) || desc.CommentText[0] != 0) {
    MemoCodeBytes(desc.CommentCode, tiff.ExifIfd.UserCommentCode);
    static_assert(sizeof desc.CommentText == sizeof tiff.ExifIfd.UserComment);
    std::memcpy(tiff.ExifIfd.UserComment, desc.CommentText, kTextRoom);
    tiff.ExifIfd.UserComment[kTextRoom] = 0;
    SetBit(tags.ExifTags, et::kUserComment);
  }
  result = StampMakerCodes(type, desc.LdDigit, tags, tiff);
  if (result != XIF_OK) return result;
  MarkExifIfd(type, tags);
  // 11. The KMETA segments, which the free area will hold.
  KMetaRun& run = tiff.Ifd0.FreeArea.KMeta;
  Part kmeta;
  result = BuildKMetaSegments(kmeta.block.Receive(), &kmeta.size, XIF_KIND_TIFF,
                              t0[it::kFreeAreaKMetaOptionsWord], t0[it::kFreeAreaKInfoFlagsWord], run);
  if (result != XIF_OK) return result;
  tiff.Ifd0.FreeOffsets = 0;
  tiff.Ifd0.FreeByteCounts = kmeta.size;
  run.Area.KMetaTotalBytes = kmeta.size;
  if (kmeta.size > 0) {
    SetBit(t0, it::kFreeOffsets);
    SetBit(t0, it::kFreeByteCounts);
  } else {
    ClearBit(t0, it::kFreeOffsets);
    ClearBit(t0, it::kFreeByteCounts);
  }
  // 12. The head, with the free area reserved at its end and the KMETA
  // bytes put in its place.
  Part head, joined;
  ExifLayout layout;
  result = BuildExifBlock(head.block.Receive(), &head.size, kExifTiffHeadMode, tags, tiff,
                          thumbnail.block.get(), thumbnail.size, &layout);
  if (result != XIF_OK) return result;
  thumbnail.block.Reset();
  if (kmeta.size > 0) {
    if (layout.FreeAreaSize != kmeta.size || head.size < kmeta.size) return XIF_ERR_FORMAT;
    result = JoinBlocks(joined.block.Receive(), &joined.size, head.block.get(), head.size - kmeta.size,
                        kmeta.block.get(), kmeta.size);
    if (result != XIF_OK) return result;
    head = std::move(joined);
  }
  // 13. The head, the image data, 0x1A up to a multiple of 1024.
  LockedPart head_bytes, data_bytes;
  if ((result = head_bytes.Lock(head)) != XIF_OK || (result = data_bytes.Lock(data)) != XIF_OK) return result;
  PaddedImage image;
  result = image.Open(uint64_t{head.size} + data.size);
  if (result != XIF_OK) return result;
  image.writer().View(head_bytes.view);
  image.writer().View(data_bytes.view);
  return image.Finish(out, out_size);
}

// The writer of a format type and size class, or the refusal (84, 85).
struct Route {
  ResultCode refusal;  // 0: write
  uint16_t type;
  bool tiff;
};

Route RouteOf(bool extended, uint32_t format_type, uint8_t size_class) {
  const bool tiff = size_class == 3;
  if (!extended) return {XIF_OK, XIF_FORMAT_4, tiff};
  switch (format_type & 0xFFFF) {
    case XIF_FORMAT_3:
      return {tiff ? XIF_ERR_FORMAT_TYPE : XIF_ERR_UNSUPPORTED, 0, tiff};
    case XIF_FORMAT_4:
      return {XIF_OK, XIF_FORMAT_4, tiff};
    case XIF_FORMAT_5:
      return {tiff ? XIF_ERR_FORMAT_TYPE : XIF_OK, XIF_FORMAT_5, tiff};
    case XIF_FORMAT_7:
    case XIF_FORMAT_8:
      return {tiff ? XIF_ERR_UNSUPPORTED : XIF_OK, XIF_FORMAT_7, tiff};
    case XIF_FORMAT_256:
      return {XIF_OK, XIF_FORMAT_256, tiff};
    default:
      return {XIF_ERR_FORMAT_TYPE, 0, tiff};
  }
}

}  // namespace

ResultCode WritePictureMem(bool extended, uint32_t format_type, const ImageDesc* desc, WriteOptions* options,
                           const ProgressRecord* progress, MemBlock* out, uint32_t* out_size,
                           WriteReport* report) {
  if (out != nullptr) *out = 0;
  if (out_size != nullptr) *out_size = 0;
  if (out == nullptr || out_size == nullptr || desc == nullptr || options == nullptr) return XIF_ERR_PARAM;
  if (options->ProgressMode > kProgressJapanese ||
      (options->ProgressMode != kProgressNone && progress == nullptr))
    return XIF_ERR_PARAM;
  if (options->SizeClass > 3) return XIF_ERR_PARAM;
  const Route route = RouteOf(extended, format_type, options->SizeClass);
  if (route.refusal != XIF_OK) return route.refusal;
  WriteReport done;
  done.format_type = route.type;
  done.tiff = route.tiff;
  const ResultCode result = route.tiff
                                ? WriteTiff(route.type, *desc, options, progress, out, out_size)
                                : WriteJpeg(route.type, *desc, options, progress, out, out_size, &done);
  done.file_size = *out_size;
  if (result == XIF_OK && report != nullptr) *report = done;
  return result;
}

ResultCode WritePictureFile(const char* file_name, bool extended, uint32_t format_type, ImageDesc* desc,
                            WriteOptions* options, const ProgressRecord* progress, WriteReport* report) {
  if (desc == nullptr) return XIF_ERR_PARAM;
  if (extended && file_name != nullptr) TakeOverKMeta(file_name, &desc->Snapshot);
  OwnedBlock image;
  uint32_t size = 0;
  ResultCode result =
      WritePictureMem(extended, format_type, desc, options, progress, image.Receive(), &size, report);
  if (extended) FreeKMetaCollectBlocks(desc->Snapshot);
  if (result != XIF_OK) return result;
  return ReplaceFileFromBlock(image.get(), file_name, size);
}

}  // namespace molva::image
