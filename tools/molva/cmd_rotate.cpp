// cmd_rotate.cpp - "molva rotate": the orientation of pictures (IFD0's
// Orientation tag), read or set file by file.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "edit_guard.h"
#include "molva.h"
#include "number_args.h"

namespace molva::cli {
namespace {

// What the Exif values 1 to 8 mean for the stored picture.
const char* OrientationMeaning(uint16_t orientation) {
  switch (orientation) {
    case 1:
      return "upright";
    case 2:
      return "mirrored left to right";
    case 3:
      return "rotated 180 degrees";
    case 4:
      return "mirrored top to bottom";
    case 5:
      return "mirrored left to right, rotated 90 degrees counter-clockwise";
    case 6:
      return "rotated 90 degrees clockwise";
    case 7:
      return "mirrored left to right, rotated 90 degrees clockwise";
    case 8:
      return "rotated 90 degrees counter-clockwise";
    default:
      return "not an Exif orientation";
  }
}

int RunRotate(Context& context, Args& args) {
  const EditOptions options = TakeEditOptions(args);
  bool set = false;
  const std::string value = args.Value("set", &set);
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  uint16_t wanted = 0;
  if (files.empty() || (set && (!ParseFormatType(value, &wanted) || wanted < 1 || wanted > 8))) {
    std::fprintf(context.err, "usage: molva rotate FILE... [--set 1..8] [--force] [--dry-run] [--json]\n");
    return kExitUsage;
  }
  return ForEachFile(context, files, [&](Json& json, const std::string& file) {
    uint16_t orientation = wanted;
    ResultCode result = XIF_OK;
    EditOutcome edit;
    if (set) {
      // Through the guard, with the memory form of the setter.
      const EditRequest request(
          EditKind::kRotate, std::to_string(wanted) + " (" + OrientationMeaning(wanted) + ")",
          [&](MemBlock* block, uint32_t* size) { return PutXIFRotationMem(block, size, wanted); });
      edit = GuardedEdit(context, options, file, request);
      result = edit.result;
    } else {
      result = GetXIFRotationFile(file.c_str(), &orientation);
    }
    if (context.json) {
      json.BeginObject();
      json.Key("file").String(file);
      if (set) {
        JsonEditOutcome(json, edit);
      } else {
        json.Key("result").Result(result);
      }
      if (result == XIF_OK && (!set || edit.Done())) {
        json.Key("orientation").Unsigned(orientation);
        json.Key("meaning").String(OrientationMeaning(orientation));
      }
      json.EndObject();
    } else if (set && !edit.Done()) {
      // The guard has told of a refusal, a dry run or a failure.
    } else if (result != XIF_OK) {
      PrintResult(context, file, result);
    } else {
      std::fprintf(context.out, "%s: orientation %s%u (%s)\n", file.c_str(), set ? "set to " : "",
                   orientation, OrientationMeaning(orientation));
    }
    return set ? edit.ExitStatus() == kExitOk : result == XIF_OK;
  });
}

const Register kRotate{{"rotate", "FILE... [--set 1..8] [--force] [--dry-run] [--json]",
                        "show or set the orientation of pictures",
                        "The Orientation tag of IFD0 (1 upright to 8, as Exif counts them) of JPEG and\n"
                        "TIFF files and of the picture of combined files.\n"
                        "  --set N      write N into every file (JPEG files with Exif data, TIFF files\n"
                        "               of format type 4), adding the tag where it is missing; a\n"
                        "               file is written back only when the edit succeeds\n"
                        "  --force      accept what the edit would lose (see molva loss): without it\n"
                        "               a file that would lose data is listed and left as it was\n"
                        "  --dry-run    show what the edit would lose and write, and write nothing",
                        &RunRotate}};

}  // namespace
}  // namespace molva::cli
