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

class Modify final : public Command {
  void Define(Options& o) override {
    o.Edits(&edit_);
    o.Argument("IN", &in_, "a 640 x 480 JPEG of format type 4");
    o.Argument("OUT", &out_, "the format type 3 file to write");
  }

  int Run(Context& context) override {
    return RunOne(context, in_, [&](Report& report) {
      // Through the guard: the export converts a copy of the loaded image,
      // which then takes the place of the image written to OUT.
      uint16_t flag = 0;
      EditRequest request(EditKind::kModify, "format type 3", [&](MemBlock* block, uint32_t* size) {
        MemBlock converted = 0;
        uint32_t converted_size = 0;
        const ResultCode r = ModifyXIFMem(kFormat4To3, *block, *size, &flag, &converted, &converted_size);
        if (r == XIF_OK) {
          MemBlockFree(*block);
          *block = converted;
          *size = converted_size;
        }
        return r;
      });
      request.out = out_;
      const EditOutcome edit = GuardedEdit(report, edit_, in_, request);
      Json& json = report.json();
      json["file"] = in_;
      json["out"] = out_;
      JsonEditOutcome(json, edit);
      if (!edit.Done()) return;
      json["thumbnail_removed"] = flag != 0;
      report.Print("%s -> %s: %u bytes, %s\n", in_.c_str(), out_.c_str(), edit.size,
                   flag != 0 ? "thumbnail removed" : "no thumbnail to remove");
    });
  }

  std::string in_, out_;
  EditOptions edit_;
};

const Register<Modify> kModify{
    "modify", "turn a format type 4 JPEG into a format type 3 JPEG",
    "IN must be a 640 x 480 JPEG of format type 4 (a format type 3 file is copied\n"
    "as it is). The maker note is marked as written for format 3 (\"Md49\" becomes\n"
    "\"Md4921\", or \"MD4921:\" is written), the thumbnail is removed, the file is cut\n"
    "behind its end-of-image marker and padded to a multiple of 1024 bytes. The\n"
    "result may be at most 40 KB for a file of up to 56 KB, 80 KB for up to 96 KB,\n"
    "160 KB otherwise (else 37). OUT is written through a temporary file."};

}  // namespace
}  // namespace molva::cli
