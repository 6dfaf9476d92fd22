// cmd_distortion.cpp - "molva distortion": the lens distortion values of a
// maker note (GetXIFDistortionInfo), from a camera file or from a maker
// note saved as a file of its own.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli.h"
#include "molva.h"

namespace molva::cli {
namespace {

// Reads the distortion values out of a maker note and prints them as numbers and as a ratio. Read
// gets the note by one of two ways, asks the library for the values and releases the note; Run
// reports the resulting struct for each input. The values start at zero, so a note that could not
// be loaded shows zeros in the JSON.
struct Distortion {
  ResultCode result = XIF_OK;
  DistortionInfo info{};
};

Distortion Read(const std::string& file, bool saved_note, uint32_t offset) {
  Distortion d;
  MemBlock note = 0;
  uint32_t size = 0;
  // The flag chooses the way, not the number, so a saved note may have offset 0. For a camera file
  // the call gets the address of offset, which is a copy, so offset_ stays as it was for the other
  // inputs.
  d.result = saved_note ? CreateMemFromFile(&note, file.c_str(), &size)
                        : GetXIFMakerNoteFile(file.c_str(), &note, &size, &offset);
  if (d.result == XIF_OK) d.result = GetXIFDistortionInfo(&note, &size, &offset, &d.info);
  // Reached after a failure as well, so a note that was loaded but not understood is also
  // released.
  if (note != 0) MemBlockFree(note);
  return d;
}

class DistortionCommand final : public Command {
  void Define(Options& o) override {
    o.Number(
        "--offset", "N", &offset_, 0, UINT32_MAX,
        "each FILE holds maker-note bytes alone, lying N bytes behind the TIFF header of the file they came "
        "from (decimal, or hex with 0x)",
        &saved_note_);
    o.Inputs(&inputs_);
  }

  int Run(Context& context) override {
    return RunEach(context, inputs_, [&](Report& report) {
      const std::string& file = report.subject();
      const Distortion d = Read(file, saved_note_, offset_);
      const DistortionInfo& i = d.info;
      Json& json = report.json();
      json["file"] = file;
      json["result"] = ResultJson(d.result);
      json["value_a"] = i.ValueA;
      json["value_b"] = i.ValueB;
      json["numerator"] = i.Numerator;
      json["denominator"] = i.Denominator;
      report.Fail(d.result);
      if (d.result != XIF_OK) return;
      // The two numbers in brackets are the halves of value B: 0x00030002 is shown as 196610 (3,
      // 2). The line stays open for the quotient.
      report.Print("%s:\n  value A: %u\n  value B: %u (%u, %u)\n  ratio: %u/%u", file.c_str(), i.ValueA,
                   i.ValueB, i.ValueB >> 16, i.ValueB & 0xFFFFu, i.Numerator, i.Denominator);
      // A zero denominator leaves the quotient out; 1/4 is followed by " = 0.250000".
      if (i.Denominator != 0) report.Print(" = %.6f", static_cast<double>(i.Numerator) / i.Denominator);
      report.Print("\n");
    });
  }

  uint32_t offset_ = 0;
  bool saved_note_ = false;
  Inputs inputs_;
};

const Register<DistortionCommand> kDistortion{
    "distortion", "show the lens distortion values of a maker note",
    "Value A is the maker note's tag 3, value B the camera information's tag 17 (its\n"
    "two 16-bit values in the high and the low half), the ratio its tag 10. FILE is a\n"
    "JPEG or TIFF file whose maker note is read as GetXIFMakerNoteFile hands it out,\n"
    "or with --offset a maker note saved alone."};

}  // namespace
}  // namespace molva::cli
