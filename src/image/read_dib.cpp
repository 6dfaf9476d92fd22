// read_dib.cpp - reading camera files into DIBs (see read_dib.h).
#include "image/read_dib.h"

#include <cstring>
#include <memory>

#include "core/blocks.h"
#include "core/combined_header.h"
#include "core/container.h"
#include "core/loader.h"
#include "core/records.h"
#include "core/tag_bits.h"
#include "identify/file_info.h"
#include "identify/identify.h"
#include "image/codec/codec.h"
#include "image/conversion.h"
#include "image/dib.h"
#include "image/drivers.h"
#include "image/snapshot.h"
#include "image/tiff_pixels.h"
#include "items/memo.h"
#include "media/avi.h"
#include "media/avi_frame.h"
#include "write/splice.h"

namespace molva::image {

namespace {

constexpr uint16_t kReportedRefused = 2;                     // a TIFF or AVI file the reader does not read
constexpr uint32_t kBilevelHeaderSize = kDibHeaderSize + 8;  // and the two colour entries
constexpr uint32_t kMaxBilevelWidth = 1u << 20;

// The standard Huffman tables as one DHT segment (ITU-T T.81 Annex K, K.3
// to K.6): marker, length 418, then DC luminance (class 0, id 0), DC
// chrominance (0, 1), AC luminance (1, 0) and AC chrominance (1, 1). Motion
// JPEG frames leave them out.
constexpr uint32_t kStandardDhtSize = 420;

void StandardDht(uint8_t (&dht)[kStandardDhtSize]) {
  MutableByteView out(dht, sizeof dht);
  ByteWriter w(out, ByteOrder::kBig);
  w.U16(0xFFC4);
  w.U16(kStandardDhtSize - 2);
  w.U8(0x00);
  w.Bytes(kStandardHuffmanDc0, sizeof kStandardHuffmanDc0);
  w.U8(0x01);
  w.Bytes(kStandardHuffmanDc1, sizeof kStandardHuffmanDc1);
  w.U8(0x10);
  w.Bytes(kStandardHuffmanAc0, sizeof kStandardHuffmanAc0);
  w.U8(0x11);
  w.Bytes(kStandardHuffmanAc1, sizeof kStandardHuffmanAc1);
}

bool ValidScale(uint8_t eighths) { return eighths == 1 || eighths == 2 || eighths == 8; }

int32_t XPelsPerMeter(const IfdRecord& ifd0) {
  return PixelsPerMeter(ifd0.XResolution.Numerator, ifd0.XResolution.Denominator, ifd0.ResolutionUnit);
}
int32_t YPelsPerMeter(const IfdRecord& ifd0) {
  return PixelsPerMeter(ifd0.YResolution.Numerator, ifd0.YResolution.Denominator, ifd0.ResolutionUnit);
}

// The comment of the ImageDesc from 8 code bytes and 257 text bytes.
void SetComment(ImageDesc* desc, const void* code_bytes, const void* text) {
  uint8_t code[8];
  std::memcpy(code, code_bytes, sizeof code);
  desc->CommentCode = MemoCodeOf(code);
  static_assert(sizeof desc->CommentText == kMemoBufferSize);
  std::memcpy(desc->CommentText, text, sizeof desc->CommentText);
}

// CommentCode, CommentText and Orientation from the Exif records: the user
// comment as the memo reader sees it (an RGB TIFF of format type 8 keeps it
// in IFD0's free area), IFD0's Orientation when present, else 1.
void FillFromRecords(const TiffScanState& scan, const TiffRecord& record, uint16_t format_type, bool tiff,
                     ImageDesc* desc) {
  if (tiff && format_type == 8) {
    if (HasBit(scan.Ifd0Tags, ifd_tag::kFreeAreaUserComment)) {
      SetComment(desc, record.Ifd0.FreeArea.UserCommentCode, record.Ifd0.FreeArea.UserComment);
    }
  } else if (HasBit(scan.ExifTags, exif_tag::kUserComment)) {
    SetComment(desc, record.ExifIfd.UserCommentCode, record.ExifIfd.UserComment);
  }
  desc->Orientation = HasBit(scan.Ifd0Tags, ifd_tag::kOrientation) ? record.Ifd0.Orientation : 1;
}

bool HasMakerNoteText(const TiffScanState& scan, const TiffRecord& record, const char* text) {
  return HasBit(scan.ExifTags, exif_tag::kMakerNote) &&
         TextContains(record.ExifIfd.MakerNote, sizeof record.ExifIfd.MakerNote, text);
}

// The correction of the early cameras, in place on the YccRaster.
ResultCode CorrectRaster(MemBlock raster, const ReadOptions& options) {
  LockedPixels pixels(raster);
  if (!pixels.ok()) return XIF_ERR_MEMORY;
  if (pixels.size() < kDibHeaderSize) return XIF_ERR_PARAM;
  const codec::CorrectDesc desc = codec::MakeCorrectDesc(options.HorizontalScale, options.VerticalScale);
  uint8_t* rows = pixels.data() + kDibHeaderSize;
  const uint32_t status = codec::RasterCorrect(rows, &desc, rows, &desc, 0, 0, desc.width, desc.height, 1,
                                               pixels.size() - kDibHeaderSize);
  if (status == codec::kOk) return XIF_OK;
  return status == codec::kCorrectNoMemory ? XIF_ERR_MEMORY : XIF_ERR_PARAM;
}

// A JPEG stream (the first size bytes of the block) to a 24-bit DIB: the
// decode with the caller's progress, the correction when asked, the
// conversion without progress.
ResultCode DecodeJpeg(MemBlock stream, uint32_t size, bool correct, const ReadOptions& options,
                      const ProgressRecord* progress, MemBlock* dib) {
  OwnedBlock raster;
  ResultCode result = JpegToYccRaster(stream, size, raster.Receive(), &options, progress);
  if (result == XIF_OK && correct) result = CorrectRaster(raster.get(), options);
  if (result != XIF_OK) return result;
  return YccRasterToDib(raster.get(), dib, nullptr, nullptr);
}

// The picture of the block: the image, the block that holds it from its
// first byte (for the decoder) and its size there.
struct Picture {
  ByteView image;
  MemBlock block = 0;  // 0: the image is part of a larger block (a combined file)
  uint32_t size = 0;
};

// A decoder's block of the picture: the caller's own, or a copy of the
// image part of a combined file.
ResultCode StreamBlock(const Picture& picture, OwnedBlock* copy, MemBlock* block, uint32_t* size) {
  if (picture.block != 0) {
    *block = picture.block;
    *size = picture.size;
    return XIF_OK;
  }
  ResultCode result = JoinIntoBlock({picture.image}, copy->Receive());
  if (result != XIF_OK) return result;
  *block = copy->get();
  *size = static_cast<uint32_t>(picture.image.size());
  return XIF_OK;
}

ResultCode ReadJpeg(const Picture& picture, ImageDesc* desc, uint16_t* format_type,
                    const ReadOptions& options, const ProgressRecord* progress) {
  // 1. Identification in detect mode; a JPEG without Exif data is read all
  // the same. The thumbnail copy is not needed.
  auto parse = std::make_unique<JpegParse>();
  ScopedRelease release(parse->Record);
  uint16_t type = XIF_FORMAT_DETECT;
  uint32_t warnings = 0;
  ResultCode result = IdentifyJpeg(picture.image, &type, &warnings, parse->Scan, parse->Record);
  if (result != XIF_OK && result != XIF_WARN_JPEG && result != XIF_ERR_NO_EXIF) return result;
  ReleaseRecord(parse->Record);
  const TiffScanState& scan = parse->Scan.Tiff;
  const TiffRecord& record = parse->Record.Tiff;
  *format_type = ReportedJpegFormatType(type);
  // 2. The texts, the digit and the snapshot.
  FillFromRecords(scan, record, type, false, desc);
  desc->LdDigit = type == XIF_FORMAT_3
                      ? MakerNoteLdDigit(record.ExifIfd, HasBit(scan.ExifTags, exif_tag::kMakerNote))
                      : 2;
  result = MakeSnapshot(parse->Scan, parse->Record, &desc->Snapshot);
  if (result != XIF_OK) return result;
  // 3 to 5. Decode, correct ("Ll0" in a format-3 maker note), convert.
  OwnedBlock copy, dib;
  MemBlock stream = 0;
  uint32_t stream_size = 0;
  result = StreamBlock(picture, &copy, &stream, &stream_size);
  if (result != XIF_OK) return result;
  const bool correct = type == XIF_FORMAT_3 && HasMakerNoteText(scan, record, "Ll0");
  result = DecodeJpeg(stream, stream_size, correct, options, progress, dib.Receive());
  if (result != XIF_OK) return result;
  // 6. Pixels per meter from IFD0's resolution.
  result = SetPelsPerMeter(dib.get(), XPelsPerMeter(record.Ifd0), YPelsPerMeter(record.Ifd0));
  if (result != XIF_OK) return result;
  desc->Dib = dib.Release();
  return XIF_OK;
}

// The pixel data of a TIFF file.
enum class TiffPixels { kYcc, kRgb, kMmr, kRefused };

TiffPixels TiffPixelsOf(uint16_t format_type, uint16_t file_kind, const IfdRecord& ifd0) {
  if (file_kind == XIF_KIND_TIFF_BILEVEL) return format_type == 7 ? TiffPixels::kMmr : TiffPixels::kRefused;
  // Continuous-tone pictures are read uncompressed only.
  if (ifd0.Compression != 1) return TiffPixels::kRefused;
  switch (format_type) {
    case 4:
      return TiffPixels::kYcc;
    case 7:
    case 8:
      return ifd0.PhotometricInterpretation == 6 ? TiffPixels::kYcc : TiffPixels::kRgb;
    default:
      return TiffPixels::kRefused;
  }
}

// 8 bits in each of three samples, the only layout of the uncompressed
// readers.
bool EightBitSamples(const IfdRecord& ifd0) {
  return ifd0.SamplesPerPixel == 3 && ifd0.BitsPerSample[0] == 8 && ifd0.BitsPerSample[1] == 8 &&
         ifd0.BitsPerSample[2] == 8;
}

ResultCode ReadYccTiff(const IfdRecord& ifd0, const LockedPixels& strips, uint32_t strips_size,
                       const ReadOptions& options, const ProgressRecord* progress, MemBlock* dib) {
  OwnedBlock raster;
  ResultCode result =
      YccUnitsToRaster(strips.data(), strips_size, ifd0.ImageWidth, ifd0.ImageLength, StepsOf(options),
                       XPelsPerMeter(ifd0), YPelsPerMeter(ifd0), raster.Receive());
  if (result != XIF_OK) return result;
  return YccRasterToDib(raster.get(), dib, &options, progress);
}

ResultCode ReadRgbTiff(const TiffScanState& scan, const IfdRecord& ifd0, const LockedPixels& strips,
                       uint32_t strips_size, const ReadOptions& options, const ProgressRecord* progress,
                       MemBlock* dib) {
  if (HasBit(scan.Ifd0Tags, ifd_tag::kYCbCrSubSampling)) return XIF_ERR_FORMAT;
  if (ifd0.PhotometricInterpretation != 2) return XIF_ERR_FORMAT;
  OwnedBlock raw;
  ResultCode result =
      RgbSamplesToRaw(strips.data(), strips_size, ifd0.ImageWidth, ifd0.ImageLength, ifd0.PlanarConfiguration,
                      StepsOf(options), XPelsPerMeter(ifd0), YPelsPerMeter(ifd0), raw.Receive());
  if (result != XIF_OK) return result;
  uint32_t dib_size = 0;
  return RgbRasterToDib(raw.get(), ifd0.PlanarConfiguration, dib, &dib_size, &options, progress);
}

ResultCode ReadMmrTiff(const IfdRecord& ifd0, MemBlock strips, uint32_t strips_size,
                       const ReadOptions& options, const ProgressRecord* progress, MemBlock* dib) {
  // Every coded row takes one bit at least (a row like the one above is
  // one vertical-mode code): more rows than that cannot be in the strips,
  // and the decoder would make the missing ones up, one by one.
  if (ifd0.ImageLength > uint64_t{strips_size} * 8) return XIF_ERR_FORMAT;
  // The decoder holds a row of the full width before it finds out whether
  // the data hold one; rows wider than any page (the limit libpng sets on
  // rows too) are not asked of it.
  if (ifd0.ImageWidth > kMaxBilevelWidth) return XIF_ERR_MEMORY;
  // The rows the decoder makes at the scales, and their header.
  DibHeader header;
  header.width = static_cast<int32_t>(uint64_t{options.HorizontalScale} * ifd0.ImageWidth / 8);
  header.height = static_cast<int32_t>(uint64_t{options.VerticalScale} * ifd0.ImageLength / 8);
  if (header.width == 0 || header.height == 0) return XIF_ERR_FORMAT;
  OwnedBlock raster;
  uint32_t raster_size = 0;
  ResultCode result =
      MmrToBilevelRaster(strips, strips_size, raster.Receive(), &raster_size, &options, progress, ifd0);
  if (result != XIF_OK) return result;
  // Behind the header, black and white.
  header.bit_count = 1;
  header.x_pels_per_meter = XPelsPerMeter(ifd0);
  header.y_pels_per_meter = YPelsPerMeter(ifd0);
  header.clr_used = header.clr_important = 2;
  uint8_t head[kBilevelHeaderSize] = {};
  WriteDibHeader(MutableByteView(head, sizeof head), header);
  head[kDibHeaderSize + 4] = head[kDibHeaderSize + 5] = head[kDibHeaderSize + 6] = 0xFF;  // white
  LockedPixels rows(raster.get());
  if (!rows.ok()) return XIF_ERR_MEMORY;
  return JoinIntoBlock({ByteView(head, sizeof head), rows.view().FirstUpTo(raster_size)}, dib);
}

ResultCode ReadTiff(const ByteView& image, ImageDesc* desc, uint16_t* format_type, const ReadOptions& options,
                    const ProgressRecord* progress) {
  // 1. Identification in detect mode.
  auto parse = std::make_unique<TiffSnapshot>();
  ScopedRelease release(parse->Record);
  uint16_t type = XIF_FORMAT_DETECT, kind = 0;
  uint32_t warnings = 0;
  ResultCode result = IdentifyTiff(image, &type, &warnings, &kind, parse->Scan, parse->Record);
  if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
  ReleaseRecord(parse->Record);
  const TiffScanState& scan = parse->Scan;
  const TiffRecord& record = parse->Record;
  const IfdRecord& ifd0 = record.Ifd0;
  const TiffPixels pixels = TiffPixelsOf(type, kind, ifd0);
  *format_type = pixels == TiffPixels::kRefused ? kReportedRefused : type;
  // 2. The texts and the snapshot.
  FillFromRecords(scan, record, type, true, desc);
  desc->LdDigit = 2;
  result = MakeSnapshot(scan, record, &desc->Snapshot);
  if (result != XIF_OK) return result;
  if (pixels == TiffPixels::kRefused) return XIF_ERR_FORMAT;
  if (pixels != TiffPixels::kMmr && !EightBitSamples(ifd0)) return XIF_ERR_FORMAT;
  // 3. The strips, one after another.
  OwnedBlock strips;
  uint32_t strips_size = 0;
  result = GatherTiffStrips(image, record, strips.Receive(), &strips_size);
  if (result != XIF_OK) return result;
  if (strips_size == 0) return XIF_ERR_FORMAT;
  // 4 to 7. The pixels.
  OwnedBlock dib;
  if (pixels == TiffPixels::kMmr) {
    result = ReadMmrTiff(ifd0, strips.get(), strips_size, options, progress, dib.Receive());
  } else {
    LockedPixels data(strips.get());
    if (!data.ok()) return XIF_ERR_MEMORY;
    result = pixels == TiffPixels::kYcc
                 ? ReadYccTiff(ifd0, data, strips_size, options, progress, dib.Receive())
                 : ReadRgbTiff(scan, ifd0, data, strips_size, options, progress, dib.Receive());
  }
  if (result != XIF_OK) return result;
  desc->Dib = dib.Release();
  return XIF_OK;
}

ResultCode ReadAvi(const ByteView& image, ImageDesc* desc, uint16_t* format_type, const ReadOptions& options,
                   const ProgressRecord* progress) {
  // 1. Identification; the memo it found; no snapshot.
  auto flags = std::make_unique<AviFlags>();
  auto record = std::make_unique<AviRecord>();
  uint16_t type = XIF_FORMAT_DETECT;
  uint32_t warnings = 0;
  ResultCode result = IdentifyAvi(image, &type, &warnings, *flags, *record);
  ReleaseAviRecord(*record);
  if (result != XIF_OK) return result;
  if (flags->JunkUcmtFlip != 0) SetComment(desc, record->JunkUserComment.Code, record->JunkUserComment.Text);
  desc->Orientation = 1;
  desc->LdDigit = 2;
  const bool readable = type == 7 || type == 8;
  *format_type = readable ? type : kReportedRefused;
  if (!readable) return XIF_ERR_FORMAT;
  // 2 and 3. The first frame, from its first 0xFF byte on.
  ByteView frame;
  if (!FirstVideoFrame(image, &frame)) return XIF_ERR_FORMAT;
  const size_t start = frame.Find(0, 0xFF);
  if (start == kNotFound || frame.size() - start < 2) return XIF_ERR_FORMAT;
  frame = frame.FromOrEmpty(start);
  // 4. SOI, the standard Huffman tables, the rest of the frame.
  uint8_t dht[kStandardDhtSize];
  StandardDht(dht);
  OwnedBlock stream, dib;
  result =
      JoinIntoBlock({frame.FirstUpTo(2), ByteView(dht, sizeof dht), frame.FromOrEmpty(2)}, stream.Receive());
  if (result != XIF_OK) return result;
  // 5. Decode and convert; pixels per meter stay 0.
  result = DecodeJpeg(stream.get(), static_cast<uint32_t>(frame.size() + sizeof dht), false, options,
                      progress, dib.Receive());
  if (result != XIF_OK) return result;
  desc->Dib = dib.Release();
  return XIF_OK;
}

}  // namespace

uint16_t ReportedJpegFormatType(uint16_t format_type) {
  switch (format_type) {
    case 3:
      return 1;
    case 4:
    case 5:
    case 7:
      return format_type;
    case 256:
      return 10;
    default:
      return 3;
  }
}

ResultCode CheckReadOptions(const ReadOptions* options, const ProgressRecord* progress) {
  if (options == nullptr || !ValidScale(options->HorizontalScale) || !ValidScale(options->VerticalScale)) {
    return XIF_ERR_PARAM;
  }
  const uint8_t mode = options->ProgressMode & 0x7F;
  if (mode > 3 || (mode != 0 && progress == nullptr)) return XIF_ERR_PARAM;
  return XIF_OK;
}

ResultCode ReadPictureMem(MemBlock block, uint32_t size, ImageDesc* desc, uint16_t* format_type,
                          const ReadOptions* options, const ProgressRecord* progress) {
  if (format_type != nullptr) *format_type = 0;
  if (desc != nullptr) std::memset(desc, 0, sizeof *desc);
  if (desc == nullptr || format_type == nullptr) return XIF_ERR_PARAM;
  ResultCode result = CheckReadOptions(options, progress);
  if (result != XIF_OK) return result;
  LockedBlock locked;
  result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  Picture picture{locked.View(size), block, size};
  if (DetectContainer(picture.image) == Container::kCombined) {
    result = ImageOfCombinedFile(&picture.image);
    if (result != XIF_OK) return result;
    picture.block = 0;  // the image is a part of the block
  }
  // One conversion at a time: the slot is held across the steps (the
  // drivers take it again), so another thread's conversion cannot come in
  // between them.
  ConversionSlot slot;
  switch (DetectContainer(picture.image)) {
    case Container::kJpeg:
      result = ReadJpeg(picture, desc, format_type, *options, progress);
      break;
    case Container::kTiff:
      result = ReadTiff(picture.image, desc, format_type, *options, progress);
      break;
    case Container::kAvi:
      result = ReadAvi(picture.image, desc, format_type, *options, progress);
      break;
    default:
      result = XIF_ERR_FORMAT;
      break;
  }
  return result;
}

ResultCode ReadPictureFile(const char* file_name, ImageDesc* desc, uint16_t* format_type,
                           const ReadOptions* options, const ProgressRecord* progress) {
  if (format_type != nullptr) *format_type = 0;
  if (desc != nullptr) std::memset(desc, 0, sizeof *desc);
  if (desc == nullptr || format_type == nullptr || file_name == nullptr) return XIF_ERR_PARAM;
  LoadedFile file;
  ResultCode result = Load(file_name, LoadMode::kFile, &file);
  if (result != XIF_OK) return result;
  return ReadPictureMem(file.block.get(), file.size, desc, format_type, options, progress);
}

ResultCode ImageOfCombinedFile(ByteView* image) {
  if (DetectContainer(*image) != Container::kCombined) return XIF_OK;
  CombinedHeader header{};
  if (ParseCombinedHeader(*image, &header) != XIF_OK || !CombinedImage(*image, header, image)) {
    return XIF_ERR_FORMAT;
  }
  const Container part = DetectContainer(*image);
  return part == Container::kJpeg || part == Container::kTiff ? XIF_OK : XIF_ERR_FORMAT;
}

ResultCode JoinIntoBlock(std::initializer_list<ByteView> parts, MemBlock* block) {
  uint64_t total = 0;
  for (const ByteView& part : parts) total += part.size();
  if (total == 0 || total > 0xFFFFFFFFu) return XIF_ERR_MEMORY;
  OwnedBlock out;
  if (!out.Allocate(static_cast<uint32_t>(total))) return XIF_ERR_MEMORY;
  LockedBlock bytes(out.get());
  if (!bytes.ok()) return XIF_ERR_MEMORY;
  size_t at = 0;
  for (const ByteView& part : parts) {
    bytes.Bytes().PutView(at, part);
    at += part.size();
  }
  bytes.Unlock();
  *block = out.Release();
  return XIF_OK;
}

ResultCode SetPelsPerMeter(MemBlock dib, int32_t x_pels_per_meter, int32_t y_pels_per_meter) {
  LockedBlock bytes(dib);
  if (!bytes.ok()) return XIF_ERR_MEMORY;
  MutableByteView header = bytes.Bytes();
  if (!header.PutU32(24, ByteOrder::kLittle, static_cast<uint32_t>(x_pels_per_meter)) ||
      !header.PutU32(28, ByteOrder::kLittle, static_cast<uint32_t>(y_pels_per_meter))) {
    return XIF_ERR_FORMAT;
  }
  return XIF_OK;
}

}  // namespace molva::image
