// file_items.h - what the commands that copy whole files share: files
// sorted into pictures, sounds, movies and combined files by their
// identification, and each picture paired with its sound by the related-file
// name (the name a format-4 file records, the partner with the same base
// name of format types 7 and 8).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "molva.h"

namespace molva::cli {

enum class ItemKind { kPicture, kSound, kMovie, kCombined, kOther };

struct SourceFile {
  std::string path;
  ItemKind kind = ItemKind::kOther;
  ResultCode check = XIF_OK;  // of CheckXIFFileEx
  uint16_t format_type = 0;
  uint32_t warnings = 0;
  uint16_t file_kind = 0;
};

// Identifies the file (CheckXIFFileEx) and sorts it by its file kind. A
// combined file, which the file check refuses, is told by its kind.
SourceFile Classify(const std::string& path);

// A picture (or movie, or combined file) with its sound, or a sound alone.
struct CopyItem {
  SourceFile main;
  bool has_sound = false;
  SourceFile sound;
};

// Pairs the files: a picture takes the sound its related-file name names
// when that sound is one of the files or, with partners_on_disk, a WAVE file
// beside it (names compared without regard to case). Sounds taken by a
// picture are not items of their own; the order of the files is kept.
std::vector<CopyItem> PairItems(const std::vector<SourceFile>& files, bool partners_on_disk);

// The folder of a path ("." for a bare name) and its last component.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

}  // namespace molva::cli
