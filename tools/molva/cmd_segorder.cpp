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

class SegOrder final : public Command {
  void Define(Options& o) override {
    o.Edits(&edit_);
    o.Inputs(&inputs_);
  }

  int Run(Context& context) override {
    return RunEach(context, inputs_, [&](Report& out) {
      const std::string& file = out.subject();
      // Through the guard (the reorder keeps every byte: nothing is lost),
      // with the export on the loaded image; the block may be replaced.
      const EditRequest request(EditKind::kSegmentOrder, "SOI, APP1, DQT, DHT, DRI, SOF0, SOS",
                                [](MemBlock* block, uint32_t* size) { return ChangeSegOrder(block, *size); });
      const EditOutcome edit = GuardedEdit(out, edit_, file, request);
      out.json()["file"] = file;
      JsonEditOutcome(out.json(), edit);
      if (edit.Done()) {
        out.Print("%s: head segments in the order SOI, APP1, DQT, DHT, DRI, SOF0, SOS\n", file.c_str());
      }
    });
  }

  EditOptions edit_;
  Inputs inputs_;
};

const Register<SegOrder> kSegOrder{
    "segorder", "put the head segments of JPEG files into the standard order",
    "Each file is rewritten in place (through a temporary file) with SOI, APP1, DQT,\n"
    "DHT, DRI (when present), SOF0, then the scan; the size stays the same. A file\n"
    "with any other head segment (APP0, APP2, APP5, a comment...), or with one of\n"
    "these twice, is refused with 37 and left as it is."};

}  // namespace
}  // namespace molva::cli
