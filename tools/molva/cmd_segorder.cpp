// cmd_segorder.cpp - "molva segorder": the head segments of JPEG files put
// into the order the Exif standard recommends, file by file, in place.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "molva.h"

namespace molva::cli {
namespace {

ResultCode Reorder(const std::string& file) {
  MemBlock block = 0;
  uint32_t size = 0;
  ResultCode result = CreateMemFromFile(&block, file.c_str(), &size);
  if (result == XIF_OK) result = ChangeSegOrder(&block, size);  // the block may be replaced
  if (result == XIF_OK) result = CreateFileFromMem(block, file.c_str(), size);
  if (block != 0) MemBlockFree(block);
  return result;
}

int RunSegOrder(Context& context, Args& args) {
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  if (files.empty()) {
    std::fprintf(context.err, "usage: molva segorder FILE... [--json]\n");
    return kExitUsage;
  }
  bool all_ok = true;
  Json json(context.out);
  if (context.json) json.BeginArray();
  for (const std::string& file : files) {
    const ResultCode result = Reorder(file);
    all_ok = all_ok && result == XIF_OK;
    if (context.json) {
      json.BeginObject();
      json.Key("file").String(file);
      json.Key("result").Result(result);
      json.EndObject();
    } else if (result != XIF_OK) {
      PrintResult(context, file, result);
    } else {
      std::fprintf(context.out, "%s: head segments in the order SOI, APP1, DQT, DHT, DRI, SOF0, SOS\n",
                   file.c_str());
    }
  }
  if (context.json) {
    json.EndArray();
    json.Finish();
  }
  return all_ok ? kExitOk : kExitFailed;
}

const Register kSegOrder{{"segorder", "FILE... [--json]",
                          "put the head segments of JPEG files into the standard order",
                          "Each file is rewritten in place (through a temporary file) with SOI, APP1, DQT,\n"
                          "DHT, DRI (when present), SOF0, then the scan; the size stays the same. A file\n"
                          "with any other head segment (APP0, APP2, APP5, a comment...), or with one of\n"
                          "these twice, is refused with 37 and left as it is.",
                          &RunSegOrder}};

}  // namespace
}  // namespace molva::cli
