// checks.cpp - the operations behind the check exports (see checks.h).
#include "identify/checks.h"

#include <memory>

#include "core/blocks.h"
#include "core/loader.h"
#include "core/scanner.h"
#include "identify/identify.h"
#include "maker/readers.h"

namespace molva {
namespace {

// A JPEG scan of the block's first size bytes into the parse; the records
// are released by the caller (ScopedRelease).
ResultCode ScanBlock(const LockedBlock& locked, uint32_t size, JpegParse& parse) {
  // Both records are reset before the scan fills them. The callers set up their ScopedRelease
  // before calling, so whatever a failed scan has allocated is released as well.
  ClearForJpegParse(parse.Scan, parse.Record);
  return ScanJpeg(locked.View(size), kMakerReaders, parse.Scan, parse.Record);
}

// The file identification over the selective load.
ResultCode IdentifyNamedFile(const char* file_name, uint16_t* format_type, uint32_t* warnings,
                             uint16_t* file_kind) {
  // When the load or the lock fails, the three outputs are not touched. DetectFile and
  // CheckLoadableFile read the file kind even after a failure, so they depend on their callers
  // having zeroed it.
  LoadedFile file;
  ResultCode result = Load(file_name, LoadMode::kSelective, &file);
  if (result != XIF_OK) return result;
  LockedBlock locked(file.block.get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  return IdentifyFile(file_name, locked, &file.size, format_type, warnings, file_kind);
}

bool IsCombined(uint16_t file_kind) {
  return file_kind == XIF_KIND_COMBINED_JPEG || file_kind == XIF_KIND_COMBINED_TIFF;
}

// Zero means that the path test found nothing to object to. The directory type is passed through
// for CheckDcf98File; the other callers ignore it.
uint32_t PathBits(const char* file_name, DriveSplitter split, uint16_t* directory_type) {
  uint32_t bits = 0;
  DcfPathTest(file_name, split, directory_type, &bits);
  return bits;
}

}  // namespace

ResultCode CheckFormat3Mem(MemBlock block, uint32_t size, uint16_t* warnings) {
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  auto parse = std::make_unique<JpegParse>();
  // Declared after the parse so that it is destroyed first, while the record it releases still
  // exists. It covers each return below, including the one after a failed scan.
  ScopedRelease release(parse->Record);
  result = ScanBlock(locked, size, *parse);
  if (result != XIF_OK) return result;
  uint32_t bits = 0;
  result = ApplyJpegRules(3, parse->Scan, parse->Record, &bits);
  *warnings = static_cast<uint16_t>(bits);
  return result;
}

ResultCode CheckFormat3File(const char* file_name, uint16_t* warnings) {
  LoadedFile file;
  ResultCode result = Load(file_name, LoadMode::kFile, &file);
  if (result != XIF_OK) return result;
  return CheckFormat3Mem(file.block.get(), file.size, warnings);
}

// The type is set to 0 to ask for detection, and the identification then stores what it found.
// CheckLoadableMem uses the same call with a type other than 0, which makes it a check against
// that type.
ResultCode DetectMem(MemBlock block, uint32_t size, uint16_t* format_type, uint32_t* warnings,
                     uint16_t* file_kind) {
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  *format_type = 0;
  return IdentifyMemory(locked.View(size), format_type, warnings, file_kind);
}

ResultCode DetectFile(const char* file_name, DriveSplitter split, uint16_t* format_type, uint32_t* warnings,
                      uint16_t* file_kind) {
  *format_type = 0;
  ResultCode result = IdentifyNamedFile(file_name, format_type, warnings, file_kind);
  // Only the result changes; the kind stays in the output, so a caller can still tell that the
  // refused file was a combined one.
  if (result == XIF_OK && IsCombined(*file_kind)) result = XIF_ERR_FORMAT;
  // Tested whatever the result so far. Path bits then replace that result with 41, while
  // CheckLoadableFile keeps a hard failure.
  if (*file_kind == XIF_KIND_JPEG && (*format_type == 7 || *format_type == 5 || *format_type == 256)) {
    uint16_t directory_type = 0;
    uint32_t bits = PathBits(file_name, split, &directory_type);
    if (bits != 0) {
      *warnings |= bits;
      result = XIF_WARN_JPEG;
    }
  }
  return result;
}

ResultCode CheckLoadableMem(MemBlock block, uint32_t size, uint16_t format_type, uint32_t* warnings,
                            uint16_t* file_kind) {
  if (format_type == 0) return XIF_ERR_FORMAT_TYPE;
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  // The address is that of the parameter, a local copy, so a type stored by the identification
  // does not reach the caller.
  return IdentifyMemory(locked.View(size), &format_type, warnings, file_kind);
}

ResultCode CheckLoadableFile(const char* file_name, DriveSplitter split, uint16_t format_type,
                             uint32_t* warnings, uint16_t* file_kind) {
  if (format_type == 0) return XIF_ERR_FORMAT_TYPE;
  // The identification receives the address of the type and may overwrite it. The path test below
  // depends on the type the caller asked for, so that value is kept apart.
  const uint16_t asked = format_type;
  ResultCode result = IdentifyNamedFile(file_name, &format_type, warnings, file_kind);
  if (result == XIF_OK && IsCombined(*file_kind)) result = XIF_ERR_FORMAT;
  if (*file_kind == XIF_KIND_JPEG && (asked == 8 || asked == 7 || asked == 5 || asked == 256)) {
    uint16_t directory_type = 0;
    uint32_t bits = PathBits(file_name, split, &directory_type);
    if (bits != 0) {
      *warnings |= bits;
      // A file refused for its content (37, 42) stays refused; the place
      // only turns an accepted file into a warned one.
      if (result == XIF_OK || result == XIF_WARN_JPEG) result = XIF_WARN_JPEG;
    }
  }
  return result;
}

ResultCode CheckDcf98Mem(MemBlock block, uint32_t size, uint16_t* status, uint32_t* warnings,
                         uint32_t information[3]) {
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  auto parse = std::make_unique<JpegParse>();
  ScopedRelease release(parse->Record);
  result = ScanBlock(locked, size, *parse);
  if (result != XIF_OK) return result;
  // Handing in 256 fixes the rules to judge by. The variable is local because this check does not
  // report a type.
  uint16_t format_type = 256;
  result = JudgeJpeg(parse->Scan, parse->Record, &format_type, warnings);
  *status = result == XIF_OK ? 1 : 0;
  const JpegTables& frame = parse->Record.Jpeg;
  information[0] = frame.FrameWidth;
  information[1] = frame.FrameHeight;
  // A sampling byte holds the horizontal factor in its high half and the vertical one in its low
  // half. With both chroma bytes at 0x11, a luma byte of 0x21 means chroma halved across only,
  // hence 422, and 0x22 halved both ways, hence 420. If either chroma byte differs, the answer is
  // 999 whatever the luma.
  const bool chroma_11 = frame.SamplingCb == 0x11 && frame.SamplingCr == 0x11;
  information[2] = chroma_11 && frame.SamplingY == 0x21   ? 422
                   : chroma_11 && frame.SamplingY == 0x22 ? 420
                                                          : 999;
  return result;
}

ResultCode CheckDcf98File(const char* file_name, DriveSplitter split, uint16_t* status, uint32_t* warnings,
                          uint32_t information[3]) {
  LoadedFile file;
  ResultCode result = Load(file_name, LoadMode::kFile, &file);
  if (result != XIF_OK) return result;
  result = CheckDcf98Mem(file.block.get(), file.size, status, warnings, information);
  // A 41 goes on to the path test so that content and path warnings are reported together. Other
  // failures end here, with the status still as the memory check left it.
  if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
  uint16_t directory_type = 0;
  uint32_t bits = PathBits(file_name, split, &directory_type);
  if (bits != 0) {
    *warnings |= bits;
    return XIF_WARN_JPEG;
  }
  *status = directory_type;
  // The result may still be 41 from the content rules. The status has by then been replaced by the
  // directory type, so success has to be read from the result and not from the status.
  return result;
}

}  // namespace molva
