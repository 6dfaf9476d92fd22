// cmd_distortion.cpp - "molva distortion": the lens distortion values of a
// maker note (GetXIFDistortionInfo), from a camera file or from a maker
// note saved as a file of its own.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli.h"
#include "molva.h"
#include "number_args.h"

namespace molva::cli {
namespace {

// Fetches a maker note as a memory block, decodes its distortion values and prints them.
// RunDistortion settles which of the two inputs it has: with --offset the file is the bare note,
// without it a camera file to be searched for one. Read then does the loading, decoding and
// freeing, and hands back result and values together, so the printing code never touches the
// block.
struct Distortion {
  ResultCode result = XIF_OK;
  DistortionInfo info{};
};

// The offset is a by-value copy with two roles: for a saved note it is the caller's number, while
// for a camera file GetXIFMakerNoteFile gets its address along with block and size.
Distortion Read(const std::string& file, bool saved_note, uint32_t offset) {
  Distortion d;
  MemBlock note = 0;
  uint32_t size = 0;
  d.result = saved_note ? CreateMemFromFile(&note, file.c_str(), &size)
                        : GetXIFMakerNoteFile(file.c_str(), &note, &size, &offset);
  if (d.result == XIF_OK) d.result = GetXIFDistortionInfo(&note, &size, &offset, &d.info);
  // Runs after a failed decode as well as a good one, since the block belongs to this function;
  // the test covers a load that made no block.
  if (note != 0) MemBlockFree(note);
  return d;
}

int RunDistortion(Context& context, Args& args) {
  bool saved_note = false;
  const std::string offset_text = args.Value("offset", &saved_note);
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  uint32_t offset = 0;
  // saved_note doubles as the sign that --offset was given, so the text is parsed only then.
  if (files.size() != 1 || (saved_note && !ParseNumber(offset_text, &offset))) {
    std::fprintf(context.err, "usage: molva distortion FILE [--json] | NOTE --offset N [--json]\n");
    return kExitUsage;
  }
  const Distortion d = Read(files[0], saved_note, offset);
  const DistortionInfo& i = d.info;
  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("file").String(files[0]);
    json.Key("result").Result(d.result);
    // The values are written even after a failure; info starts out zeroed.
    json.Key("value_a").Unsigned(i.ValueA);
    json.Key("value_b").Unsigned(i.ValueB);
    json.Key("numerator").Unsigned(i.Numerator);
    json.Key("denominator").Unsigned(i.Denominator);
    json.EndObject();
    json.Finish();
  } else if (d.result != XIF_OK) {
    PrintResult(context, files[0], d.result);
  } else {
    // Value B is shown whole and then as its halves: 131075 (0x00020003) prints as "131075 (2,
    // 3)".
    std::fprintf(context.out, "%s:\n  value A: %u\n  value B: %u (%u, %u)\n  ratio: %u/%u", files[0].c_str(),
                 i.ValueA, i.ValueB, i.ValueB >> 16, i.ValueB & 0xFFFFu, i.Numerator, i.Denominator);
    if (i.Denominator != 0)
      std::fprintf(context.out, " = %.6f", static_cast<double>(i.Numerator) / i.Denominator);
    std::fprintf(context.out, "\n");
  }
  return d.result == XIF_OK ? kExitOk : kExitFailed;
}

const Register kDistortion{
    {"distortion", "FILE [--json] | NOTE --offset N [--json]",
     "show the lens distortion values of a maker note",
     "Value A is the maker note's tag 3, value B the camera information's tag 17 (its\n"
     "two 16-bit values in the high and the low half), the ratio its tag 10. FILE is a\n"
     "JPEG or TIFF file whose maker note is read as GetXIFMakerNoteFile hands it out.\n"
     "  --offset N   NOTE holds maker-note bytes alone, lying N bytes behind the TIFF\n"
     "               header of the file they came from (decimal, or hex with 0x)",
     &RunDistortion}};

}  // namespace
}  // namespace molva::cli
