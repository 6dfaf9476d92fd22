// cmd_serial.cpp - "molva serial": the camera serial number of the maker
// note (tag 5), file by file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "molva.h"

namespace molva::cli {
namespace {

// The getter is handed a bare pointer without a length, so the buffer must have the full 16 bytes
// of the tag.
constexpr size_t kSerialSize = 16;

int RunSerial(Context& context, Args& args) {
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  if (files.empty()) {
    std::fprintf(context.err, "usage: molva serial FILE... [--json]\n");
    return kExitUsage;
  }
  return ForEachFile(context, files, [&](Json& json, const std::string& file) {
    // Zeroed anew for each file, so nothing of the previous file's number can show up in this one.
    uint8_t serial[kSerialSize] = {};
    const ResultCode result = GetXIFCameraSerialNumFile(file.c_str(), serial);
    const bool ok = result == XIF_OK;
    if (context.json) {
      json.BeginObject();
      json.Key("file").String(file);
      json.Key("result").Result(result);
      // A number that fills all 16 bytes has no closing zero; strnlen then stops at 16 instead of
      // reading on. A number of three characters followed by zeros is written as three bytes.
      if (result == XIF_OK)
        json.Key("serial").Bytes(serial, strnlen(reinterpret_cast<char*>(serial), kSerialSize));
      json.EndObject();
    } else if (result != XIF_OK) {
      PrintResult(context, file, result);
    } else {
      std::fprintf(context.out, "%s: serial number \"%s\"\n", file.c_str(),
                   EscapeField(serial, kSerialSize).c_str());
    }
    // A failed file is reported and counted by this value.
    return ok;
  });
}

const Register kSerial{{"serial", "FILE... [--json]",
                        "show the camera serial number of JPEG and QuickTime files",
                        "The 16 bytes of the maker note's tag 5. A maker note of another maker gives 34,\n"
                        "one without the tag 87.",
                        &RunSerial}};

}  // namespace
}  // namespace molva::cli
