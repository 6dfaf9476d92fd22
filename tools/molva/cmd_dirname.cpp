// cmd_dirname.cpp - "molva dirname": the next free folder name under a
// parent folder.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "files/dcf_names.h"
#include "molva.h"
#include "number_args.h"

namespace molva::cli {
namespace {

int RunDirName(Context& context, Args& args) {
  bool has_format = false;
  bool has_kind = false;
  std::string format_text = args.Value("format", &has_format);
  std::string kind_text = args.Value("kind", &has_kind);
  std::vector<std::string> positional;
  if (!args.Finish(&positional)) return kExitUsage;
  uint16_t format_type = 7;
  uint32_t folder_kind = kFolderKindDcf;
  bool usable = positional.size() == 1 && (!has_format || ParseFormatType(format_text, &format_type));
  if (has_kind) {
    if (kind_text == "dcf") {
      folder_kind = kFolderKindDcf;
    } else if (kind_text == "im") {
      folder_kind = kFolderKindIm;
    } else {
      usable = false;
    }
  }
  if (!usable) {
    std::fprintf(context.err, "usage: molva dirname PARENT [--kind dcf|im] [--format 5|7|8]\n");
    return kExitUsage;
  }
  const std::string& parent = positional[0];
  char folder_name[kDcfNameSize] = {};
  ResultCode result = GetXIFDirNameEx(parent.c_str(), format_type, folder_kind, folder_name);

  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("parent").String(parent);
    json.Key("format_type").Unsigned(format_type);
    json.Key("folder_kind").Unsigned(folder_kind);
    json.Key("result").Result(result);
    json.Key("folder_name");
    if (folder_name[0] == '\0') {
      json.Null();
    } else {
      json.String(folder_name);
    }
    json.EndObject();
    json.Finish();
  } else if (result != XIF_OK) {
    PrintResult(context, parent, result);
  } else {
    std::fprintf(context.out, "%s\n", EscapeField(folder_name, kDcfNameSize).c_str());
  }
  return result == XIF_OK ? kExitOk : kExitFailed;
}

const Register kDirName{{"dirname", "PARENT [--kind dcf|im] [--format 5|7|8] [--json]",
                         "show the next free folder name under a folder",
                         "The parent is listed and the largest folder number in use found; nothing is\n"
                         "created.\n"
                         "  --kind dcf   100KESTO to 999KESTO (default)\n"
                         "  --kind im    IM01KIDX to IM99KIDX\n"
                         "  --format N   format type 5, 7 (default) or 8",
                         &RunDirName}};

}  // namespace
}  // namespace molva::cli
