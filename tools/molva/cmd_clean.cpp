// cmd_clean.cpp - "molva clean": removes the temporary files that edits
// killed before their end left behind.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "molva.h"

namespace molva::cli {
namespace {

// Finds the temporary files left in each folder and removes them, or only lists them with
// --dry-run. Define ties the options to the fields, and Run's lambda reads those fields for the
// folder that RunEach hands it. A search that fails ends the report of that folder alone, while a
// file that cannot be removed marks the report as failed and the loop goes on to the next one. The
// JSON and the text lines are built in the same pass.
class Clean final : public Command {
  void Define(Options& o) override {
    o.Flag("--dry-run", &dry_run_, "list the files, remove nothing");
    o.Names("FOLDER", &folders_, "the folders to clean");
  }

  int Run(Context& context) override {
    return RunEach(context, folders_, [&](Report& report) {
      const std::string& folder = report.subject();
      Json& json = report.json();
      json["folder"] = folder;
      std::vector<std::string> names;
      const ResultCode result = tool::FindStaleTempFiles(folder, &names);
      json["result"] = ResultJson(result);
      if (result != XIF_OK) {
        report.Fail(result);
        // The key is there after a failed search too, as an empty list, so readers of the JSON
        // need no special case.
        json["files"] = Json::array();
        return;
      }
      json["dry_run"] = dry_run_;
      Json& files = json["files"] = Json::array();
      for (const std::string& name : names) {
        const std::string path = tool::JoinPath(folder, name);
        // The test of dry_run_ comes first and cuts the expression short, so a dry run never
        // reaches RemoveTempFile.
        const bool removed = !dry_run_ && tool::RemoveTempFile(folder, name);
        // Asked for only after a removal that was tried and failed. In a dry run removed is false
        // as well, but that is no failure and gets no reason.
        const std::string reason = !dry_run_ && !removed ? tool::FailureReason() : std::string();
        Json file = {{"name", name}, {"removed", removed}};
        if (!reason.empty()) file["reason"] = reason;
        files.push_back(std::move(file));
        if (dry_run_) {
          report.Print("%s: would be removed\n", path.c_str());
        } else if (removed) {
          report.Print("%s: removed\n", path.c_str());
        } else {
          report.Error("%s: cannot be removed: %s", path.c_str(), reason.c_str());
          report.Failed();
        }
      }
      if (names.empty()) report.Print("%s: no temporary files left behind\n", folder.c_str());
    });
  }

  bool dry_run_ = false;
  std::vector<std::string> folders_;
};

const Register<Clean> kClean{
    "clean", "remove the temporary files that interrupted edits left behind",
    "An edit writes the new file to a temporary file beside the old one and renames\n"
    "it over the old one when it is complete. Where the file system has no unnamed\n"
    "files (FAT cards, some network file systems) the temporary file has a name\n"
    "(XIF, one to four hexadecimal digits, .TMP) while it is written; an edit that\n"
    "is interrupted removes it, but one that is killed (kill -9, a power cut) leaves\n"
    "it. The command removes these files from each folder (not from its subfolders):\n"
    "only regular files of exactly that name last written more than a minute ago,\n"
    "so that an edit in progress keeps its file."};

}  // namespace
}  // namespace molva::cli
