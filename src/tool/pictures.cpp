// pictures.cpp - the codec drivers and writers beneath the DIB exports, for
// the tool's encode, fit and convert commands (tools/molva/library.h).
#include "core/blocks.h"
#include "files/conversions.h"
#include "image/codec/codec.h"
#include "image/drivers.h"
#include "image/frame.h"
#include "image/write_dib.h"
#include "molva/library.h"

namespace molva::tool {

// The tool's interface has its own copies of these limits; the build stops if they come to differ
// from the codec's.
static_assert(kQualityMin == image::codec::kQualityMin && kQualityMax == image::codec::kQualityMax);
// The same tie for the number of frame codes.
static_assert(kFrameCodes == image::kFrameCodeCount);

// Reads the facts from the DIB header, where the width is at byte 4, the height at 8 and the bits
// per pixel at 14. False when the lock or a read fails; height is set only on success.
bool DibFacts(MemBlock dib, uint32_t* width, int32_t* height, uint16_t* bits) {
  *width = 0;
  *height = 0;
  *bits = 0;
  LockedBlock locked(dib);
  // Read as unsigned and cast at the end, which keeps the sign: 0xFFFFFE20 becomes -480, the
  // height of a top-down DIB.
  uint32_t h = 0;
  if (!locked.ok() || !locked.View().U32Little(4, width) || !locked.View().U32Little(8, &h) ||
      !locked.View().U16Little(14, bits)) {
    return false;
  }
  *height = static_cast<int32_t>(h);
  return true;
}

// Any codec result other than kOk becomes false, so the caller does not learn the reason.
bool WidenDib(MemBlock dib, Block* full) {
  return image::codec::DibToFullColor(0, dib, full->Receive(), 0, 0) == image::codec::kOk;
}

// Two stages: the DIB becomes an encoder raster, and the raster becomes the JPEG stream. The
// raster is owned here and released on each return.
ResultCode EncodeDib(MemBlock dib, uint16_t quality, const ProgressRecord* progress, Block* jpeg,
                     uint32_t* size) {
  *size = 0;
  uint32_t width = 0, height = 0;
  {
    // The scope ends this lock before the DIB is passed to the first stage.
    LockedBlock locked(dib);
    if (!locked.ok() || !locked.View().U32Little(4, &width) || !locked.View().U32Little(8, &height)) {
      return XIF_ERR_MEMORY;
    }
  }
  WriteOptions options{};
  options.Quality = quality;
  // The mode follows the pointer, so progress is switched on only when there is a record to go
  // with it.
  options.ProgressMode = progress != nullptr ? 1 : 0;
  OwnedBlock raster;
  ResultCode result = image::DibToEncodeRaster(dib, raster.Receive(), &options, progress);
  if (result != XIF_OK) return result;
  return image::EncodeRasterToJpeg(raster.get(), jpeg->Receive(), size,
                                   image::codec::MakeEncodeParams(quality, 0), &options, progress, width,
                                   height);
}

// Passes the call on and copies the report out. The copy is made after a failure too, so the
// result has to be looked at before the facts are used.
ResultCode WriteCameraFile(const std::string& name, uint16_t format_type, ImageDesc* desc,
                           WriteOptions* options, const ProgressRecord* progress,
                           CameraFileWritten* written) {
  *written = CameraFileWritten{};
  image::WriteReport report;
  const ResultCode result =
      image::WritePictureFile(name.c_str(), true, format_type, desc, options, progress, &report);
  written->tiff = report.tiff;
  written->format_type = report.format_type;
  written->file_size = report.file_size;
  written->quality = report.quality;
  written->passes = report.passes;
  written->jpeg_size = report.jpeg_size;
  return result;
}

// Unlike DibFacts, this leaves width and height untouched when the code is not known.
bool FrameSize(uint32_t code, uint32_t* width, uint32_t* height) {
  image::FrameSize size{};
  if (!image::FrameSizeOf(code, &size)) return false;
  *width = size.width;
  *height = size.height;
  return true;
}

ResultCode FitToFrame(MemBlock dib, uint32_t code, Block* fitted) {
  return image::FitDibToFrame(dib, code, fitted->Receive());
}

ResultCode ConvertCameraFile(const std::string& source, const std::string& target, uint16_t format_type,
                             uint32_t frame_code, uint32_t* warnings, const ProgressRecord* progress,
                             Conversion* facts) {
  *facts = Conversion{};
  // ConvertFile takes its options as bytes, not as a WriteOptions; the one byte given here is the
  // progress mode.
  const uint8_t options[1] = {static_cast<uint8_t>(progress != nullptr ? 1 : 0)};
  ConversionReport report;
  const ResultCode result = ConvertFile(source.c_str(), target.c_str(), format_type, frame_code, warnings,
                                        options, progress, &report);
  // Filled in whatever the result was. The last three facts come from the nested report of the
  // write, the others from the conversion itself.
  facts->source_type = report.source_type;
  facts->two_steps = report.two_steps;
  facts->start_class = report.size_class;
  facts->start_quality = report.start_quality;
  facts->written_class = report.written_class;
  facts->width = report.width;
  facts->height = report.height;
  facts->file_size = report.write.file_size;
  facts->quality = report.write.quality;
  facts->passes = report.write.passes;
  return result;
}

}  // namespace molva::tool
