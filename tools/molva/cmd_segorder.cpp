// cmd_segorder.cpp - "molva segorder": the head segments of JPEG files put
// into the order the Exif standard recommends, file by file, in place.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "edit_guard.h"
#include "molva.h"

namespace molva::cli {
namespace {

int RunSegOrder(Context& context, Args& args) {
  const EditOptions options = TakeEditOptions(args);
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  if (files.empty()) {
    std::fprintf(context.err, "usage: molva segorder FILE... [--force] [--dry-run] [--json]\n");
    return kExitUsage;
  }
  return ForEachFile(context, files, [&](Json& json, const std::string& file) {
    // Through the guard (the reorder keeps every byte: nothing is lost),
    // with the export on the loaded image; the block may be replaced.
    const EditRequest request(EditKind::kSegmentOrder, "SOI, APP1, DQT, DHT, DRI, SOF0, SOS",
                              [](MemBlock* block, uint32_t* size) { return ChangeSegOrder(block, *size); });
    const EditOutcome edit = GuardedEdit(context, options, file, request);
    const bool ok = edit.ExitStatus() == kExitOk;
    if (context.json) {
      json.BeginObject();
      json.Key("file").String(file);
      JsonEditOutcome(json, edit);
      json.EndObject();
    } else if (edit.Done()) {
      std::fprintf(context.out, "%s: head segments in the order SOI, APP1, DQT, DHT, DRI, SOF0, SOS\n",
                   file.c_str());
    }
    return ok;
  });
}

const Register kSegOrder{{"segorder", "FILE... [--force] [--dry-run] [--json]",
                          "put the head segments of JPEG files into the standard order",
                          "Each file is rewritten in place (through a temporary file) with SOI, APP1, DQT,\n"
                          "DHT, DRI (when present), SOF0, then the scan; the size stays the same. A file\n"
                          "with any other head segment (APP0, APP2, APP5, a comment...), or with one of\n"
                          "these twice, is refused with 37 and left as it is.\n"
                          "  --force     accept what the edit would lose (see molva loss): without it\n"
                          "              a file that would lose data is listed and left as it was\n"
                          "  --dry-run   show what the edit would lose and write, and write nothing",
                          &RunSegOrder}};

}  // namespace
}  // namespace molva::cli
