// cmd_rewrite.cpp - "molva rewrite": a JPEG or TIFF file parsed and written
// again the way every edit writes it (the Exif data serialised anew, big-
// endian, and spliced back, through the edits' own rebuild), without
// changing a value.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "edit_guard.h"
#include "library.h"
#include "molva.h"

namespace molva::cli {
namespace {

// Hands one image to GuardedEdit with a callback that calls tool::RewriteImage on the loaded
// block, then reports the outcome as JSON and text. The callback fills r, which the reporting
// reads afterwards, so r is declared before the request and looked at only once GuardedEdit has
// returned. The paths and edit options are members because Define binds them and Run uses them
// later.
class Rewrite final : public Command {
  void Define(Options& o) override {
    o.Edits(&edit_);
    o.Argument("FILE", &in_, "a JPEG or TIFF file");
    o.Argument("OUT", &out_, "where the new file goes (FILE itself to rewrite it in place)");
  }

  int Run(Context& context) override {
    return RunOne(context, in_, [&](Report& report) {
      tool::Rewritten r;
      EditRequest request{EditKind::kRewrite, "the file as it stands", [&](MemBlock* block, uint32_t* size) {
                            return tool::RewriteImage(block, size, &r);
                          }};
      // The output path is set apart from the constructor's arguments; the in-place edits, such as
      // rotate, leave this field alone.
      request.out = out_;
      const EditOutcome outcome = GuardedEdit(report, edit_, in_, request);
      Json& json = report.json();
      json["file"] = in_;
      json["out"] = out_;
      json["kind"] = r.kind;
      JsonEditOutcome(json, outcome);
      // The size in r counts only with XIF_OK; any other result gives 0, whatever the callback
      // left there.
      json["exif_size"] = outcome.result == XIF_OK ? r.exif_size : 0;
      if (outcome.Done()) {
        // Only the first letter of r.kind is tested, so a kind not starting with 'j' is worded as
        // a TIFF head.
        report.Print("%s -> %s: %u bytes, with a %s of %u bytes\n", in_.c_str(), out_.c_str(), outcome.size,
                     r.kind[0] == 'j' ? "new APP1 segment" : "new TIFF head", r.exif_size);
      }
    });
  }

  std::string in_, out_;
  EditOptions edit_;
};

const Register<Rewrite> kRewrite{
    "rewrite", "write a JPEG or TIFF file again as every Exif edit writes it",
    "The file is parsed and written to OUT the way an edit writes it (through a\n"
    "temporary file that replaces OUT only when complete; OUT may be FILE itself),\n"
    "without changing a value: the Exif data is serialised anew, big-endian, the\n"
    "JPEG head rebuilt (see molva head) or the TIFF strips gathered behind the new\n"
    "head, and the image padded with 0x1A bytes to a multiple of 1024. Tags the\n"
    "library does not keep are not written: when the file holds any (see molva\n"
    "loss), the command lists them and writes nothing unless --force accepts the\n"
    "losses; --dry-run shows them and what would be written, and writes nothing."};

}  // namespace
}  // namespace molva::cli
