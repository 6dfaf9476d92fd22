// file_info.cpp - the file information arithmetic and the filling of the
// caller records (see file_info.h).
#include "identify/file_info.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/blocks.h"
#include "core/combined_header.h"
#include "core/container.h"
#include "core/loader.h"
#include "core/scanner.h"
#include "core/tag_bits.h"
#include "identify/identify.h"
#include "maker/readers.h"

namespace molva {
namespace {

// Truncates towards zero into [0, limit]; NaN gives 0.
uint64_t TruncateClamped(double value, uint64_t limit) {
  // The test is negated so that NaN, for which every comparison is false, also returns here;
  // written as value <= 0 it would let NaN reach the cast.
  if (!(value > 0)) return 0;
  // Casting a double beyond the target's range is undefined, so the limit is returned before the
  // cast. As a double, UINT64_MAX rounds up to 2^64, and >= keeps that value away from the cast
  // too.
  if (value >= static_cast<double>(limit)) return limit;
  return static_cast<uint64_t>(value);
}

// The six characters isspace accepts in the C locale, spelled out so that the result does not
// depend on the current locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

int ScanDecimal(const char* text, size_t room, size_t offset, size_t width) {
  size_t i = offset;
  // A position at or beyond room reads as a zero byte. The loops below all stop at a zero byte, so
  // none of them needs a bounds check of its own.
  auto at = [&](size_t k) { return k < room ? text[k] : '\0'; };
  while (at(i) != '\0' && IsSpace(at(i))) ++i;
  // The width counts from the first character that is not white space, and a sign uses up one of
  // its places: "-123" with width 2 gives -1.
  size_t end = i + width;
  bool negative = false;
  if (at(i) == '+' || at(i) == '-') {
    negative = at(i) == '-';
    ++i;
  }
  int value = 0;
  bool any = false;
  while (i < end && at(i) >= '0' && at(i) <= '9') {
    // The width given by the caller is what keeps this from overflowing: the date fields ask for
    // at most 4 characters, so value stays at or below 9999. A width of ten or more could pass the
    // range of int.
    value = value * 10 + (at(i) - '0');
    any = true;
    ++i;
  }
  if (!any) return 0;
  return negative ? -value : value;
}

uint16_t ResolutionDpi(uint16_t resolution_unit, uint32_t numerator) {
  if (resolution_unit == 2) return static_cast<uint16_t>(numerator);
  // Any unit other than 2 comes here, 0 included. The largest product is about 1.1e10, so the
  // clamp never takes effect and the cast keeps the low 16 bits: 30000 gives 76200, stored as
  // 10664.
  return static_cast<uint16_t>(TruncateClamped(numerator * 2.54, UINT64_MAX));
}

uint32_t ExposureMicroseconds(const SRational& shutter_speed) {
  if (shutter_speed.Denominator == 0) return 0;
  double apex = static_cast<double>(shutter_speed.Numerator) / static_cast<double>(shutter_speed.Denominator);
  // A positive apex is a time below one second, a negative one above: 6/1 gives 15625 and -1/1
  // gives 2000000. An apex of -12 (4096 seconds) still fits the 32 bits; -13 is held at the limit.
  return static_cast<uint32_t>(TruncateClamped(std::pow(2.0, -apex) * 1000000.0, UINT32_MAX));
}

uint16_t FNumberTimes100(const Rational& aperture) {
  if (aperture.Denominator == 0) return 0;
  // An aperture APEX value is twice the base-2 logarithm of the f-number, hence the half: 7/1
  // gives 2^3.5, about 11.31, and so 1131.
  double apex = static_cast<double>(aperture.Numerator) * 0.5 / static_cast<double>(aperture.Denominator);
  // The clamp is at 32 bits to keep the conversion from double defined; the outer cast then drops
  // the upper half. 20/1 gives 102400, stored as 36864.
  return static_cast<uint16_t>(TruncateClamped(std::pow(2.0, apex) * 100.0, UINT32_MAX));
}

uint8_t CompressionClass(uint16_t format_type, uint16_t width, uint16_t height,
                         const Rational& compressed_bits_per_pixel, uint32_t image_size) {
  // When the stored rate can be divided it decides alone, and image_size is not looked at.
  if (compressed_bits_per_pixel.Denominator != 0) {
    double bits = static_cast<double>(compressed_bits_per_pixel.Numerator) /
                  static_cast<double>(compressed_bits_per_pixel.Denominator);
    bool large_frame = format_type == 5 && width == 1792 && height == 1200;
    double small_limit = large_frame ? 1.1 : 1.5;
    double normal_limit = large_frame ? 2.3 : 3.0;
    // The limits are inclusive and tested in ascending order. A rate of 2.5 is class 0 for most
    // frames but class 2 for the large frame, whose normal limit is 2.3.
    if (bits <= small_limit) return 1;
    if (bits <= normal_limit) return 0;
    return 2;
  }
  // The width is widened first because two 16-bit values multiplied as int can overflow. For 640 x
  // 480 there are 307200 pixels, so up to 48400 bytes is class 1, up to 88800 is class 0, and more
  // is class 2.
  uint64_t pixels = uint64_t{width} * height;
  if (image_size <= pixels / 8 + 10000) return 1;
  if (image_size <= 2 * pixels / 8 + 12000) return 0;
  return 2;
}

uint32_t FocalLengthHundredths(const Rational& focal_length, bool has_maker_note, const uint8_t* maker_note,
                               uint16_t maker_note_length) {
  if (focal_length.Denominator != 0) {
    // Dividing before multiplying drops the fraction of a millimetre: 58/10 gives 5 and then 500.
    // The 64-bit product is needed because the quotient can be as large as a 32-bit numerator.
    uint64_t value = uint64_t{focal_length.Numerator / focal_length.Denominator} * 100;
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
  }
  // This test must stay ahead of the reads of bytes 8 and 9 below, since nothing else vouches for
  // the length of the maker note.
  if (!has_maker_note || maker_note_length != 16) return 0;
  const uint8_t a = maker_note[8];
  // Taking the smaller byte keeps s / a at or below 1, so the divisor in the formula stays above
  // 0.087 and can be neither zero nor negative.
  const uint8_t s = maker_note[8] < maker_note[9] ? maker_note[8] : maker_note[9];
  if (a == 0) return 0;
  // The constants are single-precision values; the steps are done in this
  // order in double precision.
  const double kNear = 0.16666667f;
  const double kStep = 0.07933042f;
  // With s at 0 this is 1 / 0.16666667 x 100, just under 600, and is truncated to 599; an exact
  // sixth would give 600. With s equal to a the result is about 1145.
  double value = 1.0 / (kNear - s * kStep / a) * 100.0;
  return static_cast<uint32_t>(TruncateClamped(value, UINT32_MAX));
}

uint8_t MakerNoteLdDigit(const ExifIfdRecord& exif, bool has_maker_note) {
  if (!has_maker_note) return 2;
  // Held to the size of the array, so that a recorded length larger than the bytes kept in the
  // record does not carry the search past them.
  size_t length = exif.MakerNoteLength < sizeof exif.MakerNote ? exif.MakerNoteLength : sizeof exif.MakerNote;
  // Written as i + 1 < length because length - 1 would wrap around for an empty maker note.
  for (size_t i = 0; i + 1 < length; ++i) {
    if (exif.MakerNote[i] == 'L' && exif.MakerNote[i + 1] == 'd') {
      // The first "Ld" decides: if it ends the bytes, or something other than 0 or 1 follows, no
      // later "Ld" is tried.
      if (i + 2 >= length) return 2;
      uint8_t digit = exif.MakerNote[i + 2];
      return digit == '0' ? 0 : digit == '1' ? 1 : 2;
    }
  }
  return 2;
}

uint16_t FormatCodeOf(uint16_t format_type) {
  switch (format_type) {
    case 3:
      return 1;
    case 4:
    case 5:
    case 7:
    case 8:
      return format_type;
    case 10:
      return 9;
    case 256:
      return 10;
    default:
      // An unlisted type is not an error here. A detection that ended in a warning leaves the type
      // at 0, and that file is reported with code 2.
      return 2;
  }
}

ExifDate ParseExifDate(const char (&text)[20]) {
  ExifDate date;
  // The separators are not checked, so "2021-03-04" reads like "2021:03:04". In a date whose
  // digits are all blanks, white space is skipped up to a colon, no digit follows and the field
  // becomes 0.
  date.year = ScanDecimal(text, sizeof text, 0, 4);
  date.month = ScanDecimal(text, sizeof text, 5, 2);
  date.day = ScanDecimal(text, sizeof text, 8, 2);
  date.hour = ScanDecimal(text, sizeof text, 11, 2);
  date.minute = ScanDecimal(text, sizeof text, 14, 2);
  date.second = ScanDecimal(text, sizeof text, 17, 2);
  return date;
}

void FillFileInfo(const InfoContext& context, const TiffScanState& scan, const TiffRecord& record,
                  const JpegTables* frame, FileInfo* info) {
  const IfdRecord& ifd0 = record.Ifd0;
  const ExifIfdRecord& exif = record.ExifIfd;
  info->Size = context.size;

  info->XResolution = ResolutionDpi(ifd0.ResolutionUnit, ifd0.XResolution.Numerator);
  info->YResolution = ResolutionDpi(ifd0.ResolutionUnit, ifd0.YResolution.Numerator);
  info->FormatCode = FormatCodeOf(context.format_type);

  // The tag bit decides, not the text, so a TIFF with a blank DateTimeOriginal still uses it and
  // gets zeros. JPEG and QuickTime have no fallback to the IFD0 date.
  const bool tiff_without_original =
      context.source == InfoSource::kTiff && !HasBit(scan.ExifTags, exif_tag::kDateTimeOriginal);
  const ExifDate date = ParseExifDate(tiff_without_original ? ifd0.DateTime : exif.DateTimeOriginal);
  info->Year = static_cast<uint16_t>(date.year);
  info->Month = static_cast<uint8_t>(date.month);
  info->Day = static_cast<uint8_t>(date.day);
  info->Hour = static_cast<uint8_t>(date.hour);
  info->Minute = static_cast<uint8_t>(date.minute);
  info->Second = static_cast<uint8_t>(date.second);

  switch (context.source) {
    case InfoSource::kJpeg:
      // Here alone is frame dereferenced; FillFromImage passes nullptr for the other two sources.
      info->Width = frame->FrameWidth;
      info->Height = frame->FrameHeight;
      info->CompressionClass = CompressionClass(context.format_type, frame->FrameWidth, frame->FrameHeight,
                                                exif.CompressedBitsPerPixel, context.image_size);
      break;
    case InfoSource::kTiff:
      info->Width = static_cast<uint16_t>(ifd0.ImageWidth);
      info->Height = static_cast<uint16_t>(ifd0.ImageLength);
      // CompressionClass returns 0, 1 or 2, so 3 marks a file to which no JPEG size class was
      // applied.
      info->CompressionClass = 3;
      break;
    case InfoSource::kQuickTime:
      // Width and Height are not written for a movie and keep the zeros the record came with.
      info->CompressionClass = 3;
      break;
  }

  // The sizes are those of the destination fields, and the bytes are copied as they stand, with no
  // terminator added.
  std::memcpy(info->Make, ifd0.Make, sizeof info->Make);
  std::memcpy(info->Model, ifd0.Model, sizeof info->Model);
  static_assert(sizeof ifd0.Model == sizeof info->Model);
  info->LightSource = exif.LightSource;
  info->Flash = exif.Flash;
  std::memcpy(info->Copyright1, ifd0.Copyright, sizeof info->Copyright1);
  std::memcpy(info->Copyright2, ifd0.Copyright + sizeof info->Copyright1, sizeof info->Copyright2);
  info->PhotometricInterpretation = ifd0.PhotometricInterpretation;
  info->PlanarConfiguration = ifd0.PlanarConfiguration;

  info->ExposureTime = ExposureMicroseconds(exif.ShutterSpeedValue);
  info->FNumber = FNumberTimes100(exif.ApertureValue);
  const bool has_maker_note = HasBit(scan.ExifTags, exif_tag::kMakerNote);
  // The digit is looked for only in format 3. Other formats get 2, the same value as a maker note
  // without a usable digit.
  info->MakerFlag = context.format_type == 3 ? MakerNoteLdDigit(exif, has_maker_note) : 2;
  info->FocalLength =
      FocalLengthHundredths(exif.FocalLength, has_maker_note, exif.MakerNote, exif.MakerNoteLength);
}

void FillFileInfoEx(const TiffScanState& scan, const TiffRecord& record, FileInfoEx* info) {
  const ExifIfdRecord& exif = record.ExifIfd;
  // Zero is a valid value for these tags, so absence needs a value of its own: a stored Flash of 0
  // gives 0, a missing one 0xFFFF. FillFileInfo makes no such distinction for LightSource and
  // Flash.
  auto or_absent = [&](TagBit bit, uint16_t value) -> uint16_t {
    return HasBit(scan.ExifTags, bit) ? value : 0xFFFF;
  };
  info->FocalLength[0] = exif.FocalLength.Numerator;
  info->FocalLength[1] = exif.FocalLength.Denominator;
  info->ApertureValue[0] = exif.ApertureValue.Numerator;
  info->ApertureValue[1] = exif.ApertureValue.Denominator;
  info->ExposureTime[0] = exif.ExposureTime.Numerator;
  info->ExposureTime[1] = exif.ExposureTime.Denominator;
  info->FNumber[0] = exif.FNumber.Numerator;
  info->FNumber[1] = exif.FNumber.Denominator;
  info->ExposureProgram = or_absent(exif_tag::kExposureProgram, exif.ExposureProgram);
  info->ISOSpeedRatings = exif.ISOSpeedRatings[0];
  info->ExposureBiasValue[0] = exif.ExposureBiasValue.Numerator;
  info->ExposureBiasValue[1] = exif.ExposureBiasValue.Denominator;
  info->MeteringMode = or_absent(exif_tag::kMeteringMode, exif.MeteringMode);
  info->LightSource = or_absent(exif_tag::kLightSource, exif.LightSource);
  info->Flash = or_absent(exif_tag::kFlash, exif.Flash);
  info->SceneCaptureType = or_absent(exif_tag::kSceneCaptureType, exif.SceneCaptureType);
  info->Sharpness = or_absent(exif_tag::kSharpness, exif.Sharpness);
}

namespace {

// The records of one information query.
struct InfoRecords {
  JpegParse jpeg;
  TiffSnapshot tiff;
  MovieFlags movie;
};

// The kinds of image the queries take: JPEG (FF D8), TIFF ("II" or "MM";
// the magic is not looked at, as the IFD reader does not) or QuickTime
// ("ftyp" at offset 4).
bool InfoSourceOf(const ByteView& image, InfoSource* source) {
  ByteOrder order;
  if (image.Equals(0, "\xFF\xD8", 2)) {
    *source = InfoSource::kJpeg;
  } else if (TiffByteOrderOf(image, &order)) {
    *source = InfoSource::kTiff;
  } else if (image.Equals(4, "ftyp", 4)) {
    *source = InfoSource::kQuickTime;
  } else {
    // *source is left unset here, so callers must not read it after a false result.
    return false;
  }
  return true;
}

// Identifies the image in detect mode and fills the information from its
// records.
ResultCode FillFromImage(const ByteView& image, uint32_t size_field, uint32_t image_size, FileInfo* info) {
  InfoSource source;
  if (!InfoSourceOf(image, &source)) return XIF_ERR_FORMAT;
  auto r = std::make_unique<InfoRecords>();
  // Declared after r, the two guards are destroyed before it, so the records they were given still
  // exist on every return path below.
  ScopedRelease release_jpeg(r->jpeg.Record);
  ScopedRelease release_tiff(r->tiff.Record);
  // 0 asks the identify functions to detect the type, and they replace it only when a rule set
  // passes in full.
  uint16_t format_type = 0;
  uint32_t warnings = 0;
  uint16_t kind = 0;
  ResultCode result = XIF_ERR_FORMAT;
  switch (source) {
    case InfoSource::kJpeg:
      result = IdentifyJpeg(image, &format_type, &warnings, r->jpeg.Scan, r->jpeg.Record);
      break;
    case InfoSource::kTiff:
      result = IdentifyTiff(image, &format_type, &warnings, &kind, r->tiff.Scan, r->tiff.Record);
      break;
    case InfoSource::kQuickTime:
      result = IdentifyMovie(image, &format_type, &warnings, r->movie, r->jpeg.Record);
      break;
  }
  // XIF_WARN_JPEG means the records were read but some rule was not met, so they are still good
  // for a summary; the TIFF rules return it as well. XIF_WARN_TIFF and XIF_ERR_NO_EXIF end the
  // query.
  if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
  const InfoContext context{source, format_type, size_field, image_size};
  switch (source) {
    case InfoSource::kJpeg:
      FillFileInfo(context, r->jpeg.Scan.Tiff, r->jpeg.Record.Tiff, &r->jpeg.Record.Jpeg, info);
      break;
    case InfoSource::kTiff:
      FillFileInfo(context, r->tiff.Scan, r->tiff.Record, nullptr, info);
      break;
    case InfoSource::kQuickTime:
      // The tags seen and the values read come from different members here, because IdentifyMovie
      // was given movie for the one and jpeg.Record for the other.
      FillFileInfo(context, r->movie.Scan.Tiff, r->jpeg.Record.Tiff, nullptr, info);
      break;
  }
  return XIF_OK;
}

}  // namespace

ResultCode ReadFileInfo(MemBlock block, uint32_t loaded_size, uint32_t file_size, FileInfo* info) {
  LockedBlock locked;
  ResultCode result = LockImage(block, loaded_size, &locked);
  if (result != XIF_OK) return result;
  ByteView image = locked.View(loaded_size);
  uint32_t image_size = loaded_size;
  uint32_t size_field = loaded_size;
  InfoSource source;
  // The combined header is dealt with before the kind of image is tested, since its marker matches
  // none of the kinds InfoSourceOf takes. From here on image covers the image part alone.
  if (image.Equals(0, "~~~~", 4)) {
    CombinedHeader header{};
    result = ParseCombinedHeader(image, &header);
    if (result != XIF_OK) return result;
    ByteView part;
    if (!CombinedImage(image, header, &part)) return XIF_ERR_FORMAT;
    image = part;
    image_size = header.ImageSize;
    // With sound attached the reported size is that of the whole file, else that of the image. An
    // image of 50000 bytes in a file of 70100 gives 70100 with sound and 50000 without; the
    // compression class uses 50000 in both cases.
    size_field = header.SoundSize != 0 ? file_size : image_size;
  } else if (InfoSourceOf(image, &source) && source == InfoSource::kQuickTime) {
    size_field = file_size;
  }
  // Filled apart and copied only on success, so a failure leaves the caller's record untouched.
  FileInfo filled{};
  result = FillFromImage(image, size_field, image_size, &filled);
  if (result == XIF_OK) *info = filled;
  return result;
}

ResultCode ReadFileInfo(const char* file_name, FileInfo* info, FileReading reading) {
  LoadedFile file;
  ResultCode result = Load(file_name, ReadingMode(reading, LoadMode::kSelective), &file, &kMakerReaders);
  if (result != XIF_OK) return result;
  // The guard has to live until the query returns, because it tells the parsing that the loader
  // left out the scan data. For the same reason file, which holds the block, is declared before
  // it.
  const ScanDataNotRead scope(!file.scan_data_read);
  return ReadFileInfo(file.block.get(), file.size, file.file_size, info);
}

ResultCode ReadFileInfoEx(MemBlock block, uint32_t size, FileInfoEx* info) {
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  const ByteView image = locked.View(size);
  auto r = std::make_unique<InfoRecords>();
  ScopedRelease release_jpeg(r->jpeg.Record);
  ScopedRelease release_tiff(r->tiff.Record);
  uint16_t format_type = 0;
  uint32_t warnings = 0;
  InfoSource source;
  // Combined files are not unwrapped in this query, so they are refused here along with movies.
  if (!InfoSourceOf(image, &source) || source == InfoSource::kQuickTime) return XIF_ERR_FORMAT;
  if (source == InfoSource::kJpeg) {
    result = IdentifyJpeg(image, &format_type, &warnings, r->jpeg.Scan, r->jpeg.Record);
    if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
    // Writing straight into the caller's record is possible because no step after this one can
    // fail.
    FillFileInfoEx(r->jpeg.Scan.Tiff, r->jpeg.Record.Tiff, info);
  } else {
    uint16_t kind = 0;
    result = IdentifyTiff(image, &format_type, &warnings, &kind, r->tiff.Scan, r->tiff.Record);
    if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
    FillFileInfoEx(r->tiff.Scan, r->tiff.Record, info);
  }
  return XIF_OK;
}

ResultCode ReadFileInfoEx(const char* file_name, FileInfoEx* info, FileReading reading) {
  LoadedFile file;
  ResultCode result = Load(file_name, ReadingMode(reading, LoadMode::kSelective), &file, &kMakerReaders);
  if (result != XIF_OK) return result;
  const ScanDataNotRead scope(!file.scan_data_read);
  return ReadFileInfoEx(file.block.get(), file.size, info);
}

}  // namespace molva
