// file_items.cpp - sorting and pairing the files of the copying commands
// (see file_items.h).
#include "file_items.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace molva::cli {
namespace {

namespace fs = std::filesystem;

// Changes only the letters a to z, independent of the locale; bytes outside ASCII must match
// exactly.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// The sound that a picture's related-file name names, or "".
std::string PartnerName(const SourceFile& picture) {
  char name[13] = {};
  // A picture whose related file cannot be read counts as one without a partner.
  if (GetXIFRelFile(picture.path.c_str(), name) != XIF_OK) return "";
  // strnlen stops at the end of the buffer even when no terminator is found. The trailing spaces
  // are then removed, since they would spoil the comparison of names.
  std::string partner(name, strnlen(name, sizeof name));
  while (!partner.empty() && partner.back() == ' ') partner.pop_back();
  return partner;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  // A bare file name has an empty parent; "." gives the folder search in PairItems something it
  // can open.
  return parent.empty() ? std::string(".") : parent.string();
}

std::string NameOf(const std::string& path) { return fs::path(path).filename().string(); }

SourceFile Classify(const std::string& path) {
  SourceFile f;
  f.path = path;
  f.check = CheckXIFFileEx(path.c_str(), &f.format_type, &f.warnings, &f.file_kind);
  // The kind follows file_kind alone; the result of the check is kept beside it for the caller and
  // does not alter the sorting.
  switch (f.file_kind) {
    case XIF_KIND_JPEG:
    case XIF_KIND_TIFF:
    case XIF_KIND_TIFF_RGB:
    case XIF_KIND_TIFF_BILEVEL:
      f.kind = ItemKind::kPicture;
      break;
    case XIF_KIND_WAVE:
      f.kind = ItemKind::kSound;
      break;
    case XIF_KIND_AVI:
    case XIF_KIND_QUICKTIME:
      f.kind = ItemKind::kMovie;
      break;
    case XIF_KIND_COMBINED_JPEG:
    case XIF_KIND_COMBINED_TIFF:
      f.kind = ItemKind::kCombined;
      break;
    default:
      f.kind = ItemKind::kOther;
  }
  return f;
}

std::vector<CopyItem> PairItems(const std::vector<SourceFile>& files, bool partners_on_disk) {
  // Marks listed sounds that went to a picture, so that they do not appear again as items of their
  // own.
  std::vector<bool> taken(files.size(), false);
  std::vector<CopyItem> items;
  // Pictures first take their sounds; then everything left is an item.
  std::vector<CopyItem> by_file(files.size());
  // Pairing is finished for all files before any item is made, because a sound may be listed ahead
  // of its picture.
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].kind != ItemKind::kPicture) continue;
    const std::string partner = PartnerName(files[i]);
    if (partner.empty()) continue;
    const std::string folder = FolderOf(files[i].path);
    for (size_t j = 0; j < files.size(); ++j) {
      // Folders are compared as text, so "a" and "./a" differ here. A sound already taken is
      // passed over, and the first picture in the list gets it.
      if (taken[j] || files[j].kind != ItemKind::kSound || FolderOf(files[j].path) != folder) continue;
      if (!SameNameNoCase(NameOf(files[j].path), partner)) continue;
      taken[j] = true;
      by_file[i].has_sound = true;
      by_file[i].sound = files[j];
      break;
    }
    if (by_file[i].has_sound || !partners_on_disk) continue;
    // The sound beside the picture, as it is spelt in the folder.
    std::error_code error;
    // With the error argument, a folder that cannot be opened gives an empty loop rather than an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      if (!entry.is_regular_file(error) || !SameNameNoCase(entry.path().filename().string(), partner))
        continue;
      SourceFile sound = Classify(entry.path().string());
      if (sound.kind != ItemKind::kSound) break;
      // The sound may be listed under another spelling of its path.
      for (size_t j = 0; j < files.size(); ++j) {
        // Compares the files themselves and not their paths, so "./a/S.WAV" is recognised as the
        // "a/S.WAV" found here and is not copied a second time as a separate item.
        if (!taken[j] && fs::equivalent(files[j].path, sound.path, error)) taken[j] = true;
      }
      by_file[i].has_sound = true;
      by_file[i].sound = sound;
      break;
    }
  }
  // Items keep the order of the list. A picture's entry may already hold its sound; every other
  // entry receives only its main file.
  for (size_t i = 0; i < files.size(); ++i) {
    if (taken[i]) continue;
    by_file[i].main = files[i];
    items.push_back(by_file[i]);
  }
  return items;
}

}  // namespace molva::cli
