// combined_file.cpp - a picture and its sound joined into a combined file,
// and a combined file split into its parts (see file_ops.h).
#include <cstring>
#include <string>

#include "core/blocks.h"
#include "core/combined_header.h"
#include "files/file_blocks.h"
#include "files/file_ops.h"
#include "identify/checks.h"

namespace molva {
namespace {

// A part of a combined file, loaded and prepared.
struct Part {
  // Owned here until Release hands it to the caller, so every early return frees it.
  OwnedBlock block;
  // Belongs to block and must follow it: the steps that may resize the block take the address of
  // both.
  uint32_t size = 0;
  uint16_t format_type = 0;
};

// Identifies, loads and prepares one part. accepts_warning tells for which
// format types a warning of the DCF path test alone is accepted.
template <class AcceptsWarning, class KindFits>
ResultCode LoadPart(const char* folder, const char* name, AcceptsWarning accepts_warning, KindFits kind_fits,
                    Part* part) {
  const std::string path = InFolder(folder, name);
  const FileIdentity id = IdentifyPath(path);
  if (id.result == XIF_WARN_JPEG) {
    // Both conditions must hold: a type outside the caller's list is refused even if the path
    // warnings are the only ones.
    if (!accepts_warning(id.format_type) || !OnlyDcfPathWarnings(id.warnings)) return XIF_ERR_FORMAT;
  } else if (id.result == XIF_ERR_NO_EXIF || id.result == XIF_WARN_TIFF || id.result == XIF_WARN_AVI) {
    // Files that were identified but cannot be a part share XIF_ERR_FORMAT; other failures keep
    // their own code below.
    return XIF_ERR_FORMAT;
  } else if (id.result != XIF_OK) {
    return id.result;
  }
  if (!kind_fits(id.file_kind)) return XIF_ERR_FORMAT;
  ResultCode r = LoadPadded(path.c_str(), part->block.Receive(), &part->size);
  // A format-3 picture has its segments in order already: LoadPadded puts
  // them so for every file that passes the format-3 check.
  if (r == XIF_OK && id.format_type == XIF_FORMAT_4) r = ClearRelatedName(part->block, &part->size);
  // Padding comes last because clearing the related name may change the size.
  if (r == XIF_OK) r = PadTo1024(part->block, &part->size);
  part->format_type = id.format_type;
  return r;
}

// Tells whether a sound may join an image. A format-3 image takes none, a format-4 image takes
// types numbered up to XIF_FORMAT_4, a format-5 image takes all but format 8, and other image
// types take any sound.
bool SoundFits(uint16_t image_type, uint16_t sound_type) {
  if (image_type == XIF_FORMAT_3) return false;
  if (image_type == XIF_FORMAT_4 && sound_type > XIF_FORMAT_4) return false;
  if ((image_type == XIF_FORMAT_4 || image_type == XIF_FORMAT_5) && sound_type == XIF_FORMAT_8) return false;
  return true;
}

// A new block holding the bytes of a part of the caller's block.
ResultCode NewBlockOf(const ByteView& bytes, OwnedBlock* block) {
  if (!block->Allocate(static_cast<uint32_t>(bytes.size()))) return XIF_ERR_MEMORY;
  LockedBlock locked(block->get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  locked.Bytes().PutView(0, bytes);
  return XIF_OK;
}

}  // namespace

// Loads each named part through LoadPart and joins them. If only one name is given, that part is
// returned alone, prepared and padded but without a combined header.
ResultCode CombineFiles(const char* folder, const char* image_name, const char* sound_name, MemBlock* out,
                        uint32_t* out_size) {
  *out = 0;
  *out_size = 0;
  if (folder == nullptr || std::strlen(folder) >= kOperationFolderLimit) return XIF_ERR_PARAM;
  if (image_name == nullptr && sound_name == nullptr) return XIF_ERR_PARAM;
  Part image, sound;
  if (image_name != nullptr) {
    ResultCode r = LoadPart(
        folder, image_name,
        [](uint16_t t) { return t == XIF_FORMAT_5 || t == XIF_FORMAT_7 || t == XIF_FORMAT_256; },
        [](uint16_t kind) {
          return kind == XIF_KIND_JPEG || kind == XIF_KIND_TIFF || kind == XIF_KIND_AVI ||
                 kind == XIF_KIND_TIFF_RGB || kind == XIF_KIND_TIFF_BILEVEL;
        },
        &image);
    if (r != XIF_OK) return r;
  }
  if (sound_name != nullptr) {
    ResultCode r = LoadPart(
        folder, sound_name, [](uint16_t t) { return t == XIF_FORMAT_7 || t == XIF_FORMAT_256; },
        [](uint16_t kind) { return kind == XIF_KIND_WAVE; }, &sound);
    if (r != XIF_OK) return r;
  }
  // A failed load has returned already, so an empty block here means that no sound was named.
  if (!sound.block) {
    *out_size = image.size;
    *out = image.block.Release();
    return XIF_OK;
  }
  if (!image.block) {
    *out_size = sound.size;
    *out = sound.block.Release();
    return XIF_OK;
  }
  if (!SoundFits(image.format_type, sound.format_type)) return XIF_ERR_PARAM;

  // Summed in 64 bits, since two sizes of 0x80000000 would add up to 0 in 32 bits and pass the
  // limit test.
  const uint64_t total = uint64_t{kCombinedHeaderSize} + image.size + sound.size;
  if (total > UINT32_MAX) return XIF_ERR_MEMORY;
  OwnedBlock combined;
  if (!combined.Allocate(static_cast<uint32_t>(total))) return XIF_ERR_MEMORY;
  {
    // The inner scope ends the locks before the combined block is released to the caller.
    LockedBlock target(combined.get());
    LockedBlock picture(image.block.get());
    LockedBlock wave(sound.block.get());
    if (!target.ok() || !picture.ok() || !wave.ok()) return XIF_ERR_MEMORY;
    MutableByteView bytes = target.Bytes();
    WriteCombinedHeader(bytes, image.size, sound.size);
    bytes.PutView(kCombinedHeaderSize, picture.View(image.size));
    // The sound starts right after the padded picture. The offset cannot wrap, as total was
    // checked against UINT32_MAX.
    bytes.PutView(kCombinedHeaderSize + image.size, wave.View(sound.size));
  }
  *out_size = static_cast<uint32_t>(total);
  *out = combined.Release();
  return XIF_OK;
}

// Copies the parts of a combined file into new blocks. The outputs stay zero until every step has
// succeeded.
ResultCode SplitCombined(MemBlock block, uint32_t size, MemBlock* image_out, uint32_t* image_size,
                         MemBlock* sound_out, uint32_t* sound_size) {
  *image_out = 0;
  *image_size = 0;
  *sound_out = 0;
  *sound_size = 0;
  uint16_t format_type = 0;
  uint32_t warnings = 0;
  uint16_t file_kind = 0;
  ResultCode r = DetectMem(block, size, &format_type, &warnings, &file_kind);
  // These results mean the block was examined but is no combined file, so they become
  // XIF_ERR_NO_KXW.
  if (r == XIF_ERR_FORMAT || r == XIF_WARN_JPEG || r == XIF_ERR_NO_EXIF || r == XIF_WARN_TIFF ||
      r == XIF_WARN_AVI) {
    return XIF_ERR_NO_KXW;
  }
  if (r != XIF_OK) return r;

  Part image, sound;
  {
    LockedBlock locked;
    r = LockImage(block, size, &locked);
    if (r != XIF_OK) return r;
    const ByteView file = locked.View(size);
    CombinedHeader header{};
    if (ParseCombinedHeader(file, &header) != XIF_OK) return XIF_ERR_NO_KXW;
    ByteView picture, wave;
    // A header that parses but whose parts cannot be taken from the file is a parameter error
    // instead.
    if (!CombinedImage(file, header, &picture) || !CombinedSound(file, header, &wave)) return XIF_ERR_PARAM;
    r = NewBlockOf(picture, &image.block);
    if (r != XIF_OK) return r;
    image.size = header.ImageSize;
    // A sound size of 0 is valid: no block is made and the sound outputs stay zero.
    if (header.SoundSize > 0) {
      r = NewBlockOf(wave, &sound.block);
      if (r != XIF_OK) return r;
      sound.size = header.SoundSize;
    }
  }
  // Works on the copies after the source is unlocked, so the caller's combined file keeps its
  // names.
  r = ClearRelatedName(image.block, &image.size);
  if (r == XIF_OK && sound.block) r = ClearRelatedName(sound.block, &sound.size);
  if (r != XIF_OK) return r;
  *image_size = image.size;
  *image_out = image.block.Release();
  *sound_size = sound.size;
  *sound_out = sound.block.Release();
  return XIF_OK;
}

}  // namespace molva
