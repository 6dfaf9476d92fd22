// conversions.cpp - pictures of an older format type written again as a
// newer one (see conversions.h).
#include "files/conversions.h"

#include <cstring>
#include <memory>

#include "core/blocks.h"
#include "core/loader.h"
#include "core/records.h"
#include "core/tag_bits.h"
#include "core/templates.h"
#include "files/file_blocks.h"
#include "identify/checks.h"
#include "image/dib.h"
#include "image/frame.h"
#include "image/progress.h"
#include "image/read_dib.h"
#include "image/size_classes.h"
#include "image/snapshot.h"

namespace molva {
namespace {

// The picture of the source and its records, owned here until the
// conversion ends; desc hands them and the reader's other values to the
// writer.
struct Picture {
  OwnedBlock dib;
  OwnedBlock snapshot;
  ImageDesc desc{};

  ImageDesc ForWriter() {
    ImageDesc out = desc;
    out.Dib = dib.get();
    out.Snapshot = snapshot.get();
    return out;
  }
};

// The source identified in detect mode; *warnings receives its bits.
struct Detected {
  ResultCode result = XIF_OK;
  uint16_t format_type = 0;
  uint16_t file_kind = 0;
};
Detected Detect(MemBlock block, uint32_t size, uint32_t* warnings) {
  Detected d;
  d.result = DetectMem(block, size, &d.format_type, warnings, &d.file_kind);
  return d;
}

// What the identification found, for the report.
void Tell(const Detected& source, ConversionReport* report) {
  if (report == nullptr) return;
  report->source_type = source.format_type;
  report->source_kind = source.file_kind;
}

// Detection tries the TIFF-7 rules before the TIFF-4 rules, and a TIFF
// that passes the TIFF-4 rules passes the TIFF-7 rules too: a format-4
// TIFF picture is detected as format type 7. Such a picture is taken as
// the format-4 file it also is.
void TakeFormat4Tiff(MemBlock block, uint32_t size, Detected* d) {
  if (d->result != XIF_OK || d->format_type != XIF_FORMAT_7) return;
  if (d->file_kind != XIF_KIND_TIFF && d->file_kind != XIF_KIND_COMBINED_TIFF) return;
  uint32_t warnings = 0;
  uint16_t file_kind = 0;
  if (CheckLoadableMem(block, size, XIF_FORMAT_4, &warnings, &file_kind) == XIF_OK) {
    d->format_type = XIF_FORMAT_4;
  }
}

// The picture at full size, with the caller's progress.
ResultCode ReadWhole(MemBlock block, uint32_t size, uint8_t mode, const ProgressRecord* progress,
                     Picture* picture) {
  const ReadOptions options{8, 8, mode};
  uint16_t reported = 0;
  ImageDesc& desc = picture->desc;
  const ResultCode r = image::ReadPictureMem(block, size, &desc, &reported, &options, progress);
  // A snapshot stays with the caller after a failure too.
  picture->dib.Reset(desc.Dib);
  picture->snapshot.Reset(desc.Snapshot);
  desc.Dib = 0;
  desc.Snapshot = 0;
  return r;
}

// The records of a TIFF parse as those of a JPEG parse: the TIFF parts as
// they are, and the maker's segments, which a TIFF file keeps in IFD0's
// free area, where a JPEG record keeps them.
void TiffRecordsAsJpeg(TiffScanState& tiff_scan, TiffRecord& tiff, JpegSnapshot* jpeg) {
  uint32_t* words = tiff_scan.Ifd0Tags;
  jpeg->Scan.KMetaOptions = words[ifd_tag::kFreeAreaKMetaOptionsWord];
  jpeg->Scan.KInfoFlags = words[ifd_tag::kFreeAreaKInfoFlagsWord];
  jpeg->Record.KMeta = tiff.Ifd0.FreeArea.KMeta;
  for (int word : {ifd_tag::kFreeAreaKMetaSeenWord, ifd_tag::kFreeAreaKMetaOptionsWord,
                   ifd_tag::kFreeAreaKInfoFlagsWord}) {
    words[word] = 0;
  }
  tiff.Ifd0.FreeArea.KMeta = KMetaRun{};
  jpeg->Scan.Tiff = tiff_scan;
  jpeg->Record.Tiff = tiff;
}

// A format-5 file has the interoperability IFD, which Exif 2.1 brought; the
// template keeps the source's ExifVersion, and a format-4 source has 2.0
// ("0200"): such a version gives way to the format's own, "0221", so that
// the file does not claim a version older than its own structure.
void RaiseExifVersion(ExifIfdRecord& exif) {
  static const uint8_t kInteropVersion[4] = {'0', '2', '1', '0'};
  static const uint8_t kFormat5Version[4] = {'0', '2', '2', '1'};
  if (std::memcmp(exif.ExifVersion, kInteropVersion, 4) < 0) {
    std::memcpy(exif.ExifVersion, kFormat5Version, 4);
  }
}

// Brings the picture's records into the shape of the format type, in a new
// JPEG snapshot that takes the old one's place (a TIFF snapshot becomes a
// JPEG one; no snapshot gives the format type's defaults), and returns the
// CompressedBitsPerPixel they then hold.
ResultCode ShapeRecords(uint16_t format_type, Picture* picture, Rational* compressed_bits_per_pixel) {
  auto records = std::make_unique<JpegSnapshot>();
  ScanState& scan = records->Scan;
  ImageRecord& record = records->Record;
  if (picture->snapshot) {
    ResultCode r = XIF_OK;
    if (platform::MemSize(picture->snapshot.get()) >= image::kJpegSnapshotSize) {
      r = image::LoadSnapshot(picture->snapshot.get(), &scan, &record);
    } else {
      auto tiff = std::make_unique<TiffSnapshot>();
      r = image::LoadSnapshot(picture->snapshot.get(), &tiff->Scan, &tiff->Record);
      if (r == XIF_OK) TiffRecordsAsJpeg(tiff->Scan, tiff->Record, records.get());
    }
    if (r != XIF_OK) return r;
  }
  const ResultCode r = ApplyJpegTemplate(format_type, scan.Tiff, record.Tiff);
  if (r != XIF_OK) return r;
  if (format_type == XIF_FORMAT_5) RaiseExifVersion(record.Tiff.ExifIfd);
  *compressed_bits_per_pixel = record.Tiff.ExifIfd.CompressedBitsPerPixel;
  OwnedBlock shaped;
  const ResultCode made = image::MakeSnapshot(scan, record, shaped.Receive());
  if (made != XIF_OK) return made;
  picture->snapshot = std::move(shaped);
  return XIF_OK;
}

// Writes the picture as the format type with the encoder's choice.
ResultCode WritePicture(uint16_t format_type, image::EncoderChoice choice, uint8_t mode,
                        const ProgressRecord* progress, Picture* picture, MemBlock* out, uint32_t* out_size,
                        ConversionReport* report) {
  WriteOptions options{choice.size_class, 0, choice.quality, kConversionPasses, mode, 0};
  const ImageDesc desc = picture->ForWriter();
  image::WriteReport written;
  // The plain writer writes format type 4, the extended one the type given.
  const bool extended = format_type != XIF_FORMAT_4;
  const ResultCode r =
      image::WritePictureMem(extended, format_type, &desc, &options, progress, out, out_size, &written);
  if (r != XIF_OK || report == nullptr) return r;
  report->size_class = choice.size_class;
  report->start_quality = choice.quality;
  report->written_class = options.SizeClass;
  report->write = written;
  image::LockedPixels pixels(picture->dib.get());
  image::DibHeader header;
  if (pixels.ok() && image::ReadDibHeader(pixels.view(), &header)) {
    report->width = static_cast<uint32_t>(header.width);
    report->height = static_cast<uint32_t>(header.height < 0 ? -header.height : header.height);
  }
  return XIF_OK;
}

bool IsFormat5Frame(uint32_t frame_code) { return frame_code == 1 || frame_code == 5 || frame_code == 6; }

// Writes the converted image to the target through the safe replacement.
ResultCode WriteTarget(const OwnedBlock& image, uint32_t size, const char* target_name) {
  return WriteFileFromBlock(image.get(), size, target_name, ExistingFile::kReplace);
}

}  // namespace

ResultCode CheckConversionOptions(const uint8_t* options, const ProgressRecord* progress) {
  if (options == nullptr) return XIF_ERR_PARAM;
  const uint8_t mode = options[0];
  if (mode > image::kProgressJapanese) return XIF_ERR_PARAM;
  if (mode != image::kProgressNone && progress == nullptr) return XIF_ERR_PARAM;
  return XIF_OK;
}

ResultCode ConvertToFormat4(MemBlock block, uint32_t size, MemBlock* out, uint32_t* out_size,
                            uint16_t target_type, uint32_t* warnings, const uint8_t* options,
                            const ProgressRecord* progress, ConversionReport* report) {
  if (out != nullptr) *out = 0;
  if (out_size != nullptr) *out_size = 0;
  if (warnings != nullptr) *warnings = 0;
  if (out == nullptr || out_size == nullptr || warnings == nullptr) return XIF_ERR_PARAM;
  ResultCode r = CheckConversionOptions(options, progress);
  if (r != XIF_OK) return r;
  switch (target_type) {
    case XIF_FORMAT_4:
      break;
    case XIF_FORMAT_3:
    case XIF_FORMAT_5:
    case XIF_FORMAT_256:
      return XIF_ERR_UNSUPPORTED;
    default:
      return XIF_ERR_FORMAT_TYPE;
  }
  // Detection reports a type only with the result 0: a failure names none.
  Detected source = Detect(block, size, warnings);
  TakeFormat4Tiff(block, size, &source);
  Tell(source, report);
  if (source.result != XIF_OK) return source.result;
  if (source.format_type != XIF_FORMAT_3) return XIF_ERR_UNSUPPORTED;
  const uint8_t mode = options[0];
  Picture picture;
  r = ReadWhole(block, size, mode, progress, &picture);
  if (r != XIF_OK) return r;
  Rational compressed_bits_per_pixel{};
  r = ShapeRecords(XIF_FORMAT_4, &picture, &compressed_bits_per_pixel);
  if (r != XIF_OK) return r;
  return WritePicture(XIF_FORMAT_4, image::EncoderChoiceFor(compressed_bits_per_pixel), mode, progress,
                      &picture, out, out_size, report);
}

ResultCode ConvertToFormat5(MemBlock block, uint32_t size, MemBlock* out, uint32_t* out_size,
                            uint16_t target_type, uint32_t frame_code, uint32_t* warnings,
                            const uint8_t* options, const ProgressRecord* progress,
                            ConversionReport* report) {
  if (out != nullptr) *out = 0;
  if (out_size != nullptr) *out_size = 0;
  if (warnings != nullptr) *warnings = 0;
  if (out == nullptr || out_size == nullptr || warnings == nullptr) return XIF_ERR_PARAM;
  if (target_type != XIF_FORMAT_5 || !IsFormat5Frame(frame_code)) return XIF_ERR_PARAM;
  ResultCode r = CheckConversionOptions(options, progress);
  if (r != XIF_OK) return r;
  Detected source = Detect(block, size, warnings);
  TakeFormat4Tiff(block, size, &source);
  Tell(source, report);
  if (source.result != XIF_OK && source.result != XIF_WARN_JPEG) return source.result;
  switch (source.format_type) {
    case XIF_FORMAT_4:
      break;
    case XIF_FORMAT_3:
    case XIF_FORMAT_5:
    case XIF_FORMAT_256:
      return XIF_ERR_UNSUPPORTED;
    default:
      return XIF_WARN_JPEG;
  }
  const uint8_t mode = options[0];
  Picture picture;
  r = ReadWhole(block, size, mode, progress, &picture);
  if (r != XIF_OK) return r;
  Rational compressed_bits_per_pixel{};
  r = ShapeRecords(XIF_FORMAT_5, &picture, &compressed_bits_per_pixel);
  if (r != XIF_OK) return r;
  OwnedBlock fitted;
  r = image::FitDibToFrame(picture.dib.get(), frame_code, fitted.Receive());
  if (r != XIF_OK) return r;
  picture.dib = std::move(fitted);
  // A TIFF picture was stored without compression: its records say
  // nothing of the class it was taken in.
  const image::EncoderChoice choice = source.file_kind == XIF_KIND_TIFF
                                          ? image::EncoderChoice{image::kSizeClassLargest, 2500}
                                          : image::EncoderChoiceFor(compressed_bits_per_pixel);
  return WritePicture(XIF_FORMAT_5, choice, mode, progress, &picture, out, out_size, report);
}

ResultCode ConvertFileToFormat4(const char* source_name, const char* target_name, uint16_t target_type,
                                uint32_t* warnings, const uint8_t* options, const ProgressRecord* progress,
                                ConversionReport* report) {
  if (warnings != nullptr) *warnings = 0;
  if (warnings == nullptr || target_name == nullptr) return XIF_ERR_PARAM;
  OwnedBlock image;
  uint32_t image_size = 0;
  {
    LoadedFile source;
    const ResultCode r = Load(source_name, LoadMode::kFile, &source);
    if (r != XIF_OK) return r;
    const ResultCode converted =
        ConvertToFormat4(source.block.get(), source.size, image.Receive(), &image_size, target_type, warnings,
                         options, progress, report);
    if (converted != XIF_OK) return converted;
  }
  return WriteTarget(image, image_size, target_name);
}

ResultCode ConvertFileToFormat5(const char* source_name, const char* target_name, uint16_t target_type,
                                uint32_t frame_code, uint32_t* warnings, const uint8_t* options,
                                const ProgressRecord* progress, ConversionReport* report) {
  if (warnings != nullptr) *warnings = 0;
  if (warnings == nullptr || target_name == nullptr) return XIF_ERR_PARAM;
  OwnedBlock image;
  uint32_t image_size = 0;
  {
    LoadedFile source;
    const ResultCode r = Load(source_name, LoadMode::kFile, &source);
    if (r != XIF_OK) return r;
    const ResultCode converted =
        ConvertToFormat5(source.block.get(), source.size, image.Receive(), &image_size, target_type,
                         frame_code, warnings, options, progress, report);
    if (converted != XIF_OK) return converted;
  }
  return WriteTarget(image, image_size, target_name);
}

ResultCode ConvertFile(const char* source_name, const char* target_name, uint16_t target_type,
                       uint32_t frame_code, uint32_t* warnings, const uint8_t* options,
                       const ProgressRecord* progress, ConversionReport* report) {
  if (warnings != nullptr) *warnings = 0;
  if (warnings == nullptr || source_name == nullptr || target_name == nullptr) return XIF_ERR_PARAM;
  if (target_type == XIF_FORMAT_5 && !IsFormat5Frame(frame_code)) return XIF_ERR_PARAM;
  ResultCode r = CheckConversionOptions(options, progress);
  if (r != XIF_OK) return r;
  switch (target_type) {
    case XIF_FORMAT_3:
    case XIF_FORMAT_256:
      return XIF_ERR_UNSUPPORTED;
    case XIF_FORMAT_4:
      return ConvertFileToFormat4(source_name, target_name, target_type, warnings, options, progress, report);
    case XIF_FORMAT_5:
      break;
    default:
      return XIF_ERR_FORMAT_TYPE;
  }
  const FileIdentity source = IdentifyPath(source_name);
  *warnings = source.warnings;
  if (report != nullptr) {
    report->source_type = source.format_type;
    report->source_kind = source.file_kind;
  }
  if (source.result != XIF_OK && source.result != XIF_WARN_JPEG) return source.result;
  switch (source.format_type) {
    case XIF_FORMAT_3:
      break;
    case XIF_FORMAT_4:
      return ConvertFileToFormat5(source_name, target_name, target_type, frame_code, warnings, options,
                                  progress, report);
    case XIF_FORMAT_7:
      // A TIFF detected as format 7 may be a format-4 picture (see
      // TakeFormat4Tiff): the memory form tells, and gives 41 otherwise.
      if (source.file_kind != XIF_KIND_TIFF) return XIF_WARN_JPEG;
      return ConvertFileToFormat5(source_name, target_name, target_type, frame_code, warnings, options,
                                  progress, report);
    case XIF_FORMAT_5:
    case XIF_FORMAT_256:
      return XIF_ERR_UNSUPPORTED;
    default:
      return XIF_WARN_JPEG;
  }
  // Format 3 to 5 in two steps; the first shows no progress, and its image
  // stays in memory.
  OwnedBlock image;
  uint32_t image_size = 0;
  {
    LoadedFile file;
    r = Load(source_name, LoadMode::kFile, &file);
    if (r != XIF_OK) return r;
    OwnedBlock format4;
    uint32_t format4_size = 0;
    const uint8_t quiet[1] = {image::kProgressNone};
    r = ConvertToFormat4(file.block.get(), file.size, format4.Receive(), &format4_size, XIF_FORMAT_4,
                         warnings, quiet, nullptr, report);
    if (r != XIF_OK) return r;
    file.block.Reset();
    uint32_t format4_warnings = 0;
    r = ConvertToFormat5(format4.get(), format4_size, image.Receive(), &image_size, target_type, frame_code,
                         &format4_warnings, options, progress, report);
    if (report != nullptr) {
      report->source_type = XIF_FORMAT_3;
      report->source_kind = source.file_kind;
      report->two_steps = true;
    }
    if (r != XIF_OK) return r;
  }
  return WriteTarget(image, image_size, target_name);
}

}  // namespace molva
