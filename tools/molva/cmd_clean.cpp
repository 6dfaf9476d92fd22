// cmd_clean.cpp - "molva clean": removes the temporary files that edits
// killed before their end left behind.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "core/loader.h"
#include "molva.h"

namespace molva::cli {
namespace {

int RunClean(Context& context, Args& args) {
  const bool dry_run = args.Flag("dry-run");
  std::vector<std::string> folders;
  if (!args.Finish(&folders)) return kExitUsage;
  if (folders.empty()) {
    std::fprintf(context.err, "usage: molva clean FOLDER... [--dry-run] [--json]\n");
    return kExitUsage;
  }
  return ForEachFile(context, folders, [&](Json& json, const std::string& folder) {
    std::vector<std::string> names;
    const ResultCode result = FindStaleTempFiles(folder.c_str(), &names);
    if (result != XIF_OK) {
      if (context.json) {
        json.BeginObject();
        json.Key("folder").String(folder);
        json.Key("result").Result(result);
        json.Key("files").BeginArray().EndArray();
        json.EndObject();
      } else {
        PrintResult(context, folder, result);
      }
      return false;
    }
    std::string path = folder;
    if (path.back() != '/' && path.back() != '\\') path += '/';
    bool all_removed = true;
    if (context.json) {
      json.BeginObject();
      json.Key("folder").String(folder);
      json.Key("result").Result(result);
      json.Key("dry_run").Bool(dry_run);
      json.Key("files").BeginArray();
    }
    for (const std::string& name : names) {
      const bool removed = !dry_run && RemoveTempFile(folder, name);
      if (!dry_run && !removed) all_removed = false;
      const std::string reason = !dry_run && !removed ? FileFailureReason() : std::string();
      if (context.json) {
        json.BeginObject();
        json.Key("name").String(name);
        json.Key("removed").Bool(removed);
        if (!reason.empty()) json.Key("reason").String(reason);
        json.EndObject();
      } else if (dry_run) {
        std::fprintf(context.out, "%s%s: would be removed\n", path.c_str(), name.c_str());
      } else if (removed) {
        std::fprintf(context.out, "%s%s: removed\n", path.c_str(), name.c_str());
      } else {
        std::fprintf(context.out, "%s%s: cannot be removed: %s\n", path.c_str(), name.c_str(),
                     reason.c_str());
      }
    }
    if (context.json) {
      json.EndArray();
      json.EndObject();
    } else if (names.empty()) {
      std::fprintf(context.out, "%s: no temporary files left behind\n", folder.c_str());
    }
    return all_removed;
  });
}

const Register kClean{{"clean", "FOLDER... [--dry-run] [--json]",
                       "remove the temporary files that interrupted edits left behind",
                       "An edit writes the new file to a temporary file beside the old one and renames\n"
                       "it over the old one when it is complete. Where the file system has no unnamed\n"
                       "files (FAT cards, some network file systems) the temporary file has a name\n"
                       "(XIF, one to four hexadecimal digits, .TMP) while it is written; an edit that\n"
                       "is interrupted removes it, but one that is killed (kill -9, a power cut) leaves\n"
                       "it. The command removes these files from each folder (not from its subfolders):\n"
                       "only regular files of exactly that name last written more than a minute ago,\n"
                       "so that an edit in progress keeps its file.\n"
                       "  --dry-run    list the files, remove nothing",
                       &RunClean}};

}  // namespace
}  // namespace molva::cli
