// cmd_modify.cpp - "molva modify": a format type 4 JPEG turned into a
// format type 3 JPEG, written to another file.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "describe.h"
#include "molva.h"

namespace molva::cli {
namespace {

constexpr uint32_t kFormat4To3 = 48;

int RunModify(Context& context, Args& args) {
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  if (files.size() != 2) {
    std::fprintf(context.err, "usage: molva modify IN OUT [--json]\n");
    return kExitUsage;
  }
  const std::string& in = files[0];
  const std::string& out = files[1];
  FileBlock source(in);
  ResultCode result = source.result();
  uint16_t flag = 0;
  MemBlock converted = 0;
  uint32_t size = 0;
  if (result == XIF_OK)
    result = ModifyXIFMem(kFormat4To3, source.block(), source.size(), &flag, &converted, &size);
  if (result == XIF_OK) result = CreateFileFromMem(converted, out.c_str(), size);
  if (converted != 0) MemBlockFree(converted);
  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("file").String(in);
    json.Key("out").String(out);
    json.Key("result").Result(result);
    if (result == XIF_OK) {
      json.Key("size").Unsigned(size);
      json.Key("thumbnail_removed").Bool(flag != 0);
    }
    json.EndObject();
    json.Finish();
  } else if (result != XIF_OK) {
    PrintResult(context, in, result);
  } else {
    std::fprintf(context.out, "%s -> %s: %u bytes, %s\n", in.c_str(), out.c_str(), size,
                 flag != 0 ? "thumbnail removed" : "no thumbnail to remove");
  }
  return result == XIF_OK ? kExitOk : kExitFailed;
}

const Register kModify{{"modify", "IN OUT [--json]", "turn a format type 4 JPEG into a format type 3 JPEG",
                        "IN must be a 640 x 480 JPEG of format type 4 (a format type 3 file is copied\n"
                        "as it is). The maker note is marked as written for format 3 (\"Md49\" becomes\n"
                        "\"Md4921\", or \"MD4921:\" is written), the thumbnail is removed, the file is cut\n"
                        "behind its end-of-image marker and padded to a multiple of 1024 bytes. The\n"
                        "result may be at most 40 KB for a file of up to 56 KB, 80 KB for up to 96 KB,\n"
                        "160 KB otherwise (else 37). OUT is written through a temporary file.",
                        &RunModify}};

}  // namespace
}  // namespace molva::cli
