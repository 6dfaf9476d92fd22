// cmd_serial.cpp - "molva serial": the camera serial number of the maker
// note (tag 5), file by file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "molva.h"
#include "reading.h"

namespace molva::cli {
namespace {

// Reads a fixed 16-byte serial number from each input file and shows it as text and as hex,
// stopping at the result code for a file where the read fails.
constexpr size_t kSerialSize = 16;

class Serial final : public Command {
  void Define(Options& o) override { o.Inputs(&inputs_); }

  int Run(Context& context) override {
    return RunEach(context, inputs_, [&](Report& out) {
      const std::string& file = out.subject();
      // The getter receives no length, so the buffer must be as large as what it writes.
      uint8_t serial[kSerialSize] = {};
      const ResultCode result = tool::GetXIFCameraSerialNumFile(file.c_str(), serial, ReadingOf(context));
      Json& json = out.json();
      json["file"] = file;
      json["result"] = ResultJson(result);
      out.Fail(result);
      if (result != XIF_OK) return;
      json["serial"] = Trimmed(serial, kSerialSize);
      // The hex form covers all 16 bytes, beside the trimmed text. Both helpers take the length,
      // so no terminating zero is needed.
      json["serial_hex"] = HexBytes(serial, kSerialSize);
      out.Print("%s: serial number \"%s\"\n", file.c_str(), EscapeField(serial, kSerialSize).c_str());
    });
  }

  Inputs inputs_;
};

const Register<Serial> kSerial{
    "serial", "show the camera serial number of JPEG and QuickTime files",
    "The 16 bytes of the maker note's tag 5. A maker note of another maker gives 34,\n"
    "one without the tag 87."};

}  // namespace
}  // namespace molva::cli
