// media_info.cpp - the WAVE and AVI information queries (see media_info.h).
#include "identify/media_info.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/blocks.h"
#include "core/container.h"
#include "core/loader.h"
#include "core/open_file.h"
#include "identify/identify.h"
#include "platform/platform.h"

namespace molva {
namespace {

// Fills the caller's fixed WAVE and AVI records from what the identification walkers find, either
// in a memory block or in a named file. The block forms lock the block, check its container type,
// run the walker into a heap record and copy the fields out only when the result is accepted. The
// file forms load the file first, then look at the first byte of the date field, whatever the
// result so far. If that byte is zero they write the file's last-write time there, so the outcome
// depends on the caller passing a zero-filled record.
static_assert(sizeof(AviInfo::MainHeader) == sizeof(AviMainHeader));
static_assert(sizeof(AviInfo::VideoStreamHeader) == sizeof(AviStreamHeader));
static_assert(sizeof(AviInfo::VideoFormat) == sizeof(AviVideoFormat));
// These two may be smaller than their source: the copy then takes the leading bytes and drops the
// tail. The three checks above demand equal sizes, so those headers are copied whole.
static_assert(sizeof(AviInfo::AudioFormat) <= sizeof(AviAudioFormat));
static_assert(sizeof(AviInfo::RecordingDate) <= sizeof(AviRecord::RecordingDate));

// Fills all N bytes of the target from the first N of the source. A longer source is cut without a
// terminating zero being added.
template <size_t N, size_t M>
void CopyField(uint8_t (&to)[N], const uint8_t (&from)[M]) {
  static_assert(N <= M);
  std::memcpy(to, from, N);
}

// The record's bytes, as they stand in memory, into the caller's field.
template <size_t N, class Record>
void CopyRecord(uint8_t (&to)[N], const Record& from) {
  static_assert(N <= sizeof(Record));
  std::memcpy(to, &from, N);
}

void FillWavInfo(const WaveRecord& record, WavInfo* info) {
  info->FormatTag = record.FormatTag;
  info->Channels = record.Channels;
  info->SamplesPerSec = record.SamplesPerSec;
  info->AvgBytesPerSec = record.AvgBytesPerSec;
  info->BlockAlign = record.BlockAlign;
  info->BitsPerSample = record.BitsPerSample;
  info->ExtraFormatSize = record.ExtraFormatSize;
  info->SampleLength = record.SampleLength;
  CopyField(info->Title, record.Info.INAM);
  CopyField(info->Genre, record.Info.IGNR);
  // Only the 11 source bytes are written; the twelfth stays as the caller left it, so the text is
  // terminated only if the record came in zeroed.
  std::memcpy(info->CreationDate, record.Info.ICRD, sizeof record.Info.ICRD);  // 11 bytes and a zero
  static_assert(sizeof info->CreationDate == sizeof record.Info.ICRD + 1);
  CopyField(info->Artist, record.Info.IART);
  CopyField(info->Copyright, record.Info.ICOP);
  CopyField(info->Time, record.Exif.etim);
}

void FillAviInfo(const AviRecord& record, AviInfo* info) {
  CopyField(info->Title, record.Info.INAM);
  CopyField(info->Genre, record.Info.IGNR);
  CopyField(info->Artist, record.Info.IART);
  CopyField(info->Copyright, record.Info.ICOP);
  CopyField(info->RecordingDate, record.RecordingDate);
  CopyRecord(info->MainHeader, record.MainHeader);
  CopyRecord(info->VideoStreamHeader, record.VideoStreamHeader);
  CopyRecord(info->VideoFormat, record.VideoFormat);
  CopyRecord(info->AudioStreamHeader, record.AudioStreamHeader);
  CopyRecord(info->AudioFormat, record.AudioFormat);
}

// A text into a fixed field, cut to fit with its zero byte; the rest of
// the field is zero.
template <size_t N>
void PutText(uint8_t (&field)[N], const char* text) {
  std::memset(field, 0, N);
  size_t length = std::strlen(text);
  // With a 12-byte field, a 10-character text copies 10 bytes, while a 12-character one copies 11
  // and leaves the last byte zero from the memset.
  std::memcpy(field, text, length < N ? length : N - 1);
}

struct WaveRecords {
  WaveFlags flags;
  WaveRecord record;
};

// What the memory and the file form share: the form type check and the
// identification, with the walk the form asks for.
template <class Identify>
ResultCode ReadWave(const ByteView& image, Identify identify, WavInfo* info) {
  if (DetectContainer(image) != Container::kWave) return XIF_ERR_FORMAT;
  auto r = std::make_unique<WaveRecords>();
  uint16_t format_type = 0;
  uint32_t warnings = 0;
  ResultCode result = identify(&format_type, &warnings, r->flags, r->record);
  // Returning before the copy leaves info untouched, which is why the file form can still find the
  // date empty after a failure.
  if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
  FillWavInfo(r->record, info);
  return XIF_OK;
}

}  // namespace

bool LastWriteTime(const char* file_name, platform::LocalTime* time) {
  if (file_name == nullptr) return false;
  const OpenFile file(platform::FileOpenRead(file_name));
  return file.ok() && platform::FileLastWriteTime(file.get(), time);
}

ResultCode ReadWavInfo(MemBlock block, uint32_t size, WavInfo* info) {
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  const ByteView image = locked.View(size);
  return ReadWave(
      image,
      [&](uint16_t* type, uint32_t* warnings, WaveFlags& flags, WaveRecord& record) {
        return IdentifyWave(image, type, warnings, flags, record);
      },
      info);
}

ResultCode ReadWavInfo(const char* file_name, WavInfo* info) {
  ResultCode result;
  {
    LoadedFile file;
    result = Load(file_name, LoadMode::kSelective, &file);
    if (result == XIF_OK) {
      LockedBlock locked(file.block.get());
      if (!locked.ok()) {
        result = XIF_ERR_MEMORY;
      } else {
        result = ReadWave(
            locked.View(file.size),
            [&](uint16_t* type, uint32_t* warnings, WaveFlags& flags, WaveRecord& record) {
              // The file walk gets the lock and the size by reference and ignores the view, which
              // serves only the container check.
              return IdentifyWaveFile(file_name, locked, &file.size, type, warnings, flags, record);
            },
            info);
      }
    }
  }
  // The inner scope has ended, so the lock and the loaded file are gone before LastWriteTime opens
  // the path again.
  if (info->CreationDate[0] == 0) {
    platform::LocalTime time{};
    if (LastWriteTime(file_name, &time)) {
      char text[40];
      // Widths pad with spaces, not zeros: 7 March 2001 becomes "2001- 3- 7", 10 characters.
      std::snprintf(text, sizeof text, "%4d-%2d-%2d", time.year, time.month, time.day);
      PutText(info->CreationDate, text);
      std::snprintf(text, sizeof text, "%2d:%2d:%2d", time.hour, time.minute, time.second);
      // Replaces a time already copied from the file's own data, so date and time come from the
      // same source.
      PutText(info->Time, text);
    }
  }
  return result;
}

ResultCode ReadAviInfo(MemBlock block, uint32_t size, AviInfo* info) {
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  const ByteView image = locked.View(size);
  if (DetectContainer(image) != Container::kAvi) return XIF_ERR_FORMAT;
  auto flags = std::make_unique<AviFlags>();
  auto record = std::make_unique<AviRecord>();
  uint16_t format_type = 0;
  uint32_t warnings = 0;
  result = IdentifyAvi(image, &format_type, &warnings, *flags, *record);
  // Comes before the result test so that the early return passes through it too.
  ReleaseAviRecord(*record);
  if (result != XIF_OK) return result;
  FillAviInfo(*record, info);
  return XIF_OK;
}

ResultCode ReadAviInfo(const char* file_name, AviInfo* info) {
  ResultCode result;
  {
    LoadedFile file;
    result = Load(file_name, LoadMode::kSelective, &file);
    // Runs only after a successful load; the block form then does its own locking and container
    // check.
    if (result == XIF_OK) result = ReadAviInfo(file.block.get(), file.size, info);
  }
  if (info->RecordingDate[0] == 0) {
    platform::LocalTime t{};
    if (LastWriteTime(file_name, &t)) {
      char text[80];
      // Always at least 19 characters, as in "2001: 3: 7  9: 5: 3"; PutText cuts the text if the
      // field is shorter.
      std::snprintf(text, sizeof text, "%4d:%2d:%2d %2d:%2d:%2d", t.year, t.month, t.day, t.hour, t.minute,
                    t.second);
      PutText(info->RecordingDate, text);
    }
  }
  return result;
}

}  // namespace molva
