// cmd_dirname.cpp - "molva dirname": the next free folder name under a
// parent folder.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "molva.h"

namespace molva::cli {
namespace {

// Asks the library for the next free folder name under each parent and prints it. Define fills the
// kind, the format type and the parents; Run turns the kind into the library's constant once,
// before RunEach goes through the parents with the same settings.
class DirName final : public Command {
  void Define(Options& o) override {
    o.Choice("--kind", "dcf|im", &kind_, {"dcf", "im"},
             "dcf: 100KESTO to 999KESTO (default); im: IM01KIDX to IM99KIDX");
    o.OneOf("--format", "N", &format_type_, {5, 7, 8}, "format type 5, 7 (default) or 8");
    o.Names("PARENT", &parents_, "the folders to look into");
  }

  int Run(Context& context) override {
    const uint32_t folder_kind = kind_ == "im" ? tool::kFolderKindIm : tool::kFolderKindDcf;
    return RunEach(context, parents_, [&](Report& report) {
      const std::string& parent = report.subject();
      // Zero-filled, so that the test of the first character below finds an empty name if the call
      // writes none; the JSON then holds null.
      char folder_name[tool::kDcfNameSize] = {};
      const ResultCode result = GetXIFDirNameEx(parent.c_str(), format_type_, folder_kind, folder_name);
      Json& json = report.json();
      json["parent"] = parent;
      json["format_type"] = format_type_;
      json["folder_kind"] = folder_kind;
      json["result"] = ResultJson(result);
      json["folder_name"] = folder_name[0] == '\0' ? Json() : Json(Trimmed(folder_name, tool::kDcfNameSize));
      report.Fail(result);
      // The text output is the bare name on a line of its own, and a failure prints no name.
      if (result == XIF_OK) report.Print("%s\n", EscapeField(folder_name, tool::kDcfNameSize).c_str());
    });
  }

  std::string kind_ = "dcf";
  uint16_t format_type_ = 7;
  std::vector<std::string> parents_;
};

const Register<DirName> kDirName{
    "dirname", "show the next free folder name under a folder",
    "The parent is listed and the largest folder number in use found; nothing is\n"
    "created."};

}  // namespace
}  // namespace molva::cli
