// cmd_modify.cpp - "molva modify": a format type 4 JPEG turned into a
// format type 3 JPEG, written to another file.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "describe.h"
#include "edit_guard.h"
#include "molva.h"

namespace molva::cli {
namespace {

constexpr uint32_t kFormat4To3 = 48;

// Handles one pair of files in a run, so it calls GuardedEdit directly and builds its own Json
// instead of going through ForEachFile.
int RunModify(Context& context, Args& args) {
  const EditOptions options = TakeEditOptions(args);
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  // Exactly two names are needed: the first is read and the second written, so swapping them
  // changes which file is replaced.
  if (files.size() != 2) {
    std::fprintf(context.err, "usage: molva modify IN OUT [--force] [--dry-run] [--json]\n");
    return kExitUsage;
  }
  const std::string& in = files[0];
  const std::string& out = files[1];
  // Through the guard: the export converts a copy of the loaded image,
  // which then takes the place of the image written to OUT.
  uint16_t flag = 0;
  // The callback gets the loaded image by pointer and may replace both block and size. flag is
  // captured by reference and carries the thumbnail answer out to the report below.
  EditRequest request(EditKind::kModify, "format type 3", [&](MemBlock* block, uint32_t* size) {
    MemBlock converted = 0;
    uint32_t converted_size = 0;
    const ResultCode r = ModifyXIFMem(kFormat4To3, *block, *size, &flag, &converted, &converted_size);
    if (r == XIF_OK) {
      // The old block is freed only after a successful conversion and before the pointer is
      // overwritten; the other way round, the new image would be freed and the old one lost. On
      // failure block and size stay as they were, so the caller still holds its original image.
      MemBlockFree(*block);
      *block = converted;
      *size = converted_size;
    }
    return r;
  });
  // Sends the result to OUT; "molva related" leaves this unset, since it edits its files in place.
  request.out = out;
  const EditOutcome edit = GuardedEdit(context, options, in, request);
  const uint32_t size = edit.size;
  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("file").String(in);
    json.Key("out").String(out);
    JsonEditOutcome(json, edit);
    // The key is present only for a finished edit; after a refusal or a failure, flag says nothing
    // about a written file.
    if (edit.Done()) {
      json.Key("thumbnail_removed").Bool(flag != 0);
    }
    json.EndObject();
    json.Finish();
  } else if (edit.Done()) {
    std::fprintf(context.out, "%s -> %s: %u bytes, %s\n", in.c_str(), out.c_str(), size,
                 flag != 0 ? "thumbnail removed" : "no thumbnail to remove");
  }
  return edit.ExitStatus();
}

const Register kModify{{"modify", "IN OUT [--force] [--dry-run] [--json]",
                        "turn a format type 4 JPEG into a format type 3 JPEG",
                        "IN must be a 640 x 480 JPEG of format type 4 (a format type 3 file is copied\n"
                        "as it is). The maker note is marked as written for format 3 (\"Md49\" becomes\n"
                        "\"Md4921\", or \"MD4921:\" is written), the thumbnail is removed, the file is cut\n"
                        "behind its end-of-image marker and padded to a multiple of 1024 bytes. The\n"
                        "result may be at most 40 KB for a file of up to 56 KB, 80 KB for up to 96 KB,\n"
                        "160 KB otherwise (else 37). OUT is written through a temporary file.\n"
                        "  --force    accept what the edit would lose (see molva loss): without it\n"
                        "             a file that would lose data is listed and OUT is not written\n"
                        "  --dry-run  show what the edit would lose and write, and write nothing",
                        &RunModify}};

}  // namespace
}  // namespace molva::cli
