// related.cpp - reading and recording the related file (see related.h).
#include "items/related.h"

#include <cstring>
#include <string>

#include "core/blocks.h"
#include "core/container.h"
#include "core/loader.h"
#include "core/paths.h"
#include "core/scanner.h"
#include "core/tag_bits.h"
#include "items/item_edit.h"
#include "items/item_records.h"
#include "platform/platform.h"
#include "write/riff_update.h"

namespace molva {

namespace {

// Gives 12 spaces and a zero at index 12. The buffer is then a valid string whichever way a getter
// ends.
void FillSpaces(char* name) {
  std::memset(name, ' ', kRelatedNameSize - 1);
  name[kRelatedNameSize - 1] = '\0';
}

// Only a to z change, whatever the locale; bytes outside that range, such as accented letters,
// must match exactly.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  // Equal lengths are settled first, so the loop can index both strings up to n without running
  // past either.
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// Whether an extension is one of the partner's.
bool IsPartnerExtension(const std::string& extension, bool partner_of_sound) {
  // The extension is compared with its dot and in full, so ".jpg" matches but ".JPEG" and ".TIFF"
  // don't.
  if (partner_of_sound) return EqualsIgnoringCase(extension, ".JPG") || EqualsIgnoringCase(extension, ".TIF");
  return EqualsIgnoringCase(extension, ".WAV");
}

// The partner of a type-7 or type-8 file in its folder: "<base>.*" listed.
ResultCode FindPartner(const char* file_name, bool partner_of_sound, char* name) {
  const PathParts parts = SplitPath(file_name);
  // For KIMG0001.JPG this lists every KIMG0001 entry, the picture itself included; the extension
  // test in the loop drops it and keeps KIMG0001.WAV.
  const std::string pattern = parts.folder + parts.base + ".*";
  platform::FindData data{};
  const platform::FindHandle find = platform::FindFirst(pattern.c_str(), &data);
  if (find == platform::kInvalidFind) return XIF_ERR_NO_RELATED;
  bool too_long = false;
  bool found = false;
  do {
    // Forces an end on the name, so that SplitPath and strlen below stay inside the array.
    data.name[sizeof data.name - 1] = '\0';
    // In a do-while loop, continue goes to the condition, so FindNext still runs and the walk
    // moves on to the next entry.
    if (data.is_folder) continue;
    const PathParts entry = SplitPath(data.name);
    // The listing may also match a name by its short alias: the long name
    // itself must be made of the base name and a partner's extension.
    if (!EqualsIgnoringCase(entry.base, parts.base.c_str())) continue;
    if (!IsPartnerExtension(entry.extension, partner_of_sound)) continue;
    const size_t length = std::strlen(data.name);
    // The zero byte needs a place too: KIMG0001.WAV has 12 characters and just fits the 13 bytes,
    // a name of 13 characters doesn't. The search goes on, since a shorter partner may follow.
    if (length >= kRelatedNameSize) {
      too_long = true;
      continue;
    }
    // The zero byte is copied along. After a shorter name the rest keeps its spaces: A.WAV fills 6
    // bytes and leaves 7 as they were.
    std::memcpy(name, data.name, length + 1);
    found = true;
  } while (!found && platform::FindNext(find, &data));
  // The loop has no return of its own, so each handle that FindFirst opened is closed here.
  platform::FindEnd(find);
  if (found) return XIF_OK;
  return too_long ? XIF_ERR_PARAM : XIF_ERR_NO_RELATED;
}

}  // namespace

ResultCode GetRelatedMem(MemBlock block, uint32_t size, char* name) {
  // Done ahead of the block checks, so that a failure of any kind leaves the spaces in place.
  FillSpaces(name);
  LockedBlock locked;
  ByteView image;
  ResultCode result = LockPicture(block, size, &locked, &image);
  if (result != XIF_OK) return result;
  auto r = NewItemRecords();
  switch (DetectContainer(image)) {
    case Container::kJpeg:
    case Container::kTiff: {
      // ParsePicture points both at the results for the kind it found, which lets one path serve
      // JPEG and TIFF.
      const TiffScanState* scan = nullptr;
      const TiffRecord* record = nullptr;
      result = FoldParseResult(ParsePicture(image, *r, &scan, &record));
      if (result != XIF_OK) return result;
      if (!HasBit(scan->ExifTags, exif_tag::kRelatedSoundFile)) return XIF_ERR_NO_RELATED;
      // All 13 bytes are taken as recorded, replacing the spaces; no zero byte is added.
      std::memcpy(name, record->ExifIfd.RelatedSoundFile, kRelatedNameSize);
      return XIF_OK;
    }
    case Container::kWave: {
      result = ParseWave(image, *r);
      if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
      if ((r->wave_flags.ExifItems & exif_item::kerel) == 0) return XIF_ERR_NO_RELATED;
      std::memcpy(name, r->wave.Exif.erel, kRelatedNameSize);
      return XIF_OK;
    }
    case Container::kRiffOther:
      return XIF_OK;
    default:
      return XIF_ERR_FORMAT;
  }
}

ResultCode GetRelatedFile(const char* file_name, char* name, FileReading reading) {
  FillSpaces(name);
  LoadedFile file;
  ResultCode result = Load(file_name, ReadingMode(reading, LoadMode::kFile), &file);
  if (result != XIF_OK) return result;
  // Lives until the function returns, so it is in force both for the identification and for the
  // parse inside GetRelatedMem.
  const ScanDataNotRead scope(!file.scan_data_read);
  uint16_t format_type = 0;
  uint32_t warnings = 0;
  uint16_t file_kind = 0;
  {
    // The inner scope ends this lock before GetRelatedMem takes its own on the same block.
    LockedBlock locked;
    result = LockImage(file.block.get(), file.size, &locked);
    if (result != XIF_OK) return result;
    result = IdentifyMemory(locked.View(file.size), &format_type, &warnings, &file_kind);
  }
  if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
  // The format type is tested before the kind of file. A combined file of another type therefore
  // still goes to GetRelatedMem, while one of type 7 or 8 ends in the default case below.
  if (format_type != XIF_FORMAT_7 && format_type != XIF_FORMAT_8)
    return GetRelatedMem(file.block.get(), file.size, name);
  switch (file_kind) {
    case XIF_KIND_JPEG:
    case XIF_KIND_TIFF:
    case XIF_KIND_TIFF_RGB:
    case XIF_KIND_TIFF_BILEVEL:
      // false says that the file is a picture, so the search is for a ".WAV" file; the WAVE case
      // passes true and looks for ".JPG" or ".TIF".
      return FindPartner(file_name, false, name);
    case XIF_KIND_WAVE:
      return FindPartner(file_name, true, name);
    default:
      return XIF_ERR_FORMAT;
  }
}

EditPlan RelatedPlan(Container container) {
  EditPlan plan = ExifItemPlan(container);
  // Lasts only in plans that rebuild a head; the two branches below start again from an empty
  // plan.
  SetBit(plan.exif_tags, exif_tag::kRelatedSoundFile);
  if (container == Container::kWave) {
    plan = EditPlan();
    plan.rebuild = Rebuild::kRiffInPlace;
    plan.AddRiffTarget("exif", "erel", kRelatedNameSize - 1);  // "KIMG0001.JPG"
  } else if (plan.rebuild == Rebuild::kNone) {
    plan = EditPlan();
  }
  return plan;
}

ResultCode PutRelatedMem(MemBlock* block, uint32_t* size, const char* name) {
  // Shared by the JPEG and TIFF branches. It copies 13 bytes whatever the length of the name, so
  // the caller must supply all of them, even for a short name.
  auto change = [name](TiffRecord& record) {
    std::memcpy(record.ExifIfd.RelatedSoundFile, name, kRelatedNameSize);
  };
  return EditImageMem(
      block, size,
      [&](const ByteView& image, MemBlock handle, uint32_t stated, EditResult& out) -> ResultCode {
        auto r = NewItemRecords();
        const EditPlan plan = RelatedPlan(DetectContainer(image));
        switch (plan.rebuild) {
          case Rebuild::kJpegHead: {
            ResultCode result = ParseJpegForEdit(image, r->jpeg);
            if (result != XIF_OK) return result;
            if (!IsFormat4Jpeg(r->jpeg)) return XIF_ERR_FORMAT;
            change(r->jpeg.Record.Tiff);
            // Follows the parse, which fills Scan with the tags found in the image. Marking
            // RelatedSoundFile as present lets the rebuild write it when the old file had none.
            SetPlannedBits(plan, r->jpeg.Scan.Tiff);
            return RebuildJpeg(image, handle, stated, r->jpeg, out);
          }
          case Rebuild::kTiffHead:
            return EditExifItem(plan, image, handle, stated, change, out);  // format type 4 only
          case Rebuild::kRiffInPlace: {
            ResultCode result = ParseWave(image, *r);
            // GetRelatedMem reads such a file, but it isn't written. The warning is turned into a
            // failure before the next test could return it as it is.
            if (result == XIF_WARN_JPEG) return XIF_ERR_FORMAT;
            if (result != XIF_OK) return result;
            if (!IsFormat4Wave(r->wave_flags, r->wave)) return XIF_ERR_FORMAT;
            // The erel item keeps its size and receives at most 13 bytes.
            std::memcpy(r->wave.Exif.erel, name, kRelatedNameSize);
            // Works inside the given block, so out stays unfilled, unlike in the two rebuilding
            // branches.
            return UpdateRiffChunks(handle, stated, 0, exif_item::kerel, r->wave);
          }
          default:
            // AVI, RIFF of another form and any other image: nothing can be
            // recorded, which the caller must learn.
            return XIF_ERR_FORMAT;
        }
      });
}

ResultCode PutRelatedFile(const char* file_name, const char* name) {
  return EditImageFile(file_name,
                       [&](MemBlock* block, uint32_t* size) { return PutRelatedMem(block, size, name); });
}

}  // namespace molva
