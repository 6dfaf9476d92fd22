// cmd_rotate.cpp - "molva rotate": the orientation of pictures (IFD0's
// Orientation tag), read or set file by file.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "edit_guard.h"
#include "molva.h"
#include "reading.h"

namespace molva::cli {
namespace {

// What the Exif values 1 to 8 mean for the stored picture.
const char* OrientationMeaning(uint16_t orientation) {
  // The results are string literals, so callers may keep the pointers. The default takes 0 and
  // everything above 8, which matters when reading, where the file's own number is looked up.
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

// Setting and reading share one path per file: set_ picks the branch, and both branches meet at
// the same reporting lines, which a failed read or an edit not done leaves early.
class Rotate final : public Command {
  void Define(Options& o) override {
    // The bounds 1 and 8 belong to the option, so the edit below does no range check of its own.
    // Whether the option was given is kept in set_, not inferred from wanted_.
    o.Number("--set", "N", &wanted_, 1, 8,
             "write N (1 to 8) into every file (JPEG files with Exif data, TIFF files of format type 4), "
             "adding the "
             "tag where it is missing; a file is written back only when the edit succeeds",
             &set_);
    o.Edits(&edit_);
    o.Inputs(&inputs_);
  }

  int Run(Context& context) override {
    return RunEach(context, inputs_, [&](Report& out) {
      const std::string& file = out.subject();
      Json& json = out.json();
      json["file"] = file;
      // When setting, this already holds the value to report; when reading, it starts at 0 and the
      // getter fills it.
      uint16_t orientation = wanted_;
      if (set_) {
        // Through the guard, with the memory form of the setter.
        const EditRequest request(
            EditKind::kRotate, std::to_string(wanted_) + " (" + OrientationMeaning(wanted_) + ")",
            [&](MemBlock* block, uint32_t* size) { return PutXIFRotationMem(block, size, wanted_); });
        const EditOutcome edit = GuardedEdit(out, edit_, file, request);
        JsonEditOutcome(json, edit);
        // The return leaves only the lambda for this file, so the JSON gets no orientation that
        // was not written.
        if (!edit.Done()) return;  // the guard has told of a refusal, a dry run or a failure
      } else {
        const ResultCode result = tool::GetXIFRotationFile(file.c_str(), &orientation, ReadingOf(context));
        json["result"] = ResultJson(result);
        // Fail is handed the result before the test, XIF_OK included.
        out.Fail(result);
        if (result != XIF_OK) return;
      }
      json["orientation"] = orientation;
      json["meaning"] = OrientationMeaning(orientation);
      // With --set 6 a line reads "a.jpg: orientation set to 6 (rotated 90 degrees clockwise)"; a
      // plain read of the same file drops "set to".
      out.Print("%s: orientation %s%u (%s)\n", file.c_str(), set_ ? "set to " : "", orientation,
                OrientationMeaning(orientation));
    });
  }

  uint16_t wanted_ = 0;
  bool set_ = false;
  EditOptions edit_;
  Inputs inputs_;
};

const Register<Rotate> kRotate{
    "rotate", "show or set the orientation of pictures",
    "The Orientation tag of IFD0 (1 upright to 8, as Exif counts them) of JPEG and\n"
    "TIFF files and of the picture of combined files."};

}  // namespace
}  // namespace molva::cli
