// file_info.h - the file information queries: a summary of a still-image
// file (FileInfo) and a second set of shooting parameters (FileInfoEx),
// derived from the records of a detect-mode identification.
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "core/loader.h"
#include "core/records.h"
#include "molva.h"

namespace molva {

// ---------------------------------------------------------------------------
// The arithmetic, over record values.
// ---------------------------------------------------------------------------

// Dots per inch from a resolution numerator: its low 16 bits for the unit 2
// (inches), else the numerator times 2.54 truncated (dots per centimetre;
// 28 gives 71). Denominators are not used.
uint16_t ResolutionDpi(uint16_t resolution_unit, uint32_t numerator);

// Exposure time in microseconds from ShutterSpeedValue (an APEX value):
// 2^-(n/d) x 1 000 000 truncated; 0 for a zero denominator. Values beyond
// the 32-bit range are held at 0xFFFFFFFF.
uint32_t ExposureMicroseconds(const SRational& shutter_speed);

// F-number times 100 from ApertureValue: 2^(n x 0.5 / d) x 100 truncated to
// an integer and then to its low 16 bits (3/1 gives 282); 0 for a zero
// denominator.
uint16_t FNumberTimes100(const Rational& aperture);

// The size class of a JPEG: 1 (small), 0 (normal) or 2 (large). With a
// CompressedBitsPerPixel b (non-zero denominator): b <= 1.5 gives 1, b <=
// 3.0 gives 0, else 2 (1.1 and 2.3 for format 5 at 1792 x 1200). Without
// it, from the image size against the pixel count p: at most p / 8 + 10000
// gives 1, at most 2p / 8 + 12000 gives 0, else 2 (integer arithmetic; the
// limits are computed without wrapping).
uint8_t CompressionClass(uint16_t format_type, uint16_t width, uint16_t height,
                         const Rational& compressed_bits_per_pixel, uint32_t image_size);

// Focal length in hundredths of a millimetre: the integer quotient of
// FocalLength times 100 (held at 0xFFFFFFFF beyond 32 bits). Without a
// FocalLength (zero denominator), from a 16-byte maker note with a = byte
// 8, s = min(byte 8, byte 9): 1 / (0.16666667 - s x 0.07933042 / a) x 100
// truncated, 0 when a is 0; 0 without such a maker note.
uint32_t FocalLengthHundredths(const Rational& focal_length, bool has_maker_note, const uint8_t* maker_note,
                               uint16_t maker_note_length);

// The digit behind the first "Ld" in the maker note's bytes: 0 for "0", 1
// for "1", 2 for anything else, no "Ld" or no maker note.
uint8_t MakerNoteLdDigit(const ExifIfdRecord& exif, bool has_maker_note);

// The FileInfo format code of a FormatType: 1 for 3, 4, 5, 7, 8, 9 for 10
// (QuickTime), 10 for 256, 2 for anything else.
uint16_t FormatCodeOf(uint16_t format_type);

// A number read as "%<width>d" reads it from text + offset: white space
// skipped, a sign allowed, at most width characters; 0 when no digit
// follows. Never reads beyond room bytes or a zero byte.
int ScanDecimal(const char* text, size_t room, size_t offset, size_t width);

// An Exif date "YYYY:MM:DD HH:MM:SS" read field by field as "%4d" at
// offset 0 and "%2d" at offsets 5, 8, 11, 14 and 17 (white space before a
// number skipped, a sign allowed); a field that does not convert is 0.
// Each field is read at its own offset; never beyond the 20 bytes.
struct ExifDate {
  int year, month, day, hour, minute, second;
};
ExifDate ParseExifDate(const char (&text)[20]);

// ---------------------------------------------------------------------------
// Filling the caller records from identified records.
// ---------------------------------------------------------------------------

enum class InfoSource { kJpeg, kTiff, kQuickTime };

// What the information algorithm knows of the file besides the records.
struct InfoContext {
  InfoSource source;
  uint16_t format_type;  // detected
  uint32_t size;         // the FileInfo size field
  uint32_t image_size;   // the image's own size, for the compression class
};

// Fills a zero-filled FileInfo from the records of an identification.
// frame: the JPEG frame header (nullptr for TIFF and QuickTime). For a
// TIFF whose Exif IFD has no DateTimeOriginal, the date comes from IFD0
// DateTime.
void FillFileInfo(const InfoContext& context, const TiffScanState& scan, const TiffRecord& record,
                  const JpegTables* frame, FileInfo* info);

// Fills a zero-filled FileInfoEx: the rational values as stored, the first
// ISO value, and 0xFFFF for the absent ExposureProgram, MeteringMode,
// LightSource, Flash, SceneCaptureType and Sharpness.
void FillFileInfoEx(const TiffScanState& scan, const TiffRecord& record, FileInfoEx* info);

// ---------------------------------------------------------------------------
// The queries. The caller has zero-filled the record; it stays zero on
// every failure.
// ---------------------------------------------------------------------------

// The information algorithm over a block of which loaded_size bytes hold
// the file (or its selective image); file_size is the file's size on disk
// (the stated size for the memory form). 21 and 16 from the block checks;
// a combined file's bad header gives its result and its image part is
// taken; the image (JPEG, TIFF or QuickTime, else 37) is identified in
// detect mode: a result other than 0 and 41 is returned, 41 counts as
// success.
ResultCode ReadFileInfo(MemBlock block, uint32_t loaded_size, uint32_t file_size, FileInfo* info);
// Loads the file with the selective loader (or, with kHeadOnly, LoadHead)
// and runs ReadFileInfo.
ResultCode ReadFileInfo(const char* file_name, FileInfo* info, FileReading reading = FileReading::kAsExport);

// The second set: JPEG and TIFF only (anything else 37), identified in
// detect mode; a result other than 0 and 41 is returned.
ResultCode ReadFileInfoEx(MemBlock block, uint32_t size, FileInfoEx* info);
ResultCode ReadFileInfoEx(const char* file_name, FileInfoEx* info,
                          FileReading reading = FileReading::kAsExport);

}  // namespace molva
