// cmd_related.cpp - "molva related": the file that belongs with a picture
// or a sound, read or recorded file by file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "edit_guard.h"
#include "molva.h"

namespace molva::cli {
namespace {

constexpr size_t kNameSize = 13;  // 12 characters and a zero byte

// Each file is either read with GetXIFRelFile or, with --set, changed through GuardedEdit; the two
// paths meet again for the output, where name holds the name read or the name asked for.
int RunRelated(Context& context, Args& args) {
  const EditOptions options = TakeEditOptions(args);
  bool set = false;
  const std::string value = args.Value("set", &set);
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  // With --set the name must have 1 to 12 characters. This is also what keeps the copy into wanted
  // within bounds: 12 characters fill wanted[0] to wanted[11], and wanted[12] keeps its zero. A
  // name of 13 is refused here, before any file is opened.
  if (files.empty() || (set && (value.empty() || value.size() >= kNameSize))) {
    std::fprintf(context.err,
                 "usage: molva related FILE... [--set NAME] [--force] [--dry-run] [--json]   (NAME: 1 to 12 "
                 "characters)\n");
    return kExitUsage;
  }
  char wanted[kNameSize] = {};
  std::memcpy(wanted, value.data(), value.size());
  // wanted is shared by all files and only read in the callback; name, result and edit are made
  // new for each file, so nothing carries over from one to the next.
  return ForEachFile(context, files, [&](Json& json, const std::string& file) {
    char name[kNameSize] = {};
    ResultCode result;
    EditOutcome edit;
    if (set) {
      // Through the guard, with the memory form of the setter.
      EditRequest request(EditKind::kRelated, "\"" + value + "\"",
                          [&](MemBlock* block, uint32_t* size) { return PutXIFRelMem(block, size, wanted); });
      // Tells the guard the length of the new text, counted without the zero byte that wanted has
      // behind it.
      request.new_text_known = true;
      request.new_text_bytes = static_cast<uint32_t>(value.size());
      edit = GuardedEdit(context, options, file, request);
      result = edit.result;
      // Copied whatever the outcome, so after a refused or failed edit "related" in the JSON is
      // the name asked for, not one found in the file. The edit's own keys tell whether it was
      // written.
      std::memcpy(name, wanted, sizeof name);
    } else {
      result = GetXIFRelFile(file.c_str(), name);
    }
    if (context.json) {
      json.BeginObject();
      json.Key("file").String(file);
      if (set) {
        JsonEditOutcome(json, edit);
      } else {
        json.Key("result").Result(result);
      }
      // Written as bytes with a length, because a name read from a file need not be valid text;
      // strnlen stops at the end of the array if no zero byte comes first.
      json.Key("related").Bytes(name, strnlen(name, sizeof name));
      json.EndObject();
    } else if (set && !edit.Done()) {
      // The guard has told of a refusal, a dry run or a failure.
    } else if (result != XIF_OK) {
      PrintResult(context, file, result);
    } else {
      std::fprintf(context.out, "%s: %s\"%s\"\n", file.c_str(), set ? "related file set to " : "",
                   EscapeField(name, sizeof name).c_str());
    }
    // An edit is judged by its exit status, since a refusal or a dry run is an outcome of the
    // guard; a read is judged by the library's result alone, so a file without a related name
    // counts as failed.
    return set ? edit.ExitStatus() == kExitOk : result == XIF_OK;
  });
}

const Register kRelated{{"related", "FILE... [--set NAME] [--force] [--dry-run] [--json]",
                         "show or record the file that belongs with a picture or sound",
                         "JPEG and TIFF files record the name in their RelatedSoundFile tag, WAVE files in\n"
                         "the erel item of their exif list; for files of format types 7 and 8 the partner\n"
                         "in the same folder is found by the base name (.WAV for a picture, .JPG or .TIF\n"
                         "for a sound). Without a name the result is 81 and the name is 12 spaces.\n"
                         "  --set NAME   record NAME (at most 12 characters) in every file; only files\n"
                         "               of format type 4 record it, each is written back only on success\n"
                         "  --force      accept what the edit would lose (see molva loss): without it\n"
                         "               a file that would lose data is listed and left as it was\n"
                         "  --dry-run    show what the edit would lose and write, and write nothing",
                         &RunRelated}};

}  // namespace
}  // namespace molva::cli
