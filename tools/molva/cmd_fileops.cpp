// cmd_fileops.cpp - the commands on whole files: "molva copy" into a DCF
// folder under new names, "molva combine" of a picture and its sound into
// one file, "molva split" of such a file, "molva extract" of a file into a
// DCF folder, and "molva create" of a format type 3 Exif file from a plain
// JPEG.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli.h"
#include "describe.h"
#include "file_items.h"
#include "library.h"
#include "molva.h"

namespace molva::cli {
namespace {

namespace fs = std::filesystem;

// A name output of the library, as text.
std::string NameText(const char* name) { return std::string(name, strnlen(name, tool::kDcfNameSize)); }

// A link is looked at itself and not followed, so one that points nowhere still counts as
// existing, and Combine and Create ask for --force. The error-code form keeps a path that cannot
// be examined from throwing.
bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// --- copy -------------------------------------------------------------------

struct Copied {
  // OK is only the starting value and says nothing until a copy has run. An empty name below means
  // that no such file was reported, and it becomes null in the JSON.
  ResultCode result = XIF_OK;
  std::string image_name, sound_name;
};

// Saves a block loaded for copying under new names (ExtractXIFFromMem).
Copied SaveBlock(ResultCode loaded, MemBlock block, uint32_t size, const std::string& to) {
  Copied c;
  // Zero-filled, because NameText reads both buffers even when the load failed and nothing was
  // saved; the names then come out empty.
  char image[tool::kDcfNameSize] = {}, sound[tool::kDcfNameSize] = {};
  // The code of a failed load is passed on as the result, so CopyOne can hand it over without
  // testing it first.
  c.result = loaded == XIF_OK ? ExtractXIFFromMem(block, size, to.c_str(), image, sound) : loaded;
  // The block belongs to this function from the call on. It is released after the save has read
  // it, and also when a failed load left one behind.
  if (block != 0) MemBlockFree(block);
  c.image_name = NameText(image);
  c.sound_name = NameText(sound);
  return c;
}

// Tells whether a picture without a sound can go through CopyXIFFileEx. A JPEG warning is
// tolerated only when OnlyDcfPathWarnings accepts its bits. A type 5 picture with such a warning
// gives true; a type 7 picture gives false even when its check is clean, and CopyOne then loads it
// into memory.
bool CopiedAlone(const SourceFile& picture) {
  const uint16_t t = picture.format_type;
  const bool path_bits_only = tool::OnlyDcfPathWarnings(picture.warnings);
  return (picture.check == XIF_OK || (picture.check == XIF_WARN_JPEG && path_bits_only)) &&
         (t == XIF_FORMAT_3 || t == XIF_FORMAT_4 || t == XIF_FORMAT_5 || t == XIF_FORMAT_256);
}

// One item into the DCF folder: the copy export where it takes the item (a
// format-4 pair, a sound, a picture of format type 3, 4, 5 or 256), else
// the file or the pair loaded padded and saved under new names.
Copied CopyOne(const CopyItem& item, const std::string& to) {
  const std::string folder = FolderOf(item.main.path);
  const std::string name = NameOf(item.main.path);
  char image[tool::kDcfNameSize] = {}, sound[tool::kDcfNameSize] = {};
  uint32_t warnings = 0;
  Copied c;
  // For a pair of format type 4 a JPEG warning is enough whatever its bits are, while CopiedAlone
  // also looks at the bits. Only the picture's check counts here, not that of the sound.
  const bool pair_of_4 = item.has_sound && item.main.format_type == XIF_FORMAT_4 &&
                         (item.main.check == XIF_OK || item.main.check == XIF_WARN_JPEG);
  // The test of has_sound keeps other pairs out of this branch: a type 5 picture with a sound goes
  // the memory way below, although the same picture alone would be copied here.
  if (item.main.kind == ItemKind::kSound || pair_of_4 ||
      (item.main.kind == ItemKind::kPicture && !item.has_sound && CopiedAlone(item.main))) {
    // A sound copied by itself sits in item.main, not in item.sound. Its name therefore goes into
    // the sound argument and the picture argument is null; for a picture without a sound it is the
    // other way round.
    const bool sound_alone = item.main.kind == ItemKind::kSound;
    const std::string sound_name = item.has_sound ? NameOf(item.sound.path) : std::string();
    c.result = CopyXIFFileEx(folder.c_str(), sound_alone ? nullptr : name.c_str(),
                             sound_alone ? name.c_str() : (item.has_sound ? sound_name.c_str() : nullptr),
                             to.c_str(), image, sound, &warnings);
    c.image_name = NameText(image);
    c.sound_name = NameText(sound);
    return c;
  }
  MemBlock block = 0;
  uint32_t size = 0;
  if (item.has_sound) {
    const std::string sound_name = NameOf(item.sound.path);
    // The pair becomes one block in memory, which SaveBlock hands to ExtractXIFFromMem; that one
    // call gives back both new names.
    const ResultCode r = CreateMemFromXIF(folder.c_str(), name.c_str(), sound_name.c_str(), &block, &size);
    return SaveBlock(r, block, size, to);
  }
  const ResultCode r = CreateMemFromXIF0(item.main.path.c_str(), &block, &size);
  return SaveBlock(r, block, size, to);
}

Json NameJson(const std::string& name) { return name.empty() ? Json() : Json(name); }

// Fills the JSON before it looks at the result, so a failed copy has the same keys as a good one,
// with null where there is no name. The text lines follow only for a copy that went well.
void ReportCopied(Report& out, const CopyItem& item, const std::string& to, const Copied& c) {
  Json& json = out.json();
  json["file"] = item.main.path;
  json["sound_file"] = NameJson(item.has_sound ? item.sound.path : std::string());
  json["result"] = ResultJson(c.result);
  json["image_name"] = NameJson(c.image_name);
  json["sound_name"] = NameJson(c.sound_name);
  if (c.result != XIF_OK) {
    out.Fail(item.main.path, c.result);
    // The same tolerance for warnings as in CopiedAlone, but without its list of format types.
    // When the file conforms, the failure has another cause and the hint at molva import would
    // mislead.
    const bool conforms = item.main.check == XIF_OK ||
                          (item.main.check == XIF_WARN_JPEG && tool::OnlyDcfPathWarnings(item.main.warnings));
    if (!conforms && item.main.kind != ItemKind::kOther) {
      out.Error(
          "%s: it does not conform to a format type of the camera line; molva import copies such files as "
          "they are",
          item.main.path.c_str());
    }
    return;
  }
  const bool sound_alone = item.main.kind == ItemKind::kSound;
  // For a lone sound the new name came back in sound_name, so image_name would show the wrong
  // thing on the first line.
  const std::string main_name = sound_alone ? c.sound_name : c.image_name;
  out.Print("%s -> %s\n", item.main.path.c_str(), (fs::path(to) / main_name).string().c_str());
  // A second line is due for a pair of files, and for a single picture file that came back with a
  // sound name, as a combined file does. The latter has no source path for its sound, so the line
  // reads like "A.JPG (its sound) -> ...". A lone sound has had its line above.
  if (item.has_sound || (!sound_alone && !c.sound_name.empty())) {
    const std::string from = item.has_sound ? item.sound.path : item.main.path + " (its sound)";
    out.Print("%s -> %s\n", from.c_str(), (fs::path(to) / c.sound_name).string().c_str());
  }
}

class Copy final : public Command {
  void Define(Options& o) override {
    o.Text("--to", "DCFDIR", &to_, "the DCF folder the copies go to");
    o.Inputs(&inputs_);
    // A --to left out and one given an empty text both leave to_ empty, so one test covers the
    // two.
    o.Check([this] { return to_.empty() ? std::string("--to DCFDIR is needed") : std::string(); });
  }

  int Run(Context& context) override {
    const Expanded expanded = ExpandInputs(inputs_);
    // Inputs that cannot be expanded are told here and do not stop the others; they count again in
    // the exit status at the end.
    for (const auto& [name, reason] : expanded.failed)
      std::fprintf(stderr, "%s: %s\n", name.c_str(), reason.c_str());
    std::vector<SourceFile> sources;
    for (const std::string& file : expanded.files) sources.push_back(Classify(file));
    // Pairs are made over the whole list, then copied one after the other
    // (each takes the next free number of the folder).
    const std::vector<CopyItem> items = PairItems(sources, true);
    // The writer is given the number of items, not of files, because a picture and its sound share
    // one report: ten files that form four pairs and two single pictures make six.
    ReportWriter writer(context, items.size());
    for (const CopyItem& item : items) {
      Report out(context, item.main.path);
      ReportCopied(out, item, to_, CopyOne(item, to_));
      writer.Write(out);
    }
    const int status = writer.Finish();
    // A failed expansion outweighs the status of the copies, so the command fails even when the
    // items it did copy went well.
    return expanded.failed.empty() ? status : kExitFailed;
  }

  std::string to_;
  Inputs inputs_;
};

const Register<Copy> kCopy{
    "copy", "copy pictures and their sounds into a DCF folder under new names",
    "Each file gets the next free name of its format type in DCFDIR (KIMG0001.JPG,\n"
    "KSOU0001.WAV, KMOV0001.AVI; KIM00001.JPG for format types 3 and 4); nothing there\n"
    "is overwritten. A picture takes its sound along: the sound its related-file\n"
    "name names (format type 4) or the WAVE file of the same base name beside it\n"
    "(7 and 8); the two get the same number, and format-4 files record each\n"
    "other's new name. A combined file becomes a picture and a sound. Copies are\n"
    "padded with 0x1A to a multiple of 1024 bytes. When the sound of a pair cannot\n"
    "be written, the picture is removed again."};

// --- combine ----------------------------------------------------------------

// The folder that holds both paths and each path from there.
void CommonFolder(const std::string& a, const std::string& b, std::string* folder, std::string* name_a,
                  std::string* name_b) {
  std::error_code error;
  // Made absolute first, so that a relative path and an absolute one can be compared part by part.
  const fs::path pa = fs::absolute(a, error);
  const fs::path pb = fs::absolute(b, error);
  const fs::path folder_a = pa.parent_path(), folder_b = pb.parent_path();
  fs::path common;
  auto ia = folder_a.begin(), ib = folder_b.begin();
  // Walks both folders in step and stops at the first difference. For /p/a/x.jpg and /p/b/y.wav
  // the parts "/" and "p" agree, so the common folder is /p and the names become a/x.jpg and
  // b/y.wav. The parts are compared as text; links are not resolved.
  for (; ia != folder_a.end() && ib != folder_b.end() && *ia == *ib; ++ia, ++ib) common /= *ia;
  *folder = common.string();
  *name_a = pa.lexically_relative(common).string();
  *name_b = pb.lexically_relative(common).string();
}

// Writes the block to a new file (or over an existing one with force).
ResultCode WriteCombined(MemBlock block, uint32_t size, const std::string& out, bool force) {
  return tool::WriteFileFromBlock(block, size, out, force);
}

// Calls Failed itself, because Combine and Create put XIF_ERR_CREATE into the JSON and return
// without going through Fail.
void SayExists(Report& out, const std::string& path) {
  out.Error("%s: it exists: give --force to replace it", path.c_str());
  out.Failed();
}

class Combine final : public Command {
  void Define(Options& o) override {
    o.Flag("--force", &force_, "replace OUT when it exists (without it an existing OUT is kept)");
    o.Argument("IMAGE", &image_, "the picture");
    o.Argument("SOUND", &sound_, "its sound");
    o.Argument("OUT", &out_, "the combined file to write");
  }

  int Run(Context& context) override {
    return RunOne(context, out_, [&](Report& out) {
      Json& json = out.json();
      json["image"] = image_;
      json["sound"] = sound_;
      json["file"] = out_;
      // Tested before the picture and the sound are loaded, so a refusal costs no reading; the
      // JSON still gets its result and size.
      if (!force_ && Exists(out_)) {
        json["result"] = ResultJson(XIF_ERR_CREATE);
        json["size"] = 0;
        SayExists(out, out_);
        return;
      }
      std::string folder, image, sound;
      // CreateMemFromXIF takes one folder and two names under it, while IMAGE and SOUND may lie in
      // different folders.
      CommonFolder(image_, sound_, &folder, &image, &sound);
      MemBlock block = 0;
      uint32_t size = 0;
      ResultCode result = CreateMemFromXIF(folder.c_str(), image.c_str(), sound.c_str(), &block, &size);
      // When the joining fails the write is skipped, and the code of the joining is the one
      // reported.
      if (result == XIF_OK) result = WriteCombined(block, size, out_, force_);
      if (block != 0) MemBlockFree(block);
      json["result"] = ResultJson(result);
      // A failed write leaves size set by the joining, so the JSON gives 0 instead of the length
      // of a file that was not completed.
      json["size"] = result == XIF_OK ? size : 0;
      out.Fail(result);
      if (result == XIF_OK) {
        out.Print("%s: %s and %s combined, %u bytes\n", out_.c_str(), image_.c_str(), sound_.c_str(), size);
      }
    });
  }

  bool force_ = false;
  std::string image_, sound_, out_;
};

const Register<Combine> kCombine{
    "combine", "join a picture and its sound into one combined file",
    "OUT holds a 1024-byte header, the picture and the sound, each padded with 0x1A\n"
    "to a multiple of 1024 bytes. Both must be files of the camera line: a picture of\n"
    "format type 4, 5, 7, 8 or 256 and a WAVE sound that fits it (a format-4 picture\n"
    "takes a format-4 sound; format 5 no PCM sound). Format-4 files lose their\n"
    "related-file name, which a combined file does not need."};

// --- split ------------------------------------------------------------------

class Split final : public Command {
  void Define(Options& o) override {
    o.Text("--to", "DIR", &to_, "the folder the parts go to");
    o.Inputs(&inputs_);
    o.Check([this] { return to_.empty() ? std::string("--to DIR is needed") : std::string(); });
  }

  int Run(Context& context) override {
    return RunEach(context, inputs_, [&](Report& out) {
      const std::string& file = out.subject();
      FileBlock loaded(file);
      // One result runs through the loading, the splitting and the writing: the first failure
      // skips the steps behind it, but the JSON below is filled in either case.
      ResultCode result = loaded.result();
      tool::Block image, sound;
      uint32_t image_size = 0, sound_size = 0;
      if (result == XIF_OK) {
        result = ExtractKxWMemFromMem(loaded.block(), loaded.size(), image.Receive(), &image_size,
                                      sound.Receive(), &sound_size);
      }
      std::string image_path, sound_path;
      if (result == XIF_OK) {
        // The parts keep the file's base name: a picture (.JPG or .TIF by
        // its first bytes) and a sound (.WAV).
        bool jpeg = false;
        jpeg = tool::ContainerOf(image.get(), image_size) == tool::Container::kJpeg;
        // Only the last extension is dropped: with --to out, pics/a.b.JPG gives out/a.b.JPG and
        // out/a.b.WAV when its picture is a JPEG. The input's folder is dropped too, so two inputs
        // of the same base name ask for the same part names.
        const std::string stem = fs::path(file).stem().string();
        image_path = (fs::path(to_) / (stem + (jpeg ? ".JPG" : ".TIF"))).string();
        sound_path = (fs::path(to_) / (stem + ".WAV")).string();
        std::vector<tool::NewFile> parts = {{image.get(), image_size, image_path},
                                            {sound.get(), sound_size, sound_path}};
        // The sound has to stay last in the list, since this drops the last entry when the block
        // gave no sound. Without it a sound file with nothing to put in it would be asked for.
        if (!sound) parts.pop_back();
        // Both parts go into one call, as the message below says that nothing was written when
        // either cannot be created; two separate calls could leave a picture without its sound.
        result = tool::WriteNewFiles(parts);
      }
      Json& json = out.json();
      json["file"] = file;
      json["result"] = ResultJson(result);
      // The path may be set although the write failed, so the result decides whether it is shown.
      json["image"] = NameJson(result == XIF_OK ? image_path : std::string());
      json["sound"] = NameJson(result == XIF_OK && sound ? sound_path : std::string());
      out.Fail(result);
      // The code does not say which of the two files stood in the way, so both paths are named.
      if (result == XIF_ERR_CREATE) {
        out.Error("%s: %s or %s exists or cannot be created; nothing was written", file.c_str(),
                  image_path.c_str(), sound_path.c_str());
      }
      if (result != XIF_OK) return;
      out.Print("%s -> %s (%u bytes)\n", file.c_str(), image_path.c_str(), image_size);
      if (sound) out.Print("%s -> %s (%u bytes)\n", file.c_str(), sound_path.c_str(), sound_size);
    });
  }

  std::string to_;
  Inputs inputs_;
};

const Register<Split> kSplit{
    "split", "split a combined file into its picture and its sound",
    "The parts are written into DIR under the file's base name, .JPG or .TIF and\n"
    "WAV, byte for byte as the combined file holds them (padding included); format-4\n"
    "parts have their related-file name cleared. Existing files are not overwritten:\n"
    "then nothing is written. A file that is no combined file gives 80."};

// --- extract ----------------------------------------------------------------

class Extract final : public Command {
  void Define(Options& o) override {
    o.Text("--to", "DCFDIR", &to_, "the DCF folder the files go to");
    o.Inputs(&inputs_);
    o.Check([this] { return to_.empty() ? std::string("--to DCFDIR is needed") : std::string(); });
  }

  int Run(Context& context) override {
    // One after the other: each takes the next free number of the folder.
    return RunEach(
        context, inputs_,
        [&](Report& out) {
          const std::string& file = out.subject();
          // Each input stands alone here: unlike Copy, this command does not look for a sound file
          // beside the picture.
          FileBlock loaded(file);
          Copied c;
          char image[tool::kDcfNameSize] = {}, sound[tool::kDcfNameSize] = {};
          c.result = loaded.result();
          if (c.result == XIF_OK)
            c.result = ExtractXIFFromMem(loaded.block(), loaded.size(), to_.c_str(), image, sound);
          c.image_name = NameText(image);
          c.sound_name = NameText(sound);
          Json& json = out.json();
          json["file"] = file;
          json["result"] = ResultJson(c.result);
          json["image_name"] = NameJson(c.image_name);
          json["sound_name"] = NameJson(c.sound_name);
          out.Fail(c.result);
          if (c.result != XIF_OK) return;
          for (const std::string& name : {c.image_name, c.sound_name}) {
            // A file that yields only a picture or only a sound leaves the other name empty, and
            // that name gets no line.
            if (!name.empty()) out.Print("%s -> %s\n", file.c_str(), (fs::path(to_) / name).string().c_str());
          }
        },
        Threads::kOne);
  }

  std::string to_;
  Inputs inputs_;
};

const Register<Extract> kExtract{
    "extract", "save files into a DCF folder under the next free names",
    "Each file is saved under the next free name of its format type (format 256 as\n"
    "7); a combined file becomes a picture and a sound with the same number, which\n"
    "for format type 4 record each other's name. The file must conform to its\n"
    "format type (a warning gives 37). Nothing in DCFDIR is overwritten."};

// --- create -----------------------------------------------------------------

// Why a JPEG is not one that can be made a format-3 file.
void SayWhyNotPlain(Report& out, const std::string& file) {
  uint16_t warnings = 0;
  // The file is checked again only to choose the words, after the creation has failed with
  // XIF_ERR_FORMAT. A check result outside the cases below adds nothing, as Fail has already
  // reported the code.
  const ResultCode check = CheckXIFFile(file.c_str(), &warnings);
  if (check == XIF_OK || check == XIF_WARN_JPEG) {
    out.Error("%s: it already holds Exif data", file.c_str());
  } else if (check == XIF_ERR_NO_EXIF && warnings != 0) {
    out.Error("%s: it is not a JPEG as the earliest cameras wrote it:", file.c_str());
    for (const WarningBit& bit : WarningBitsOf(warnings)) out.Error("  %s", bit.meaning);
  } else if (check == XIF_ERR_NO_EXIF) {
    // Reached when the check set no warning bits to list, so the limits on segments are spelled
    // out instead.
    out.Error(
        "%s: it holds segments that a format type 3 file cannot: it may have one DQT and one DHT segment and "
        "no APP0, other APPn or comment segments",
        file.c_str());
  }
}

class Create final : public Command {
  void Define(Options& o) override {
    o.Text("--template", "FILE", &template_file_, "take the tags from FILE, a format type 3 Exif JPEG",
           &has_template_);
    o.Flag("--force", &force_, "replace DST when it exists");
    o.Argument("SRC", &source_, "a plain JPEG as the earliest cameras wrote it");
    o.OptionalArgument("DST", &target_, "the file to write (without it SRC itself is replaced)",
                       &has_target_);
    // The flag tells an option left out, which is fine, from one given an empty name, which would
    // otherwise go to FileBlock as a path.
    o.Check([this] {
      return has_template_ && template_file_.empty() ? std::string("--template takes a file") : std::string();
    });
  }

  int Run(Context& context) override {
    // From here on target_ can be shown in both cases. Whether SRC itself is replaced must still
    // be asked of has_target_, since the two names are then equal.
    if (!has_target_) target_ = source_;
    return RunOne(context, source_, [&](Report& out) {
      Json& json = out.json();
      json["file"] = source_;
      json["target"] = target_;
      // Without DST the target is SRC, which normally exists, so the test would refuse an in-place
      // run that lacks --force.
      if (has_target_ && !force_ && Exists(target_)) {
        json["result"] = ResultJson(XIF_ERR_CREATE);
        SayExists(out, target_);
        return;
      }
      ResultCode result = XIF_OK;
      // Declared outside the template's block, because the creation needs it after the loaded
      // template has gone out of scope. Without --template nothing is put into it.
      tool::Block snapshot;
      if (has_template_) {
        FileBlock loaded(template_file_);
        result = loaded.result();
        if (result == XIF_OK) result = tool::SnapshotOfJpeg(loaded.block(), loaded.size(), &snapshot);
        if (result != XIF_OK) {
          json["result"] = ResultJson(result);
          // Names the template, because the report as a whole is about SRC and the fault lies in
          // the other file.
          out.Fail(template_file_, result);
          return;
        }
      }
      // A null target stands for replacing SRC in place, so target_ is not passed then, although
      // it holds the name of SRC.
      result = CreateXIFFromJPGFile(source_.c_str(), has_target_ ? target_.c_str() : nullptr, snapshot.get());
      json["result"] = ResultJson(result);
      out.Fail(result);
      // Comes after Fail, so that the explanation follows the code it explains.
      if (result == XIF_ERR_FORMAT) SayWhyNotPlain(out, source_);
      if (result != XIF_OK) return;
      out.Print("%s: written as a format type 3 Exif file%s%s\n", source_.c_str(),
                has_target_ ? " to " : " in place", has_target_ ? target_.c_str() : "");
    });
  }

  std::string template_file_, source_, target_;
  bool has_template_ = false, force_ = false, has_target_ = false;
};

const Register<Create> kCreate{
    "create", "make a plain JPEG an Exif file of format type 3",
    "SRC must be a JPEG without Exif data as the earliest cameras wrote it: 640 x 480,\n"
    "standard Huffman tables, 4:2:2 sampling, one DQT and one DHT segment and no\n"
    "other segments (no JFIF APP0). It gets an Exif APP1 with the format-3 tag set\n"
    "(Make KESTO, Model MOLVAW32, the maker-note codes of format type 3) and its\n"
    "segments in the standard order; the picture itself is not re-encoded. Without\n"
    "DST the file itself is replaced."};

}  // namespace
}  // namespace molva::cli
