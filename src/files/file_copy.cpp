// file_copy.cpp - files loaded for copying, copied under a given name, saved
// under new DCF names and copied into a DCF folder (see file_ops.h).
#include <cstring>
#include <string>

#include "core/blocks.h"
#include "core/loader.h"
#include "files/dcf_names.h"
#include "files/file_blocks.h"
#include "files/file_ops.h"
#include "identify/checks.h"
#include "write/jpeg_transform.h"

namespace molva {
namespace {

// The head segments of a JPEG image in the standard order (ChangeSegOrder).
ResultCode OrderSegments(OwnedBlock& block, uint32_t size) {
  // The holder gives up its handle because ChangeSegmentOrder receives the handle's address and
  // may put another one in its place. Whatever comes back is taken over again before the result is
  // looked at, so the block has one owner after a failure as well.
  MemBlock handle = block.Release();
  const ResultCode r = ChangeSegmentOrder(&handle, size);
  block.Reset(handle);
  return r;
}

// A loaded file: the padded block and its size.
struct Loaded {
  // The size travels beside the block and is the number of bytes that WriteOne and WritePair
  // write. An edit that changes the length must therefore update both, which is why the
  // related-name setters take the block and the address of the size together.
  OwnedBlock block;
  uint32_t size = 0;
};

ResultCode LoadForCopy(const std::string& path, Loaded* file) {
  return LoadPadded(path.c_str(), file->block.Receive(), &file->size);
}

// For failures after NextFileNames has filled both outputs but before anything is written: a name
// left behind would tell the caller that a file exists.
void ClearNames(char* image_name, char* sound_name) {
  ClearDcfName(image_name);
  ClearDcfName(sound_name);
}

// Writes one file under a name that must still be free.
ResultCode WriteOne(const Loaded& file, const std::string& path) {
  const NewFile one{file.block.get(), file.size, path};
  return WriteNewFiles(&one, 1);
}

// Writes an image and its sound under new names; when the sound cannot be
// written the image is removed again. A failure empties both name outputs
// unless the image could not be removed: its name then stays, to say that
// it was written.
ResultCode WritePair(const Loaded& image, const std::string& image_path, const Loaded& sound,
                     const std::string& sound_path, char* image_name, char* sound_name) {
  // The image has to come first. WriteNewFiles takes back the files written before the failing
  // one, so the image is the only file of the pair that can remain, and the flag below can only
  // refer to it.
  const NewFile pair[2] = {{image.block.get(), image.size, image_path},
                           {sound.block.get(), sound.size, sound_path}};
  bool left = false;
  const ResultCode r = WriteNewFiles(pair, 2, &left);
  if (r != XIF_OK) {
    if (!left) ClearDcfName(image_name);
    ClearDcfName(sound_name);
  }
  return r;
}

// The DCF file class of a file kind: the image kind that names it.
bool DcfClassOf(uint16_t file_kind, uint16_t* dcf_class) {
  // Several kinds share one class: a combined JPEG is named as a JPEG, and the RGB and bilevel
  // TIFF kinds are named as TIFF. An unlisted kind leaves the output untouched, and
  // SaveUnderDcfNames turns the false into XIF_ERR_PARAM.
  switch (file_kind) {
    case XIF_KIND_JPEG:
    case XIF_KIND_TIFF:
    // A sound is listed so that its kind is accepted. The class stored for it is not used, since
    // SaveUnderDcfNames asks for sound names with kImageKindNone.
    case XIF_KIND_WAVE:
      *dcf_class = file_kind;
      return true;
    case XIF_KIND_COMBINED_JPEG:
      *dcf_class = kImageKindJpeg;
      return true;
    case XIF_KIND_COMBINED_TIFF:
    case XIF_KIND_TIFF_RGB:
    case XIF_KIND_TIFF_BILEVEL:
      *dcf_class = kImageKindTiff;
      return true;
    case XIF_KIND_AVI:
      *dcf_class = kImageKindMovie;
      return true;
    default:
      return false;
  }
}

// Saves the parts of a combined file under a pair of names.
ResultCode SaveCombined(MemBlock block, uint32_t size, uint16_t format_type, uint16_t dcf_class,
                        const char* folder, char* image_name, char* sound_name) {
  // Both names are chosen before the split, because each part must record the other's name before
  // it is written. Whether there is a sound part at all is known only afterwards.
  ResultCode r = NextFileNames(format_type, folder, dcf_class, kSoundKindWave, image_name, sound_name);
  if (r != XIF_OK) return r;
  Loaded image, sound;
  r = SplitCombined(block, size, image.block.Receive(), &image.size, sound.block.Receive(), &sound.size);
  // This must follow the split, which clears the related-file names of the parts. The format type
  // needs no test here, as SetRelatedName counts a format without such a name as success. Without
  // a sound part the image keeps the cleared name.
  if (r == XIF_OK && sound.block) r = SetRelatedName(image.block, &image.size, sound_name);
  if (r == XIF_OK && sound.block) r = SetRelatedName(sound.block, &sound.size, image_name);
  if (r != XIF_OK) {
    ClearNames(image_name, sound_name);
    return r;
  }
  const std::string image_path = InFolder(folder, image_name);
  if (!sound.block) {
    // A name was chosen for a sound that the combined file does not hold. It is emptied so that
    // the caller sees one file only; the image keeps the name chosen for the pair.
    ClearDcfName(sound_name);
    r = WriteOne(image, image_path);
    if (r != XIF_OK) ClearDcfName(image_name);
    return r;
  }
  return WritePair(image, image_path, sound, InFolder(folder, sound_name), image_name, sound_name);
}

}  // namespace

// The outputs are set to 0 first and filled only at the very end. On an early return the local
// LoadedFile still owns the block and frees it.
ResultCode LoadPadded(const char* file_name, MemBlock* out_block, uint32_t* out_size) {
  *out_block = 0;
  *out_size = 0;
  LoadedFile file;
  ResultCode r = Load(file_name, LoadMode::kWhole, &file);
  if (r != XIF_OK) return r;
  uint16_t warnings = 0;
  // The check sees the file at its real size, before the padding. Its result only decides whether
  // the segments are reordered: a file of another format is still loaded and padded, and only a
  // lack of memory ends the call.
  const ResultCode check = CheckFormat3Mem(file.block.get(), file.size, &warnings);
  if (check == XIF_ERR_MEMORY) return check;
  // A file of 1500 bytes becomes 2048, with 548 bytes of 0x1A behind it; one of 2048 bytes stays
  // as long as it is.
  r = PadTo1024(file.block, &file.size);
  if (r != XIF_OK) return r;
  if (check == XIF_OK) {
    r = OrderSegments(file.block, file.size);
    if (r != XIF_OK) return r;
  }
  *out_block = file.block.Release();
  *out_size = file.size;
  return XIF_OK;
}

ResultCode WriteFormat3Image(MemBlock block, uint32_t size, const char* target_name) {
  uint16_t warnings = 0;
  ResultCode r = CheckFormat3Mem(block, size, &warnings);
  // These three results mean that the image is not a format-3 one and are folded into a single
  // code. The check runs before the writer is called, so a refused image leaves an existing target
  // as it was.
  if (r == XIF_ERR_FORMAT || r == XIF_WARN_JPEG || r == XIF_ERR_NO_EXIF) return XIF_ERR_FORMAT;
  if (r != XIF_OK) return r;
  return WriteFileFromBlock(block, size, target_name, ExistingFile::kReplace);
}

ResultCode CopyFormat3File(const char* source_name, const char* target_name, uint16_t* warnings) {
  if (source_name == nullptr || target_name == nullptr) return XIF_ERR_PARAM;
  // The source is read once for this check and again by LoadPadded. WriteFormat3Image then checks
  // the padded and reordered bytes, but the caller's warnings come from this first check alone.
  ResultCode r = CheckFormat3File(source_name, warnings);
  if (r != XIF_OK) return r;
  Loaded file;
  r = LoadPadded(source_name, file.block.Receive(), &file.size);
  if (r != XIF_OK) return r;
  return WriteFormat3Image(file.block.get(), file.size, target_name);
}

ResultCode SaveUnderDcfNames(MemBlock block, uint32_t size, const char* folder, char* image_name,
                             char* sound_name) {
  if (image_name == nullptr || sound_name == nullptr) return XIF_ERR_PARAM;
  // The limit itself is refused: a folder of 247 bytes passes, one of 248 does not.
  if (folder == nullptr || std::strlen(folder) >= kOperationFolderLimit) return XIF_ERR_PARAM;
  uint16_t format_type = 0;
  uint32_t warnings = 0;
  uint16_t file_kind = 0;
  ResultCode r = DetectMem(block, size, &format_type, &warnings, &file_kind);
  if (r == XIF_WARN_JPEG || r == XIF_ERR_NO_EXIF || r == XIF_WARN_TIFF || r == XIF_WARN_AVI) {
    return XIF_ERR_FORMAT;
  }
  if (r != XIF_OK) return r;
  // The replacement happens before any name is chosen, so the combined and the single branch both
  // ask NextFileNames for type 7.
  if (format_type == XIF_FORMAT_256) format_type = XIF_FORMAT_7;
  uint16_t dcf_class = 0;
  if (!DcfClassOf(file_kind, &dcf_class)) return XIF_ERR_PARAM;
  if (file_kind == XIF_KIND_COMBINED_JPEG || file_kind == XIF_KIND_COMBINED_TIFF) {
    return SaveCombined(block, size, format_type, dcf_class, folder, image_name, sound_name);
  }

  const bool sound = file_kind == XIF_KIND_WAVE;
  // Points at the one output this branch fills, so the cleanup at the end empties that name and
  // leaves the other alone.
  char* name = sound ? sound_name : image_name;
  r = sound ? NextFileNames(format_type, folder, kImageKindNone, kSoundKindWave, nullptr, sound_name)
            : NextFileNames(format_type, folder, dcf_class, kSoundKindNone, image_name, nullptr);
  if (r != XIF_OK) return r;
  Loaded file;
  file.size = size;
  // The bytes are copied because clearing the related-file name edits the block, and the caller's
  // block must stay unchanged. Unlike a file loaded through LoadPadded, this copy is not padded.
  r = CopyOfBlock(block, size, &file.block);
  if (r == XIF_OK && format_type == XIF_FORMAT_4) r = ClearRelatedName(file.block, &file.size);
  if (r == XIF_OK) r = WriteOne(file, InFolder(folder, name));
  if (r != XIF_OK) ClearDcfName(name);
  return r;
}

ResultCode CopyToDcfFolder(const char* source_folder, const char* image_name, const char* sound_name,
                           const char* target_folder, char* new_image_name, char* new_sound_name,
                           uint32_t* warnings) {
  *warnings = 0;
  if (new_image_name == nullptr && new_sound_name == nullptr) return XIF_ERR_PARAM;
  if ((image_name != nullptr && new_image_name == nullptr) ||
      (sound_name != nullptr && new_sound_name == nullptr))
    return XIF_ERR_PARAM;
  if (image_name == nullptr && sound_name == nullptr) return XIF_ERR_PARAM;
  if (source_folder == nullptr || target_folder == nullptr) return XIF_ERR_PARAM;

  FileIdentity sound;
  std::string sound_path;
  if (sound_name != nullptr) {
    sound_path = InFolder(source_folder, sound_name);
    // Identified ahead of the branches because the pair and the lone sound both depend on it.
    // Nothing has been named or written yet, so an unsuitable sound ends the call without cleanup.
    sound = IdentifyPath(sound_path);
    if (sound.result != XIF_OK) return sound.result;
    if (sound.file_kind != XIF_KIND_WAVE) return XIF_ERR_PARAM;
  }

  if (image_name != nullptr && sound_name != nullptr) {
    // A picture of format type 4 and its sound, named as a pair of format
    // type 4 and each recording the other's new name.
    const std::string image_path = InFolder(source_folder, image_name);
    const FileIdentity image = IdentifyPath(image_path);
    if (image.result != XIF_OK && image.result != XIF_WARN_JPEG) return image.result;
    *warnings = image.warnings;
    // The warnings are already stored at this point, so the caller receives them even when the
    // type or kind is refused.
    if (image.format_type != XIF_FORMAT_4 ||
        (image.file_kind != XIF_KIND_JPEG && image.file_kind != XIF_KIND_TIFF)) {
      return XIF_ERR_PARAM;
    }
    ResultCode r = NextFileNames(XIF_FORMAT_4, target_folder, image.file_kind, kSoundKindWave, new_image_name,
                                 new_sound_name);
    if (r != XIF_OK) return r;
    Loaded picture, wave;
    r = LoadForCopy(image_path, &picture);
    // LoadPadded reorders only files that pass the format-3 check, so a format-4 JPEG needs its
    // own call. A TIFF has no JPEG segments and is skipped.
    if (r == XIF_OK && image.file_kind == XIF_KIND_JPEG) r = OrderSegments(picture.block, picture.size);
    if (r == XIF_OK) r = LoadForCopy(sound_path, &wave);
    // Recorded before anything is written, so that a name that cannot be
    // recorded leaves the target folder as it was.
    if (r == XIF_OK) r = SetRelatedName(picture.block, &picture.size, new_sound_name);
    if (r == XIF_OK) r = SetRelatedName(wave.block, &wave.size, new_image_name);
    if (r != XIF_OK) {
      ClearNames(new_image_name, new_sound_name);
      return r;
    }
    return WritePair(picture, InFolder(target_folder, new_image_name), wave,
                     InFolder(target_folder, new_sound_name), new_image_name, new_sound_name);
  }

  if (sound_name != nullptr) {
    ResultCode r = NextFileNames(sound.format_type, target_folder, kImageKindNone, kSoundKindWave, nullptr,
                                 new_sound_name);
    if (r != XIF_OK) return r;
    Loaded wave;
    r = LoadForCopy(sound_path, &wave);
    // Copied alone, the sound must not go on naming a picture it was stored with.
    if (r == XIF_OK) r = ClearRelatedName(wave.block, &wave.size);
    if (r == XIF_OK) r = WriteOne(wave, InFolder(target_folder, new_sound_name));
    if (r != XIF_OK) ClearDcfName(new_sound_name);
    return r;
  }

  const std::string image_path = InFolder(source_folder, image_name);
  const FileIdentity image = IdentifyPath(image_path);
  if (image.result != XIF_OK && image.result != XIF_WARN_JPEG) return image.result;
  uint16_t format_type = image.format_type;
  // A lone image is held to a stricter rule than one in a pair. The result is 41 even where the
  // identification gave 0: a format-7 JPEG without warnings ends here too, with zero warning bits.
  if ((format_type != XIF_FORMAT_3 && format_type != XIF_FORMAT_4 && format_type != XIF_FORMAT_5 &&
       format_type != XIF_FORMAT_256) ||
      !OnlyDcfPathWarnings(image.warnings)) {
    *warnings = image.warnings;
    return XIF_WARN_JPEG;
  }
  // Done after the test above, which has to see the original type. From here on such an image
  // follows the path of type 5: no format-3 check and no reordering.
  if (format_type == XIF_FORMAT_256) format_type = XIF_FORMAT_5;
  if (image.file_kind != XIF_KIND_JPEG && image.file_kind != XIF_KIND_TIFF) return XIF_ERR_PARAM;
  ResultCode r =
      NextFileNames(format_type, target_folder, image.file_kind, kSoundKindNone, new_image_name, nullptr);
  if (r != XIF_OK) return r;
  Loaded picture;
  r = LoadForCopy(image_path, &picture);
  if (r == XIF_OK && format_type == XIF_FORMAT_3) {
    // The copy of a format-3 file must itself pass the format-3 check.
    uint16_t bits = 0;
    // Runs on the loaded bytes, with padding and any reordering in place, so it judges exactly
    // what would be written.
    r = CheckFormat3Mem(picture.block.get(), picture.size, &bits);
    // A 41 from this check must not reach the caller, for whom 41 means that the warnings tell why
    // the image was refused; they are still 0 here.
    if (r == XIF_WARN_JPEG || r == XIF_ERR_NO_EXIF) r = XIF_ERR_FORMAT;
  }
  if (r == XIF_OK && format_type == XIF_FORMAT_4 && image.file_kind == XIF_KIND_JPEG) {
    r = OrderSegments(picture.block, picture.size);
    if (r == XIF_OK) r = ClearRelatedName(picture.block, &picture.size);
  }
  if (r == XIF_OK) r = WriteOne(picture, InFolder(target_folder, new_image_name));
  if (r != XIF_OK) ClearDcfName(new_image_name);
  return r;
}

}  // namespace molva
