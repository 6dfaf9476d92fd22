// cmd_import.cpp - "molva import": every picture, sound and movie of a card
// (or of any folder tree) copied into the next free DCF folder under a DCF
// root, under new DCF names, pairs kept, nothing overwritten, and nothing
// copied twice: a file whose content is already under the root is left out.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "cli.h"
#include "file_items.h"
#include "library.h"
#include "molva.h"

namespace molva::cli {
namespace {

namespace fs = std::filesystem;

// What a file's content is judged by: its bytes with the related-file name
// cleared where the file records one (an import writes the new partner's
// name there, of the same length), without the 0x1A padding at its end;
// and the size of the file so cleared, which is the size of its copy.
struct Content {
  uint64_t size = 0;
  std::vector<uint8_t> bytes;
};
Content ContentOf(MemBlock block, uint32_t size) {
  tool::Block copy;
  uint32_t copy_size = size;
  Content c;
  if (tool::CopyOfBlock(block, size, &copy) != XIF_OK || tool::ClearRelatedName(copy, &copy_size) != XIF_OK)
    return c;
  c.size = copy_size;
  c.bytes = tool::BytesOf(copy.get(), copy_size);
  while (!c.bytes.empty() && c.bytes.back() == 0x1A) c.bytes.pop_back();
  return c;
}

uint64_t Hash(const std::vector<uint8_t>& bytes) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// The files already under the DCF root, found by their content. Files are
// read only when one of the same size is to be judged.
class ExistingFiles {
 public:
  explicit ExistingFiles(const fs::path& root) {
    std::error_code error;
    if (!fs::is_directory(root, error)) return;
    for (auto it =
             fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (!it->is_regular_file(error)) continue;
      const uintmax_t size = it->file_size(error);
      if (!error) by_size_[size].push_back(Entry{it->path().string(), false, 0, {}});
    }
  }

  // The path of a file with this content, or "".
  std::string Find(const Content& content) {
    auto it = by_size_.find(content.size);
    if (it == by_size_.end()) return "";
    const uint64_t hash = Hash(content.bytes);
    for (Entry& e : it->second) {
      if (!e.read) {
        e.read = true;
        tool::Loaded file;
        if (tool::LoadFile(e.path, tool::Load::kWhole, &file) == XIF_OK) {
          e.content = ContentOf(file.block.get(), file.size).bytes;
          e.hash = Hash(e.content);
        }
      }
      if (e.hash == hash && e.content == content.bytes) return e.path;
    }
    return "";
  }

  void Add(const std::string& path, Content content) {
    const uint64_t hash = Hash(content.bytes);
    by_size_[content.size].push_back(Entry{path, true, hash, std::move(content.bytes)});
  }

 private:
  struct Entry {
    std::string path;
    bool read;
    uint64_t hash;
    std::vector<uint8_t> content;
  };
  std::map<uintmax_t, std::vector<Entry>> by_size_;
};

// One file to write: its bytes, what it is, and its content.
struct Prepared {
  tool::Block block;
  uint32_t size = 0;
  bool sound = false;
  bool jpeg = false;       // a picture: JPEG, else TIFF
  bool movie = false;      // an AVI or QuickTime movie
  bool quicktime = false;  // named .MOV
  Content content;
  std::string existing;  // the file under the root that holds this content
};

// The files of an item as the import writes them: each file as it is, a
// combined file as its picture and its sound.
ResultCode Prepare(const CopyItem& item, std::vector<Prepared>* files) {
  auto load = [&](const SourceFile& source) -> ResultCode {
    tool::Loaded loaded;
    const ResultCode r = tool::LoadFile(source.path, tool::Load::kWhole, &loaded);
    if (r != XIF_OK) return r;
    if (source.kind == ItemKind::kCombined) {
      Prepared image, sound;
      const ResultCode split = ExtractKxWMemFromMem(loaded.block.get(), loaded.size, image.block.Receive(),
                                                    &image.size, sound.block.Receive(), &sound.size);
      if (split != XIF_OK) return split;
      image.jpeg = tool::ContainerOf(image.block.get(), image.size) == tool::Container::kJpeg;
      files->push_back(std::move(image));
      if (sound.block) {
        sound.sound = true;
        files->push_back(std::move(sound));
      }
      return XIF_OK;
    }
    Prepared p;
    p.size = loaded.size;
    p.block = std::move(loaded.block);
    p.sound = source.kind == ItemKind::kSound;
    p.movie = source.kind == ItemKind::kMovie;
    p.quicktime = source.file_kind == XIF_KIND_QUICKTIME;
    p.jpeg = source.file_kind == XIF_KIND_JPEG;
    files->push_back(std::move(p));
    return XIF_OK;
  };
  ResultCode r = load(item.main);
  if (r == XIF_OK && item.has_sound) r = load(item.sound);
  return r;
}

// The names of the files in the folder: the next DCF number for all of
// them (format type 7 names: KIMG, KSOU, KMOV; a QuickTime movie .MOV).
ResultCode NameFiles(const std::string& folder, std::vector<Prepared>& files,
                     std::vector<std::string>* names) {
  const Prepared& first = files.front();
  const bool has_sound = files.back().sound;
  const uint16_t image_kind = first.sound   ? tool::kImageKindNone
                              : first.movie ? tool::kImageKindMovie
                              : first.jpeg  ? tool::kImageKindJpeg
                                            : tool::kImageKindTiff;
  char image[tool::kDcfNameSize] = {}, sound[tool::kDcfNameSize] = {};
  const ResultCode r =
      GetXIFFileNameEx(XIF_FORMAT_7, folder.c_str(), image_kind,
                       has_sound ? tool::kSoundKindWave : tool::kSoundKindNone, image, sound);
  if (r != XIF_OK) return r;
  names->clear();
  if (!first.sound) {
    std::string name(image);
    if (first.quicktime) name.replace(name.size() - 4, 4, ".MOV");
    names->push_back(name);
  }
  if (has_sound) names->push_back(sound);
  return XIF_OK;
}

struct Counts {
  int pictures = 0, sounds = 0, movies = 0;
  int already = 0, failed = 0, left_out = 0;
};

class Importer {
 public:
  Importer(Context& context, const fs::path& root, bool dry_run)
      : context_(context), root_(root), dry_run_(dry_run), existing_(root) {}

  int Run(const std::vector<SourceFile>& sources) {
    const std::vector<CopyItem> items = PairItems(sources, false);
    ReportWriter writer(context_, sources.size());
    writer_ = &writer;
    for (const CopyItem& item : items) {
      if (item.main.kind == ItemKind::kOther) {
        ++counts_.left_out;
        Tell(item.main.path, "left out", "", "", XIF_OK);
        continue;
      }
      ImportItem(item);
    }
    const int status = writer.Finish();
    writer_ = nullptr;
    if (context_.text()) Summary();
    return counts_.failed == 0 ? status : kExitFailed;
  }

 private:
  void ImportItem(const CopyItem& item) {
    std::vector<Prepared> files;
    ResultCode r = Prepare(item, &files);
    if (r != XIF_OK) {
      Failed(item, r);
      return;
    }
    bool all_there = true;
    for (Prepared& f : files) {
      f.content = ContentOf(f.block.get(), f.size);
      f.existing = existing_.Find(f.content);
      if (f.existing.empty()) all_there = false;
    }
    const std::vector<std::string> sources = SourcesOf(item, files);
    if (all_there) {
      counts_.already += static_cast<int>(files.size());
      for (size_t i = 0; i < files.size(); ++i)
        Tell(sources[i], "already there", "", files[i].existing, XIF_OK);
      return;
    }
    if (dry_run_) {
      Count(files);
      for (const std::string& s : sources) Tell(s, "would copy", "", "", XIF_OK);
      return;
    }
    std::vector<std::string> names;
    r = OpenFolder();
    if (r == XIF_OK) r = NameFiles(folder_, files, &names);
    if (r == XIF_ERR_NO_NUMBER) {  // the folder is full: the next one
      folder_.clear();
      r = OpenFolder();
      if (r == XIF_OK) r = NameFiles(folder_, files, &names);
    }
    // A pair records each other's name where its format does (type 4).
    if (r == XIF_OK && files.size() == 2) {
      r = tool::SetRelatedName(files[0].block, &files[0].size, names[1]);
      if (r == XIF_OK) r = tool::SetRelatedName(files[1].block, &files[1].size, names[0]);
    }
    std::vector<tool::NewFile> writes;
    for (size_t i = 0; r == XIF_OK && i < files.size(); ++i) {
      writes.push_back(
          tool::NewFile{files[i].block.get(), files[i].size, (fs::path(folder_) / names[i]).string()});
    }
    if (r == XIF_OK) r = tool::WriteNewFiles(writes);
    if (r != XIF_OK) {
      Failed(item, r);
      return;
    }
    Count(files);
    for (size_t i = 0; i < files.size(); ++i) {
      existing_.Add(writes[i].path, std::move(files[i].content));
      Tell(sources[i], "copied", writes[i].path, "", XIF_OK);
    }
  }

  // The source each prepared file comes from.
  static std::vector<std::string> SourcesOf(const CopyItem& item, const std::vector<Prepared>& files) {
    std::vector<std::string> sources(files.size(), item.main.path);
    if (item.has_sound) sources.back() = item.sound.path;
    if (item.main.kind == ItemKind::kCombined && files.size() == 2) sources.back() += " (its sound)";
    return sources;
  }

  // The next free DCF folder under the root, made at the first copy.
  ResultCode OpenFolder() {
    if (!folder_.empty()) return XIF_OK;
    std::error_code error;
    if (!fs::exists(root_, error) && !fs::create_directory(root_, error)) return XIF_ERR_CREATE;
    char name[tool::kDcfNameSize] = {};
    const ResultCode r = GetXIFDirNameEx(root_.string().c_str(), XIF_FORMAT_7, tool::kFolderKindDcf, name);
    if (r != XIF_OK) return r;
    const fs::path folder = root_ / name;
    if (!fs::create_directory(folder, error)) return XIF_ERR_CREATE;
    folder_ = folder.string();
    return XIF_OK;
  }

  void Count(const std::vector<Prepared>& files) {
    for (const Prepared& f : files) {
      if (f.sound) {
        ++counts_.sounds;
      } else if (f.movie) {
        ++counts_.movies;
      } else {
        ++counts_.pictures;
      }
    }
  }

  void Failed(const CopyItem& item, ResultCode r) {
    counts_.failed += item.has_sound ? 2 : 1;
    Tell(item.main.path, "failed", "", "", r);
    if (item.has_sound) Tell(item.sound.path, "failed", "", "", r);
  }

  // The report of one file.
  void Tell(const std::string& source, const char* action, const std::string& to, const std::string& existing,
            ResultCode r) {
    Report out(context_, source);
    Json& json = out.json();
    json["file"] = source;
    json["action"] = action;
    if (!to.empty()) json["to"] = to;
    if (!existing.empty()) json["existing"] = existing;
    json["result"] = ResultJson(r);
    if (std::strcmp(action, "copied") == 0) {
      out.Print("%s -> %s\n", source.c_str(), to.c_str());
    } else if (std::strcmp(action, "already there") == 0) {
      out.Print("%s: already there as %s\n", source.c_str(), existing.c_str());
    } else if (std::strcmp(action, "failed") == 0) {
      out.Fail(r);
    } else if (std::strcmp(action, "would copy") == 0) {
      out.Print("%s: would be copied\n", source.c_str());
    }
    writer_->Write(out);
  }

  void Summary() {
    const int copied = counts_.pictures + counts_.sounds + counts_.movies;
    std::string text = "import: " + std::to_string(copied) + (copied == 1 ? " file " : " files ") +
                       (dry_run_ ? "would be copied" : "copied");
    if (!folder_.empty()) text += " into " + folder_;
    auto plural = [](int n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); };
    text += " (" + plural(counts_.pictures, "picture") + ", " + plural(counts_.sounds, "sound") + ", " +
            plural(counts_.movies, "movie") + "); " + std::to_string(counts_.already) + " already there; " +
            std::to_string(counts_.left_out) + " left out (not pictures, sounds or movies); " +
            std::to_string(counts_.failed) + " failed" + (dry_run_ ? "; nothing written" : "") + "\n";
    WriteOut(text);
  }

  Context& context_;
  fs::path root_;
  bool dry_run_;
  ExistingFiles existing_;
  ReportWriter* writer_ = nullptr;
  std::string folder_;
  Counts counts_;
};

// Every regular file under the folder (not below the DCF root), sorted.
std::vector<std::string> FilesUnder(const fs::path& card, const fs::path& root) {
  std::vector<std::string> files;
  std::error_code error;
  const fs::path skip = fs::weakly_canonical(root, error);
  for (auto it = fs::recursive_directory_iterator(card, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code e;
    if (it->is_directory(e) && fs::weakly_canonical(it->path(), e) == skip) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(e)) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class Import final : public Command {
  void Define(Options& o) override {
    o.Text("--to", "DCFROOT", &to_, "the DCF root the new folder goes under (made when it does not exist)");
    o.Flag("--dry-run", &dry_run_, "show what would be copied, and write nothing");
    o.Argument("CARD_OR_DIR", &card_, "the folder tree to import from");
    o.Check([this] { return to_.empty() ? std::string("--to DCFROOT is needed") : std::string(); });
  }

  int Run(Context& context) override {
    std::error_code error;
    if (!fs::is_directory(card_, error)) {
      std::fprintf(stderr, "%s: not a folder\n", card_.c_str());
      return kExitFailed;
    }
    if (fs::exists(to_, error) && !fs::is_directory(to_, error)) {
      std::fprintf(stderr, "%s: not a folder\n", to_.c_str());
      return kExitFailed;
    }
    std::vector<SourceFile> sources;
    for (const std::string& file : FilesUnder(card_, to_)) sources.push_back(Classify(file));
    Importer importer(context, to_, dry_run_);
    return importer.Run(sources);
  }

  std::string to_, card_;
  bool dry_run_ = false;
};

const Register<Import> kImport{
    "import", "copy every picture, sound and movie of a card into the next free DCF folder",
    "All files under CARD_OR_DIR (a memory card's DCIM folder, or any folder tree)\n"
    "are looked at. Pictures (JPEG, TIFF), sounds (WAVE) and movies (AVI, QuickTime)\n"
    "are copied into a new DCF folder under DCFROOT (100KESTO, then 101KESTO ...;\n"
    "DCFROOT is made when it does not exist) under new names: KIMG0001.JPG,\n"
    "KSOU0002.WAV, KMOV0003.AVI. A picture and its sound keep one number, and\n"
    "format-4 files record each other's new name; a combined file becomes such a\n"
    "pair. The copies hold the files' bytes as they are. Nothing is overwritten.\n"
    "A file whose content is already under DCFROOT (from an earlier import, under\n"
    "any name) is not copied again, so the command is safe to run twice. Other\n"
    "files are left out. A summary ends the text output; in JSON each file's\n"
    "\"action\" says what became of it."};

}  // namespace
}  // namespace molva::cli
