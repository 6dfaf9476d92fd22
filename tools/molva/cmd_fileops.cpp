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
#include "core/blocks.h"
#include "core/loader.h"
#include "describe.h"
#include "file_items.h"
#include "files/dcf_names.h"
#include "files/file_blocks.h"
#include "files/file_ops.h"
#include "molva.h"

namespace molva::cli {
namespace {

namespace fs = std::filesystem;

// A name output of the library, as text.
std::string NameText(const char* name) { return std::string(name, strnlen(name, kDcfNameSize)); }

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// --- copy -------------------------------------------------------------------

struct Copied {
  ResultCode result = XIF_OK;
  std::string image_name, sound_name;
};

// Saves a block loaded for copying under new names (ExtractXIFFromMem).
Copied SaveBlock(ResultCode loaded, MemBlock block, uint32_t size, const std::string& to) {
  Copied c;
  char image[kDcfNameSize] = {}, sound[kDcfNameSize] = {};
  c.result = loaded == XIF_OK ? ExtractXIFFromMem(block, size, to.c_str(), image, sound) : loaded;
  if (block != 0) MemBlockFree(block);
  c.image_name = NameText(image);
  c.sound_name = NameText(sound);
  return c;
}

bool CopiedAlone(const SourceFile& picture) {
  const uint16_t t = picture.format_type;
  const bool path_bits_only = OnlyDcfPathWarnings(picture.warnings);
  return (picture.check == XIF_OK || (picture.check == XIF_WARN_JPEG && path_bits_only)) &&
         (t == XIF_FORMAT_3 || t == XIF_FORMAT_4 || t == XIF_FORMAT_5 || t == XIF_FORMAT_256);
}

// One item into the DCF folder: the copy export where it takes the item (a
// format-4 pair, a sound, a picture of format type 3, 4, 5 or 256), else
// the file or the pair loaded padded and saved under new names.
Copied CopyOne(const CopyItem& item, const std::string& to) {
  const std::string folder = FolderOf(item.main.path);
  const std::string name = NameOf(item.main.path);
  char image[kDcfNameSize] = {}, sound[kDcfNameSize] = {};
  uint32_t warnings = 0;
  Copied c;
  const bool pair_of_4 = item.has_sound && item.main.format_type == XIF_FORMAT_4 &&
                         (item.main.check == XIF_OK || item.main.check == XIF_WARN_JPEG);
  if (item.main.kind == ItemKind::kSound || pair_of_4 ||
      (item.main.kind == ItemKind::kPicture && !item.has_sound && CopiedAlone(item.main))) {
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
    const ResultCode r = CreateMemFromXIF(folder.c_str(), name.c_str(), sound_name.c_str(), &block, &size);
    return SaveBlock(r, block, size, to);
  }
  const ResultCode r = CreateMemFromXIF0(item.main.path.c_str(), &block, &size);
  return SaveBlock(r, block, size, to);
}

void PrintCopied(Context& context, const CopyItem& item, const std::string& to, const Copied& c) {
  if (c.result != XIF_OK) {
    PrintResult(context, item.main.path, c.result);
    const bool conforms = item.main.check == XIF_OK ||
                          (item.main.check == XIF_WARN_JPEG && OnlyDcfPathWarnings(item.main.warnings));
    if (!conforms && item.main.kind != ItemKind::kOther) {
      std::fprintf(context.err,
                   "molva: %s does not conform to a format type of the camera line; molva import copies such "
                   "files as they are\n",
                   item.main.path.c_str());
    }
    return;
  }
  const bool sound_alone = item.main.kind == ItemKind::kSound;
  const std::string main_name = sound_alone ? c.sound_name : c.image_name;
  std::fprintf(context.out, "%s -> %s\n", item.main.path.c_str(),
               (fs::path(to) / main_name).string().c_str());
  if (item.has_sound || (!sound_alone && !c.sound_name.empty())) {
    const std::string from = item.has_sound ? item.sound.path : item.main.path + " (its sound)";
    std::fprintf(context.out, "%s -> %s\n", from.c_str(), (fs::path(to) / c.sound_name).string().c_str());
  }
}

void JsonName(Json& json, const char* key, const std::string& name) {
  json.Key(key);
  if (name.empty()) {
    json.Null();
  } else {
    json.String(name);
  }
}

int RunCopy(Context& context, Args& args) {
  bool has_to = false;
  const std::string to = args.Value("to", &has_to);
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  if (files.empty() || !has_to || to.empty()) {
    std::fprintf(context.err, "usage: molva copy SRC... --to DCFDIR [--json]\n");
    return kExitUsage;
  }
  std::vector<SourceFile> sources;
  for (const std::string& file : files) sources.push_back(Classify(file));
  const std::vector<CopyItem> items = PairItems(sources, true);
  bool all_ok = true;
  Json json(context.out);
  if (context.json) json.BeginArray();
  for (const CopyItem& item : items) {
    const Copied c = CopyOne(item, to);
    if (c.result != XIF_OK) all_ok = false;
    if (!context.json) {
      PrintCopied(context, item, to, c);
      continue;
    }
    json.BeginObject();
    json.Key("file").String(item.main.path);
    JsonName(json, "sound_file", item.has_sound ? item.sound.path : std::string());
    json.Key("result").Result(c.result);
    JsonName(json, "image_name", c.image_name);
    JsonName(json, "sound_name", c.sound_name);
    json.EndObject();
  }
  if (context.json) {
    json.EndArray();
    json.Finish();
  }
  return all_ok ? kExitOk : kExitFailed;
}

const Register kCopy{{"copy", "SRC... --to DCFDIR [--json]",
                      "copy pictures and their sounds into a DCF folder under new names",
                      "Each file gets the next free name of its format type in DCFDIR (KIMG0001.JPG,\n"
                      "KSOU0001.WAV, KMOV0001.AVI; KIM00001.JPG for format types 3 and 4); nothing there\n"
                      "is overwritten. A picture takes its sound along: the sound its related-file\n"
                      "name names (format type 4) or the WAVE file of the same base name beside it\n"
                      "(7 and 8); the two get the same number, and format-4 files record each\n"
                      "other's new name. A combined file becomes a picture and a sound. Copies are\n"
                      "padded with 0x1A to a multiple of 1024 bytes. When the sound of a pair cannot\n"
                      "be written, the picture is removed again.",
                      &RunCopy}};

// --- combine ----------------------------------------------------------------

// The folder that holds both paths and each path from there.
void CommonFolder(const std::string& a, const std::string& b, std::string* folder, std::string* name_a,
                  std::string* name_b) {
  std::error_code error;
  const fs::path pa = fs::absolute(a, error);
  const fs::path pb = fs::absolute(b, error);
  const fs::path folder_a = pa.parent_path(), folder_b = pb.parent_path();
  fs::path common;
  auto ia = folder_a.begin(), ib = folder_b.begin();
  for (; ia != folder_a.end() && ib != folder_b.end() && *ia == *ib; ++ia, ++ib) common /= *ia;
  *folder = common.string();
  *name_a = pa.lexically_relative(common).string();
  *name_b = pb.lexically_relative(common).string();
}

// Writes the block to a new file (or over an existing one with force).
ResultCode WriteOut(MemBlock block, uint32_t size, const std::string& out, bool force) {
  return WriteFileFromBlock(block, size, out.c_str(), force ? ExistingFile::kReplace : ExistingFile::kKeep);
}

void SayExists(Context& context, const std::string& path) {
  std::fprintf(context.err, "molva: %s exists: give --force to replace it\n", path.c_str());
}

int RunCombine(Context& context, Args& args) {
  const bool force = args.Flag("force");
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  if (files.size() != 3) {
    std::fprintf(context.err, "usage: molva combine IMAGE SOUND OUT [--force] [--json]\n");
    return kExitUsage;
  }
  const std::string& out = files[2];
  if (!force && Exists(out)) {
    SayExists(context, out);
    return kExitFailed;
  }
  std::string folder, image, sound;
  CommonFolder(files[0], files[1], &folder, &image, &sound);
  MemBlock block = 0;
  uint32_t size = 0;
  ResultCode result = CreateMemFromXIF(folder.c_str(), image.c_str(), sound.c_str(), &block, &size);
  if (result == XIF_OK) result = WriteOut(block, size, out, force);
  if (block != 0) MemBlockFree(block);
  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("image").String(files[0]);
    json.Key("sound").String(files[1]);
    json.Key("file").String(out);
    json.Key("result").Result(result);
    json.Key("size").Unsigned(result == XIF_OK ? size : 0);
    json.EndObject();
    json.Finish();
  } else if (result != XIF_OK) {
    PrintResult(context, out, result);
  } else {
    std::fprintf(context.out, "%s: %s and %s combined, %u bytes\n", out.c_str(), files[0].c_str(),
                 files[1].c_str(), size);
  }
  return result == XIF_OK ? kExitOk : kExitFailed;
}

const Register kCombine{{"combine", "IMAGE SOUND OUT [--force] [--json]",
                         "join a picture and its sound into one combined file",
                         "OUT holds a 1024-byte header, the picture and the sound, each padded with 0x1A\n"
                         "to a multiple of 1024 bytes. Both must be files of the camera line: a picture of\n"
                         "format type 4, 5, 7, 8 or 256 and a WAVE sound that fits it (a format-4 picture\n"
                         "takes a format-4 sound; format 5 no PCM sound). Format-4 files lose their\n"
                         "related-file name, which a combined file does not need.\n"
                         "  --force   replace OUT when it exists (without it an existing OUT is kept)",
                         &RunCombine}};

// --- split ------------------------------------------------------------------

int RunSplit(Context& context, Args& args) {
  bool has_to = false;
  const std::string to = args.Value("to", &has_to);
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  if (files.size() != 1 || !has_to || to.empty()) {
    std::fprintf(context.err, "usage: molva split FILE --to DIR [--json]\n");
    return kExitUsage;
  }
  const std::string& file = files[0];
  FileBlock loaded(file);
  ResultCode result = loaded.result();
  OwnedBlock image, sound;
  uint32_t image_size = 0, sound_size = 0;
  if (result == XIF_OK) {
    result = ExtractKxWMemFromMem(loaded.block(), loaded.size(), image.Receive(), &image_size,
                                  sound.Receive(), &sound_size);
  }
  std::string image_path, sound_path;
  if (result == XIF_OK) {
    // The parts keep the file's base name: a picture (.JPG or .TIF by its
    // first bytes) and a sound (.WAV).
    bool jpeg = false;
    {
      LockedBlock locked(image.get());
      jpeg = locked.ok() && locked.View(image_size).Equals(0, "\xFF\xD8", 2);
    }
    const std::string stem = fs::path(file).stem().string();
    image_path = (fs::path(to) / (stem + (jpeg ? ".JPG" : ".TIF"))).string();
    sound_path = (fs::path(to) / (stem + ".WAV")).string();
    const NewFile parts[2] = {{image.get(), image_size, image_path}, {sound.get(), sound_size, sound_path}};
    result = WriteNewFiles(parts, sound ? 2 : 1);
  }
  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("file").String(file);
    json.Key("result").Result(result);
    JsonName(json, "image", result == XIF_OK ? image_path : std::string());
    JsonName(json, "sound", result == XIF_OK && sound ? sound_path : std::string());
    json.EndObject();
    json.Finish();
  } else if (result != XIF_OK) {
    PrintResult(context, file, result);
    if (result == XIF_ERR_CREATE) {
      std::fprintf(context.err, "molva: %s or %s exists or cannot be created; nothing was written\n",
                   image_path.c_str(), sound_path.c_str());
    }
  } else {
    std::fprintf(context.out, "%s -> %s (%u bytes)\n", file.c_str(), image_path.c_str(), image_size);
    if (sound)
      std::fprintf(context.out, "%s -> %s (%u bytes)\n", file.c_str(), sound_path.c_str(), sound_size);
  }
  return result == XIF_OK ? kExitOk : kExitFailed;
}

const Register kSplit{{"split", "FILE --to DIR [--json]",
                       "split a combined file into its picture and its sound",
                       "The parts are written into DIR under the file's base name, .JPG or .TIF and\n"
                       "WAV, byte for byte as the combined file holds them (padding included); format-4\n"
                       "parts have their related-file name cleared. Existing files are not overwritten:\n"
                       "then nothing is written. A file that is no combined file gives 80.",
                       &RunSplit}};

// --- extract ----------------------------------------------------------------

int RunExtract(Context& context, Args& args) {
  bool has_to = false;
  const std::string to = args.Value("to", &has_to);
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  if (files.empty() || !has_to || to.empty()) {
    std::fprintf(context.err, "usage: molva extract FILE... --to DCFDIR [--json]\n");
    return kExitUsage;
  }
  return ForEachFile(context, files, [&](Json& json, const std::string& file) {
    FileBlock loaded(file);
    Copied c;
    char image[kDcfNameSize] = {}, sound[kDcfNameSize] = {};
    c.result = loaded.result();
    if (c.result == XIF_OK)
      c.result = ExtractXIFFromMem(loaded.block(), loaded.size(), to.c_str(), image, sound);
    c.image_name = NameText(image);
    c.sound_name = NameText(sound);
    if (context.json) {
      json.BeginObject();
      json.Key("file").String(file);
      json.Key("result").Result(c.result);
      JsonName(json, "image_name", c.image_name);
      JsonName(json, "sound_name", c.sound_name);
      json.EndObject();
    } else if (c.result != XIF_OK) {
      PrintResult(context, file, c.result);
    } else {
      for (const std::string& name : {c.image_name, c.sound_name}) {
        if (!name.empty()) {
          std::fprintf(context.out, "%s -> %s\n", file.c_str(), (fs::path(to) / name).string().c_str());
        }
      }
    }
    return c.result == XIF_OK;
  });
}

const Register kExtract{{"extract", "FILE... --to DCFDIR [--json]",
                         "save files into a DCF folder under the next free names",
                         "Each file is saved under the next free name of its format type (format 256 as\n"
                         "7); a combined file becomes a picture and a sound with the same number, which\n"
                         "for format type 4 record each other's name. The file must conform to its\n"
                         "format type (a warning gives 37). Nothing in DCFDIR is overwritten.",
                         &RunExtract}};

// --- create -----------------------------------------------------------------

// Why a JPEG is not one that can be made a format-3 file.
void SayWhyNotPlain(Context& context, const std::string& file) {
  uint16_t warnings = 0;
  const ResultCode check = CheckXIFFile(file.c_str(), &warnings);
  if (check == XIF_OK || check == XIF_WARN_JPEG) {
    std::fprintf(context.err, "molva: %s already holds Exif data\n", file.c_str());
  } else if (check == XIF_ERR_NO_EXIF && warnings != 0) {
    std::fprintf(context.err, "molva: %s is not a JPEG as the earliest cameras wrote it:\n", file.c_str());
    for (const WarningBit& bit : WarningBitsOf(warnings)) std::fprintf(context.err, "  %s\n", bit.meaning);
  } else if (check == XIF_ERR_NO_EXIF) {
    std::fprintf(context.err,
                 "molva: %s holds segments that a format type 3 file cannot: it may have one DQT and one DHT "
                 "segment and no APP0, other APPn or comment segments\n",
                 file.c_str());
  }
}

int RunCreate(Context& context, Args& args) {
  bool has_template = false;
  const std::string template_file = args.Value("template", &has_template);
  const bool force = args.Flag("force");
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  if (files.empty() || files.size() > 2 || (has_template && template_file.empty())) {
    std::fprintf(context.err, "usage: molva create SRC.jpg [DST] [--template FILE] [--force] [--json]\n");
    return kExitUsage;
  }
  const std::string& source = files[0];
  const std::string target = files.size() == 2 ? files[1] : source;
  if (files.size() == 2 && !force && Exists(target)) {
    SayExists(context, target);
    return kExitFailed;
  }
  ResultCode result = XIF_OK;
  OwnedBlock snapshot;
  if (has_template) {
    FileBlock loaded(template_file);
    result = loaded.result();
    if (result == XIF_OK) result = SnapshotOfJpeg(loaded.block(), loaded.size(), snapshot.Receive());
    if (result != XIF_OK) {
      PrintResult(context, template_file, result);
      return kExitFailed;
    }
  }
  result = CreateXIFFromJPGFile(source.c_str(), files.size() == 2 ? target.c_str() : nullptr, snapshot.get());
  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("file").String(source);
    json.Key("target").String(target);
    json.Key("result").Result(result);
    json.EndObject();
    json.Finish();
  } else if (result != XIF_OK) {
    PrintResult(context, source, result);
    if (result == XIF_ERR_FORMAT) SayWhyNotPlain(context, source);
  } else {
    std::fprintf(context.out, "%s: written as a format type 3 Exif file%s%s\n", source.c_str(),
                 files.size() == 2 ? " to " : " in place", files.size() == 2 ? target.c_str() : "");
  }
  return result == XIF_OK ? kExitOk : kExitFailed;
}

const Register kCreate{{"create", "SRC.jpg [DST] [--template FILE] [--force] [--json]",
                        "make a plain JPEG an Exif file of format type 3",
                        "SRC must be a JPEG without Exif data as the earliest cameras wrote it: 640 x 480,\n"
                        "standard Huffman tables, 4:2:2 sampling, one DQT and one DHT segment and no\n"
                        "other segments (no JFIF APP0). It gets an Exif APP1 with the format-3 tag set\n"
                        "(Make KESTO, Model MOLVAW32, the maker-note codes of format type 3) and its\n"
                        "segments in the standard order; the picture itself is not re-encoded. Without\n"
                        "DST the file itself is replaced.\n"
                        "  --template FILE  take the tags from FILE, a format type 3 Exif JPEG\n"
                        "  --force          replace DST when it exists",
                        &RunCreate}};

}  // namespace
}  // namespace molva::cli
