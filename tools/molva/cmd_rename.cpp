// cmd_rename.cpp - "molva rename": files moved into a folder under names
// made from their recording date (a pattern of date fields) or under the
// next free DCF names of a DCF folder, each picture together with its
// sound, never over an existing file.
//
// A move within one file system is a rename (tool::MoveFile, which never
// replaces a file); across file systems the file is copied
// through the library's write path (a temporary file, flushed, renamed
// without replacing) and the original removed only after that. The two
// files of a pair are placed first and their originals removed after, so
// a pair whose second file cannot be placed is put back as it was. A
// format-4 picture and its sound record each other's name: they are
// written anew with the new names recorded, as the copy into a DCF folder
// records them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cli.h"
#include "dates.h"
#include "file_items.h"
#include "library.h"
#include "molva.h"

namespace molva::cli {
namespace {

namespace fs = std::filesystem;

constexpr char kDefaultPattern[] = "%Y/%m/%d/%H%M%S.%e";
// The suffixes tried for a name that is taken (_1 ... _9999).
constexpr unsigned kMaxSuffix = 10000;

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string StemOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The extension without its point ("" when there is none).
std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

// --- the pattern ------------------------------------------------------------

// "" when the pattern is one the command takes, else why not.
std::string CheckPattern(const std::string& pattern) {
  if (pattern.empty()) return "--pattern is empty";
  if (pattern.front() == '/') return "--pattern names a path below DIR, not \"" + pattern + "\"";
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    const char field = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (std::strchr("YymdHMSfe%", field) == nullptr || field == '\0') {
      return "--pattern: \"%" + std::string(1, field) +
             "\" is not a field; the fields are %Y %y %m %d %H %M %S (the recording date), %f (the "
             "file's base name), %e (its extension) and %%";
    }
    ++i;
  }
  const fs::path path(pattern);
  for (const fs::path& part : path) {
    if (part == "..") return "--pattern may not leave DIR (\"..\")";
  }
  if (path.filename().empty()) return "--pattern ends in a folder, not a file name";
  return "";
}

// The pattern for a file's recording date, base name and extension. A
// pattern without %e gets the extension at the end.
std::string ExpandPattern(const std::string& pattern, const DateTimeDesc& d, const std::string& stem,
                          const std::string& extension) {
  std::string out;
  bool extension_used = false;
  char number[16];
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      out += pattern[i];
      continue;
    }
    const char field = pattern[++i];
    switch (field) {
      case 'Y':
        std::snprintf(number, sizeof number, "%04u", d.Year);
        break;
      case 'y':
        std::snprintf(number, sizeof number, "%02u", d.Year % 100u);
        break;
      case 'm':
        std::snprintf(number, sizeof number, "%02u", d.Month);
        break;
      case 'd':
        std::snprintf(number, sizeof number, "%02u", d.Day);
        break;
      case 'H':
        std::snprintf(number, sizeof number, "%02u", d.Hour);
        break;
      case 'M':
        std::snprintf(number, sizeof number, "%02u", d.Minute);
        break;
      case 'S':
        std::snprintf(number, sizeof number, "%02u", d.Second);
        break;
      default:
        number[0] = '\0';
    }
    if (field == 'f') {
      out += stem;
    } else if (field == 'e') {
      out += extension;
      extension_used = true;
    } else if (field == '%') {
      out += '%';
    } else {
      out += number;
    }
  }
  if (!extension_used && !extension.empty()) out += "." + extension;
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

// --- the items ----------------------------------------------------------------

// The names in each folder, listed once: upper-case name -> name as spelt.
class FolderNames {
 public:
  const std::map<std::string, std::string>& Of(const std::string& folder) {
    auto found = folders_.find(folder);
    if (found != folders_.end()) return found->second;
    std::map<std::string, std::string>& names = folders_[folder];
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      names.emplace(Upper(name), name);
    }
    return names;
  }

 private:
  std::map<std::string, std::map<std::string, std::string>> folders_;
};

// The sound that belongs with a picture, by name: the name a format-4
// picture records, else the WAVE file of the picture's base name.
std::string PartnerName(const SourceFile& picture) {
  if (picture.format_type == XIF_FORMAT_4) {
    char name[tool::kDcfNameSize] = {};
    if (tool::GetXIFRelFile(picture.path.c_str(), name, tool::Reading::kHeadOnly) != XIF_OK) return "";
    std::string partner(name, strnlen(name, sizeof name));
    while (!partner.empty() && partner.back() == ' ') partner.pop_back();
    return partner;
  }
  return StemOf(NameOf(picture.path)) + ".WAV";
}

// Pairs pictures with their sounds: from the list, else from beside the
// picture on disk. A sound taken by a picture is no item of its own; the
// order of the list is kept.
std::vector<CopyItem> PairFiles(const std::vector<SourceFile>& files) {
  std::map<std::string, size_t> sounds;  // folder + "/" + upper-case name -> index
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].kind == ItemKind::kSound)
      sounds.emplace(FolderOf(files[i].path) + "/" + Upper(NameOf(files[i].path)), i);
  }
  FolderNames on_disk;
  std::vector<bool> taken(files.size(), false);
  std::vector<CopyItem> by_file(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].kind != ItemKind::kPicture) continue;
    const std::string partner = PartnerName(files[i]);
    if (partner.empty()) continue;
    const std::string folder = FolderOf(files[i].path);
    const auto listed = sounds.find(folder + "/" + Upper(partner));
    if (listed != sounds.end() && !taken[listed->second]) {
      taken[listed->second] = true;
      by_file[i].has_sound = true;
      by_file[i].sound = files[listed->second];
      continue;
    }
    const auto& names = on_disk.Of(folder);
    const auto beside = names.find(Upper(partner));
    if (beside == names.end()) continue;
    SourceFile sound = Classify((fs::path(folder) / beside->second).string());
    if (sound.kind != ItemKind::kSound) continue;
    by_file[i].has_sound = true;
    by_file[i].sound = sound;
  }
  std::vector<CopyItem> items;
  for (size_t i = 0; i < files.size(); ++i) {
    if (taken[i]) continue;
    by_file[i].main = files[i];
    items.push_back(by_file[i]);
  }
  return items;
}

// --- moving -----------------------------------------------------------------

struct Move {
  std::string from, to;
  bool copied = false;  // placed by a copy: the original is still there
};

std::string Reason(const std::string& reason) { return reason.empty() ? std::string("failed") : reason; }

// Copies the file to a new name (flushed before it takes the name, which
// it never takes from another file).
bool CopyFile(const std::string& from, const std::string& to, std::string* why) {
  tool::Loaded loaded;
  ResultCode r = tool::LoadFile(from, tool::Load::kWhole, &loaded);
  if (r == XIF_OK) r = tool::WriteFileFromBlock(loaded.block.get(), loaded.size, to, false);
  if (r == XIF_OK) return true;
  *why = "cannot copy it to " + to + ": " + DescribeFailure(r);
  return false;
}

// Places the file under its new name: a rename, or a copy when the new
// name is on another file system.
bool Place(Move& move, std::string* why) {
  std::string reason;
  const tool::Moved moved = tool::MoveFile(move.from, move.to, &reason);
  if (moved == tool::Moved::kDone) return true;
  if (moved == tool::Moved::kFailed) {
    *why = "cannot move it to " + move.to + ": " + Reason(reason);
    return false;
  }
  if (!CopyFile(move.from, move.to, why)) return false;
  move.copied = true;
  return true;
}

// Puts a placed file back where it was.
void Undo(const Move& move) {
  std::string reason;
  if (move.copied) {
    tool::RemoveFile(move.to, &reason);
  } else {
    tool::MoveFile(move.to, move.from, &reason);
  }
}

// Places every file; when one cannot be placed, the ones placed are put
// back. Then the originals of the copies are removed.
bool MoveFiles(std::vector<Move>& moves, std::string* why) {
  for (size_t i = 0; i < moves.size(); ++i) {
    std::error_code error;
    fs::create_directories(fs::path(moves[i].to).parent_path(), error);
    if (error) {
      *why =
          "cannot make the folder " + fs::path(moves[i].to).parent_path().string() + ": " + error.message();
    }
    if (error || !Place(moves[i], why)) {
      for (size_t j = i; j-- > 0;) Undo(moves[j]);
      return false;
    }
  }
  for (const Move& move : moves) {
    std::string reason;
    if (move.copied && !tool::RemoveFile(move.from, &reason)) {
      *why = "copied to " + move.to + ", but the original cannot be removed: " + Reason(reason);
      return false;
    }
  }
  return true;
}

// A format-4 pair written anew under its new names, each recording the
// other's; then the originals are removed.
bool MoveRelinked(const CopyItem& item, const std::string& image_to, const std::string& sound_to,
                  std::string* why) {
  tool::Loaded image, sound;
  ResultCode r = tool::LoadFile(item.main.path, tool::Load::kWhole, &image);
  if (r == XIF_OK) r = tool::LoadFile(item.sound.path, tool::Load::kWhole, &sound);
  if (r == XIF_OK) r = tool::SetRelatedName(image.block, &image.size, NameOf(sound_to));
  if (r == XIF_OK) r = tool::SetRelatedName(sound.block, &sound.size, NameOf(image_to));
  if (r != XIF_OK) {
    *why = "cannot record the new names " + NameOf(image_to) + " and " + NameOf(sound_to) + ": " +
           DescribeFailure(r);
    return false;
  }
  std::error_code error;
  fs::create_directories(fs::path(image_to).parent_path(), error);
  r = tool::WriteNewFiles(
      {{image.block.get(), image.size, image_to}, {sound.block.get(), sound.size, sound_to}});
  if (r != XIF_OK) {
    *why = "cannot write " + image_to + " and " + sound_to + ": " + DescribeFailure(r);
    return false;
  }
  for (const std::string& from : {item.main.path, item.sound.path}) {
    std::string reason;
    if (!tool::RemoveFile(from, &reason)) {
      *why = "written under the new names, but " + from + " cannot be removed: " + Reason(reason);
      return false;
    }
  }
  return true;
}

// --- DCF names ----------------------------------------------------------------

// How an item is named in a DCF folder: the format type's names (256 and
// files of other cameras by the DCF names of format type 7, as the import
// names them), the kinds, and whether a QuickTime movie ends in .MOV.
struct DcfNaming {
  uint16_t format_type = XIF_FORMAT_7;
  uint16_t image_kind = tool::kImageKindNone;
  uint16_t sound_kind = tool::kSoundKindNone;
  bool quicktime = false;
};

DcfNaming NamingOf(const CopyItem& item) {
  DcfNaming n;
  const SourceFile& f = item.main;
  const uint16_t t = f.format_type;
  const bool own =
      t == XIF_FORMAT_3 || t == XIF_FORMAT_4 || t == XIF_FORMAT_5 || t == XIF_FORMAT_7 || t == XIF_FORMAT_8;
  n.format_type = own ? t : uint16_t{XIF_FORMAT_7};
  if (f.kind == ItemKind::kSound) {
    n.sound_kind = tool::kSoundKindWave;
    if (n.format_type != XIF_FORMAT_4) n.format_type = XIF_FORMAT_7;  // 3 and 5 name no sound alone
  } else if (f.kind == ItemKind::kMovie) {
    n.image_kind = tool::kImageKindMovie;
    n.quicktime = f.file_kind == XIF_KIND_QUICKTIME;
    if (n.format_type != XIF_FORMAT_8) n.format_type = XIF_FORMAT_7;
  } else {
    n.image_kind = f.file_kind == XIF_KIND_JPEG ? tool::kImageKindJpeg : tool::kImageKindTiff;
    if (item.has_sound) n.sound_kind = tool::kSoundKindWave;
    if (n.format_type == XIF_FORMAT_3 && item.has_sound) n.format_type = XIF_FORMAT_4;
  }
  return n;
}

// The number of a KIM (format types 3 and 4) or a DCF name moved on by
// `by`, in the same digits; false when it runs out of them.
bool Advance(std::string* name, unsigned by) {
  if (by == 0 || name->empty()) return true;
  const size_t dot = name->rfind('.');
  size_t start = dot;
  while (start > 0 && (*name)[start - 1] >= '0' && (*name)[start - 1] <= '9') --start;
  const size_t digits = dot - start;
  if (digits == 0) return false;
  const unsigned long number = std::stoul(name->substr(start, digits)) + by;
  const unsigned long last = digits == 5 ? 65535 : 9999;
  if (number > last) return false;
  char text[8];
  std::snprintf(text, sizeof text, "%0*lu", static_cast<int>(digits), number);
  name->replace(start, digits, text);
  return true;
}

// --- the command --------------------------------------------------------------

struct Counts {
  size_t moved = 0, skipped = 0, failed = 0;
};

class Rename final : public Command {
  void Define(Options& o) override {
    o.Text("--to", "DIR", &to_, "the folder the files go to (with --by date made when it is missing)");
    o.Choice("--by", "date|dcf", &by_, {"date", "dcf"},
             "name the files by their recording date (see --pattern), or by the next free DCF names in DIR",
             &has_by_);
    o.Text("--pattern", "P", &pattern_,
           "with --by date, the new path below DIR: %Y %y %m %d %H %M %S of the recording date, %f the "
           "file's base name, %e its extension, %% (default %Y/%m/%d/%H%M%S.%e)",
           &has_pattern_);
    o.Flag("--dry-run", &dry_run_, "show the new names and move nothing");
    o.Inputs(&inputs_);
    o.Check([this] {
      if (to_.empty()) return std::string("--to DIR is needed");
      if (!has_by_) return std::string("--by date or --by dcf is needed");
      if (has_pattern_ && by_ != "date") return std::string("--pattern goes with --by date");
      return has_pattern_ ? CheckPattern(pattern_) : std::string();
    });
  }

  int Run(Context& context) override {
    if (!has_pattern_) pattern_ = kDefaultPattern;
    std::error_code error;
    if (by_ == "dcf" && !fs::is_directory(to_, error)) {
      return Usage(context,
                   "--to " + to_ + ": no such folder (with --by dcf, DIR is an existing DCF folder)");
    }
    const Expanded expanded = ExpandInputs(inputs_);
    for (const auto& [name, reason] : expanded.failed)
      std::fprintf(stderr, "%s: %s\n", name.c_str(), reason.c_str());
    std::vector<SourceFile> sources;
    sources.reserve(expanded.files.size());
    for (const std::string& file : expanded.files) sources.push_back(Classify(file));
    // One after the other: each item's names depend on those before it.
    const std::vector<CopyItem> items = PairFiles(sources);
    ReportWriter writer(context, items.size());
    for (const CopyItem& item : items) {
      Report out(context, item.main.path);
      One(out, item);
      writer.Write(out);
    }
    const int status = writer.Finish();
    if (context.text()) {
      char line[160];
      std::snprintf(line, sizeof line, "%s %zu file%s, skipped %zu, failed %zu\n",
                    dry_run_ ? "dry run: would move" : "moved", counts_.moved, counts_.moved == 1 ? "" : "s",
                    counts_.skipped, counts_.failed);
      WriteOut(line);
    }
    return expanded.failed.empty() ? status : kExitFailed;
  }

  void Skip(Report& out, const std::string& why) {
    out.json()["action"] = "skipped";
    out.json()["reason"] = why;
    out.Print("%s: left where it is: %s\n", out.subject().c_str(), why.c_str());
    ++counts_.skipped;
  }

  void Failed(Report& out, const std::string& why) {
    out.json()["action"] = "failed";
    out.json()["reason"] = why;
    out.Error("%s: not moved: %s", out.subject().c_str(), why.c_str());
    out.Failed();
    ++counts_.failed;
  }

  // Whether the path is free for a file of this run: nothing there and
  // not taken by an earlier item.
  bool Free(const std::string& path) const {
    std::error_code error;
    return planned_.count(path) == 0 && fs::symlink_status(path, error).type() == fs::file_type::not_found;
  }

  static bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
  }

  // The new names by the recording date: "" in *why when found.
  void NamesByDate(const CopyItem& item, std::string* image_to, std::string* sound_to, std::string* why,
                   bool* in_place) {
    DateTimeDesc date{};
    const ResultCode r = tool::GetXIFDateTimeFile(item.main.path.c_str(), &date, tool::Reading::kHeadOnly);
    if (r != XIF_OK || IsZeroDate(date)) {
      // 37: a kind of file (a TIFF without Exif data, say) whose date the
      // date reader does not read.
      *why = r == XIF_OK || r == XIF_ERR_NO_ITEM ? "it holds no recording date"
             : r == XIF_ERR_FORMAT               ? "it holds no recording date that molva date reads"
                                                 : "its recording date cannot be read: " + DescribeFailure(r);
      return;
    }
    const std::string source_name = NameOf(item.main.path);
    const std::string relative = ExpandPattern(pattern_, date, StemOf(source_name), ExtensionOf(source_name));
    const fs::path target = fs::path(to_) / relative;
    const std::string folder = target.parent_path().string();
    const std::string stem = StemOf(target.filename().string());
    const std::string extension = ExtensionOf(target.filename().string());
    const std::string sound_extension = item.has_sound ? ExtensionOf(NameOf(item.sound.path)) : "";
    // A name taken gets _1, _2 ... for the picture and its sound together.
    // Thousands of files of one second need not each test every name
    // before theirs: for each name, the suffixes below its count are known
    // to be taken (on disk or by an earlier item).
    const std::string extensions[2] = {extension, sound_extension};
    const size_t count = item.has_sound ? 2 : 1;
    auto key = [&](size_t i) { return (fs::path(folder) / stem).string() + "." + extensions[i]; };
    auto name_of = [&](size_t i, unsigned n) {
      const std::string base = n == 0 ? stem : stem + "_" + std::to_string(n);
      return (fs::path(folder) / (extensions[i].empty() ? base : base + "." + extensions[i])).string();
    };
    unsigned start = 0;
    for (size_t i = 0; i < count; ++i) start = std::max(start, taken_below_[key(i)]);
    // A file already in the folder may have its name among those.
    if (SameFile(FolderOf(item.main.path), folder)) start = 0;
    for (unsigned n = start; n < kMaxSuffix; ++n) {
      const std::string image = name_of(0, n), sound = item.has_sound ? name_of(1, n) : std::string();
      if (SameFile(item.main.path, image) && (!item.has_sound || SameFile(item.sound.path, sound))) {
        *image_to = image;
        *sound_to = sound;
        *in_place = true;
        return;
      }
      bool free = true;
      for (size_t i = 0; i < count; ++i) {
        const bool this_free = Free(i == 0 ? image : sound);
        unsigned& below = taken_below_[key(i)];
        if (!this_free && below == n) below = n + 1;
        free = free && this_free;
      }
      if (free) {
        *image_to = image;
        *sound_to = sound;
        for (size_t i = 0; i < count; ++i) {
          unsigned& below = taken_below_[key(i)];
          if (below == n) below = n + 1;
        }
        return;
      }
    }
    *why = "no free name for " + (fs::path(folder) / stem).string() + " up to _" +
           std::to_string(kMaxSuffix - 1);
  }

  // The next free DCF names in DIR; in a dry run, the names an item would
  // get after the items before it.
  void NamesByDcf(const CopyItem& item, std::string* image_to, std::string* sound_to, std::string* why) {
    if (item.main.kind == ItemKind::kCombined) {
      *why =
          "a combined file has no DCF name of its own (molva extract saves its picture and sound under DCF "
          "names)";
      return;
    }
    const DcfNaming n = NamingOf(item);
    char image[tool::kDcfNameSize] = {}, sound[tool::kDcfNameSize] = {};
    const ResultCode r =
        GetXIFFileNameEx(n.format_type, to_.c_str(), n.image_kind, n.sound_kind, image, sound);
    if (r != XIF_OK) {
      *why = "no DCF name in " + to_ + ": " + DescribeResult(r);
      return;
    }
    std::string image_name = image, sound_name = sound;
    if (dry_run_) {
      // Nothing is created, so the folder gives every item the same names.
      const bool kim = n.format_type == XIF_FORMAT_3 || n.format_type == XIF_FORMAT_4;
      unsigned& used = kim ? kim_planned_ : dcf_planned_;
      if (!Advance(&image_name, used) || !Advance(&sound_name, used)) {
        *why = "no DCF name in " + to_ + ": " + DescribeResult(XIF_ERR_NO_NUMBER);
        return;
      }
      ++used;
    }
    if (n.quicktime && image_name.size() > 4) image_name.replace(image_name.size() - 4, 4, ".MOV");
    *image_to = image_name.empty() ? "" : (fs::path(to_) / image_name).string();
    *sound_to = sound_name.empty() ? "" : (fs::path(to_) / sound_name).string();
    // A sound alone is named by its sound name.
    if (item.main.kind == ItemKind::kSound) {
      *image_to = *sound_to;
      sound_to->clear();
    }
  }

  void One(Report& out, const CopyItem& item) {
    Json& json = out.json();
    json["file"] = item.main.path;
    json["sound_file"] = item.has_sound ? Json(item.sound.path) : Json();
    json["action"] = "";
    json["to"] = Json();
    json["sound_to"] = Json();
    if (item.main.kind == ItemKind::kOther) {
      // A file that cannot be read fails; one of another kind stays.
      const ResultCode check = item.main.check;
      if (check == XIF_ERR_OPEN || check == XIF_ERR_MEMORY) return Failed(out, DescribeFailure(check));
      return Skip(out, "not a picture, sound or movie");
    }
    std::string image_to, sound_to, why;
    bool in_place = false;
    if (by_ == "date") {
      NamesByDate(item, &image_to, &sound_to, &why, &in_place);
    } else {
      NamesByDcf(item, &image_to, &sound_to, &why);
    }
    if (!why.empty()) return Skip(out, why);
    json["to"] = image_to;
    json["sound_to"] = item.has_sound ? Json(sound_to) : Json();
    if (in_place) return Skip(out, "it already has its name");
    planned_.insert(image_to);
    if (item.has_sound) planned_.insert(sound_to);
    const size_t files = item.has_sound ? 2 : 1;
    if (!dry_run_) {
      bool moved = false;
      if (item.has_sound && item.main.format_type == XIF_FORMAT_4) {
        moved = MoveRelinked(item, image_to, sound_to, &why);
      } else {
        std::vector<Move> moves = {{item.main.path, image_to}};
        if (item.has_sound) moves.push_back({item.sound.path, sound_to});
        moved = MoveFiles(moves, &why);
      }
      if (!moved) return Failed(out, why);
    }
    json["action"] = dry_run_ ? "would move" : "moved";
    counts_.moved += files;
    const char* arrow = dry_run_ ? "would go to" : "->";
    out.Print("%s %s %s\n", item.main.path.c_str(), arrow, image_to.c_str());
    if (item.has_sound) out.Print("%s %s %s\n", item.sound.path.c_str(), arrow, sound_to.c_str());
  }

  std::string to_, by_, pattern_;
  bool has_by_ = false, has_pattern_ = false, dry_run_ = false;
  Inputs inputs_;
  std::set<std::string> planned_;                // the new names of the items so far
  std::map<std::string, unsigned> taken_below_;  // folder/stem.ext -> the suffixes below it are taken
  unsigned kim_planned_ = 0, dcf_planned_ = 0;
  Counts counts_;
};

const Register<Rename> kRename{
    "rename", "move files into a folder under names by their recording date or DCF names",
    "--by date: each file goes to DIR/PATTERN, the fields of the pattern taken from\n"
    "its recording date (the date molva date shows; a file without one is left\n"
    "where it is): %Y year, %y its last two digits, %m month, %d day, %H hour, %M\n"
    "minute, %S second, %f the file's base name, %e its extension, %% a percent\n"
    "sign. The default is %Y/%m/%d/%H%M%S.%e; a pattern without %e gets the\n"
    "extension at the end. Folders are made as needed; a name that is taken gets\n"
    "_1, _2 ... before its extension.\n"
    "--by dcf: each file gets the next free DCF name of its format type in the\n"
    "existing folder DIR (KIMG0001.JPG, KSOU0001.WAV, KMOV0001.AVI; KIM00001.JPG for\n"
    "format types 3 and 4; files of other cameras by the DCF names); a combined\n"
    "file is left where it is.\n"
    "A picture takes its sound along (the WAVE file of the same base name beside\n"
    "it, or the one a format-4 picture names): both get the same base name, and a\n"
    "format-4 pair records the new names. Nothing is ever overwritten. Within one\n"
    "file system a file is renamed; to another one it is copied and the original\n"
    "removed once the copy is on disk. The last line counts the files moved and\n"
    "the items skipped and failed."};

}  // namespace
}  // namespace molva::cli
