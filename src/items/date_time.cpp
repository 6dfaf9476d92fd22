// date_time.cpp - reading, setting and deleting the recording date (see
// date_time.h).
#include "items/date_time.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/blocks.h"
#include "core/container.h"
#include "core/tag_bits.h"
#include "identify/file_info.h"
#include "identify/media_info.h"
#include "items/item_edit.h"
#include "items/item_records.h"
#include "items/riff_date.h"
#include "media/avi.h"
#include "write/riff_update.h"

namespace molva {
namespace {

// The parts of a date read from texts (a field that did not convert is 0).
struct DateFields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

void Store(const DateFields& f, DateTimeDesc* date) {
  date->Year = static_cast<uint16_t>(f.year);
  date->Month = static_cast<uint8_t>(f.month);
  date->Day = static_cast<uint8_t>(f.day);
  date->Hour = static_cast<uint8_t>(f.hour);
  date->Minute = static_cast<uint8_t>(f.minute);
  date->Second = static_cast<uint8_t>(f.second);
  date->Reserved = 0;
}

// "YYYY:MM:DD hh:mm:ss" (the Exif form, and the AVI form with spaces).
void StoreExifText(const char* text, size_t room, DateTimeDesc* date) {
  DateFields f;
  f.year = ScanDecimal(text, room, 0, 4);
  f.month = ScanDecimal(text, room, 5, 2);
  f.day = ScanDecimal(text, room, 8, 2);
  f.hour = ScanDecimal(text, room, 11, 2);
  f.minute = ScanDecimal(text, room, 14, 2);
  f.second = ScanDecimal(text, room, 17, 2);
  Store(f, date);
}

template <size_t N>
const char* Chars(const uint8_t (&bytes)[N]) {
  return reinterpret_cast<const char*>(bytes);
}

// A text into a fixed field: the field is cleared, then the characters
// (cut to the field) are copied.
template <size_t N, class Char>
void PutText(Char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  const size_t length = std::strlen(text);
  std::memcpy(field, text, length < N ? length : N);
}

// The JPEG or TIFF image of a file or of a combined file.
ResultCode ReadImageDate(const ByteView& image, DateTimeDesc* date) {
  auto r = NewItemRecords();
  if (DetectContainer(image) == Container::kJpeg) {
    ResultCode result = ParseJpeg(image, *r);
    if (result == XIF_ERR_NO_EXIF) return XIF_ERR_FORMAT;
    if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
    if (!HasBit(r->jpeg.Scan.Tiff.ExifTags, exif_tag::kDateTimeOriginal)) return XIF_ERR_NO_ITEM;
    const char(&text)[20] = r->jpeg.Record.Tiff.ExifIfd.DateTimeOriginal;
    StoreExifText(text, sizeof text, date);
    return XIF_OK;
  }
  uint16_t format_type = 0;
  ResultCode result = ParseTiff(image, *r, &format_type);
  if (result == XIF_WARN_TIFF) return XIF_ERR_FORMAT;
  if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
  const TiffScanState& scan = r->tiff.Scan;
  const TiffRecord& record = r->tiff.Record;
  if (format_type == 8) {
    if (!HasBit(scan.Ifd0Tags, ifd_tag::kDateTime)) return XIF_ERR_NO_ITEM;
    StoreExifText(record.Ifd0.DateTime, sizeof record.Ifd0.DateTime, date);
  } else {
    if (!HasBit(scan.ExifTags, exif_tag::kDateTimeOriginal)) return XIF_ERR_NO_ITEM;
    StoreExifText(record.ExifIfd.DateTimeOriginal, sizeof record.ExifIfd.DateTimeOriginal, date);
  }
  return XIF_OK;
}

// The reader over a whole image (file == nullptr) or a selectively loaded
// one. *no_date is set when the file form may stand the file's time in for
// a missing RIFF date.
ResultCode ReadDate(const ByteView& image, const FileSource* file, DateTimeDesc* date, bool* no_date) {
  switch (DetectContainer(image)) {
    case Container::kJpeg:
    case Container::kTiff:
      return ReadImageDate(image, date);
    case Container::kCombined: {
      ByteView part;
      ResultCode r = CombinedPicture(image, &part);
      if (r != XIF_OK) return r;
      const Container inner = DetectContainer(part);
      if (inner != Container::kJpeg && inner != Container::kTiff) return XIF_ERR_FORMAT;
      return ReadImageDate(part, date);
    }
    case Container::kWave: {
      auto r = NewItemRecords();
      ResultCode result = ParseWave(image, file, *r);
      if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
      if ((r->wave_flags.InfoItems & info_item::kICRD) == 0 ||
          (r->wave_flags.ExifItems & exif_item::ketim) == 0) {
        *no_date = true;
        return XIF_ERR_NO_ITEM;
      }
      DateFields f;
      const uint8_t(&icrd)[11] = r->wave.Info.ICRD;
      const uint8_t(&etim)[10] = r->wave.Exif.etim;
      f.year = ScanDecimal(Chars(icrd), sizeof icrd, 0, 4);
      f.month = ScanDecimal(Chars(icrd), sizeof icrd, 5, 2);
      f.day = ScanDecimal(Chars(icrd), sizeof icrd, 8, 2);
      f.hour = ScanDecimal(Chars(etim), sizeof etim, 0, 2);
      f.minute = ScanDecimal(Chars(etim), sizeof etim, 3, 2);
      f.second = ScanDecimal(Chars(etim), sizeof etim, 6, 2);
      Store(f, date);
      return XIF_OK;
    }
    case Container::kAvi: {
      auto r = NewItemRecords();
      ResultCode result = ParseAvi(image, *r);
      if (result != XIF_OK) return result;
      if (r->avi_flags.IditFlip == 0) {
        *no_date = true;
        return XIF_ERR_NO_ITEM;
      }
      StoreExifText(Chars(r->avi.RecordingDate), sizeof r->avi.RecordingDate, date);
      return XIF_OK;
    }
    case Container::kRiffOther:
      return XIF_OK;
    default:
      return XIF_ERR_FORMAT;
  }
}

// --- Setting -------------------------------------------------------------

// The texts the RIFF writers put into their items.
constexpr uint32_t kWaveDateBytes = 10;  // ICRD: "%04d-%02d-%02d"
constexpr uint32_t kWaveTimeBytes = 8;   // etim: "%02d:%02d:%02d"
constexpr uint32_t kAviDateBytes = 19;   // IDIT: "%04d:%02d:%02d %2d:%2d:%2d"

// 0 when the walk of the new AVI image meets the inserted IDIT chunk. A
// header list whose stream list states a size reaching beyond the list
// ends the walk before the end of the list, where the chunk was put: the
// date written there could never be read back, so the edit is refused
// with 37 rather than reported as done. 16 when the new image cannot be
// locked (or the walk's thumbnail copy cannot be made).
ResultCode CheckDateChunkReadable(const EditResult& edited) {
  LockedBlock locked;
  ResultCode result = LockImage(edited.image.get(), edited.size, &locked);
  if (result != XIF_OK) return result;
  auto r = NewItemRecords();
  result = WalkAvi(locked.View(edited.size), r->avi_flags, r->avi);
  if (result != XIF_OK) return result;
  return r->avi_flags.IditFlip == 1 ? XIF_OK : XIF_ERR_FORMAT;
}

ResultCode WriteAviDate(const ByteView& image, MemBlock handle, uint32_t size, const DateTimeDesc& date,
                        EditResult& out) {
  auto r = NewItemRecords();
  uint16_t format_type = 0;
  ResultCode result = ParseAvi(image, *r, &format_type);
  if (result != XIF_OK) return result;
  bool inserted = false;
  if (format_type == 8) {
    result = InsertAviDateChunk(image, out, &inserted);
    if (result != XIF_OK) return result;
    if (inserted) result = CheckDateChunkReadable(out);
    if (result != XIF_OK) return result;
  }
  // Format type 7 files hold an IDIT chunk by their rules. Without a chunk
  // that reads as present (none was inserted and there is none, or there
  // are two) the date written could not be read back.
  if (!inserted && r->avi_flags.IditFlip == 0) return XIF_ERR_FORMAT;
  char text[64];
  std::snprintf(text, sizeof text, "%04d:%02d:%02d %2d:%2d:%2d", date.Year, date.Month, date.Day, date.Hour,
                date.Minute, date.Second);
  PutText(r->avi.RecordingDate, text);
  return inserted ? UpdateAviDateChunk(out.image.get(), out.size, r->avi)
                  : UpdateAviDateChunk(handle, size, r->avi);
}

// 0 when the WAVE image of the block reads with both date items, 37 when
// it does not, 16.
ResultCode CheckWaveDateReadsBack(MemBlock block, uint32_t size) {
  LockedBlock locked(block);
  if (!locked.ok()) return XIF_ERR_MEMORY;
  auto r = NewItemRecords();
  if (WalkWave(locked.View(size), r->wave_flags, r->wave) != XIF_OK) return XIF_ERR_FORMAT;
  const WaveFlags& flags = r->wave_flags;
  const bool both = (flags.InfoItems & info_item::kICRD) != 0 && (flags.ExifItems & exif_item::ketim) != 0;
  return both ? XIF_OK : XIF_ERR_FORMAT;
}

ResultCode WriteWaveDate(const ByteView& image, MemBlock handle, uint32_t size, const DateTimeDesc& date,
                         EditResult& out) {
  auto r = NewItemRecords();
  uint16_t format_type = 0;
  ResultCode result = ParseWave(image, nullptr, *r, &format_type);
  if (result == XIF_WARN_JPEG) return XIF_ERR_FORMAT;
  if (result != XIF_OK) return result;
  if (format_type != 4 && format_type != 7 && format_type != 8) return XIF_ERR_FORMAT;
  const WaveFlags& flags = r->wave_flags;
  WaveDateRoom room{};
  if (format_type == 8) {
    room.info_list = flags.InfoFlip == 0;
    room.icrd = !room.info_list && (flags.InfoItems & info_item::kICRD) == 0;
    room.etim = (flags.ExifItems & exif_item::ketim) == 0;
  }
  const bool grow = room.info_list || room.icrd || room.etim;
  if (grow) {
    result = MakeWaveDateRoom(image, room, out);
    if (result != XIF_OK) return result;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
  PutText(r->wave.Info.ICRD, text);
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", date.Hour, date.Minute, date.Second);
  PutText(r->wave.Exif.etim, text);
  const MemBlock target = grow ? out.image.get() : handle;
  const uint32_t target_size = grow ? out.size : size;
  result = UpdateRiffChunks(target, target_size, info_item::kICRD, exif_item::ketim, r->wave);
  if (result != XIF_OK || !grow) return result;
  // The grown file must read with its date (lists met twice read as absent).
  return CheckWaveDateReadsBack(target, target_size);
}

ResultCode WriteDate(const ByteView& image, MemBlock handle, uint32_t size, const DateTimeDesc& date,
                     EditResult& out) {
  const Container container = DetectContainer(image);
  const EditPlan plan = DatePlan(container);
  switch (plan.rebuild) {
    case Rebuild::kJpegHead:
    case Rebuild::kTiffHead: {
      char text[64];
      std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", date.Year, date.Month, date.Day,
                    date.Hour, date.Minute, date.Second);
      return EditExifItem(
          plan, image, handle, size,
          [&](TiffRecord& record) { PutText(record.ExifIfd.DateTimeOriginal, text); }, out);
    }
    case Rebuild::kRiffInPlace:
      return container == Container::kAvi ? WriteAviDate(image, handle, size, date, out)
                                          : WriteWaveDate(image, handle, size, date, out);
    default:
      // Another RIFF form holds no date: nothing is changed.
      return container == Container::kRiffOther ? XIF_OK : XIF_ERR_FORMAT;
  }
}

ResultCode DeleteDate(const ByteView& image, EditResult& out) {
  if (DetectContainer(image) != Container::kAvi) return XIF_ERR_FORMAT;
  auto r = NewItemRecords();
  uint16_t format_type = 0;
  ResultCode result = ParseAvi(image, *r, &format_type);
  if (result != XIF_OK) return result;
  if (format_type != 8 || r->avi_flags.IditFlip == 0) return XIF_ERR_FORMAT;
  return RemoveAviDateChunk(image, out);
}

}  // namespace

EditPlan DatePlan(Container container) {
  EditPlan plan = ExifItemPlan(container);
  SetBit(plan.exif_tags, exif_tag::kDateTimeOriginal);
  if (container == Container::kWave) {
    plan = EditPlan();
    plan.rebuild = Rebuild::kRiffInPlace;
    plan.AddRiffTarget("INFO", "ICRD", kWaveDateBytes);
    plan.AddRiffTarget("exif", "etim", kWaveTimeBytes);
  } else if (container == Container::kAvi) {
    plan = EditPlan();
    plan.rebuild = Rebuild::kRiffInPlace;
    plan.AddRiffTarget("hdrl", "IDIT", kAviDateBytes);
  } else if (plan.rebuild == Rebuild::kNone) {
    plan = EditPlan();
  }
  return plan;
}

EditPlan DeleteDatePlan(Container) {
  // Only the chunk the date edit inserted goes: nothing of the file's own.
  return EditPlan();
}

bool IsValidDate(const DateTimeDesc& date) {
  if (date.Year < kFirstDateYear || date.Year > kLastDateYear) return false;
  if (date.Month < 1 || date.Month > 12) return false;
  static const uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (date.Year % 4 == 0 && date.Year % 100 != 0) || date.Year % 400 == 0;
  const int days = kDays[date.Month - 1] + (date.Month == 2 && leap ? 1 : 0);
  if (date.Day < 1 || date.Day > days) return false;
  return date.Hour < 24 && date.Minute < 60 && date.Second <= 59;
}

ResultCode ReadDateTime(MemBlock block, uint32_t size, DateTimeDesc* date) {
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  bool no_date = false;
  return ReadDate(locked.View(size), nullptr, date, &no_date);
}

ResultCode ReadDateTime(const char* file_name, DateTimeDesc* date, FileReading reading) {
  bool no_date = false;
  const ResultCode result = QueryLoadedFile(
      file_name,
      [&](const ByteView& image, const FileSource& file) { return ReadDate(image, &file, date, &no_date); },
      reading);
  if (no_date) {
    platform::LocalTime t{};
    if (LastWriteTime(file_name, &t)) {
      Store(DateFields{t.year, t.month, t.day, t.hour, t.minute, t.second}, date);
    }
  }
  return result;
}

ResultCode WriteDateTime(MemBlock* block, uint32_t* size, const DateTimeDesc& date) {
  if (!IsValidDate(date)) return XIF_ERR_PARAM;
  return EditImageMem(block, size,
                      [&](const ByteView& image, MemBlock handle, uint32_t stated, EditResult& out) {
                        return WriteDate(image, handle, stated, date, out);
                      });
}

ResultCode WriteDateTime(const char* file_name, const DateTimeDesc& date) {
  if (!IsValidDate(date)) return XIF_ERR_PARAM;
  return EditImageFile(file_name,
                       [&](MemBlock* block, uint32_t* size) { return WriteDateTime(block, size, date); });
}

ResultCode DeleteDateTime(MemBlock* block, uint32_t* size) {
  return EditImageMem(block, size, [](const ByteView& image, MemBlock, uint32_t, EditResult& out) {
    return DeleteDate(image, out);
  });
}

ResultCode DeleteDateTime(const char* file_name) {
  return EditImageFile(file_name,
                       [](MemBlock* block, uint32_t* size) { return DeleteDateTime(block, size); });
}

}  // namespace molva
