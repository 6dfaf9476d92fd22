// cmd_loss.cpp - "molva loss": what an edit would drop, cut or break in a
// file, without editing it.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "edit_guard.h"
#include "molva.h"

namespace molva::cli {
namespace {

// Judges one kind of edit against each input file and writes nothing to it. Option parsing leaves
// the edit in kind_ and the files in inputs_, and Run reads both afterwards. Each file is loaded
// whole, tool::ReportLoss fills a report from the bytes, and that one report feeds both the JSON
// record and the printed list.
class Loss final : public Command {
  void Define(Options& o) override {
    o.Value("--edit", "EDIT", ("the edit to judge: " + tool::EditNames() + " (default rewrite)").c_str(),
            nullptr, [this](const std::string& option, const std::string& text) {
              // An empty string accepts the value and any other string is the message shown for a
              // refusal; ParseEditName stores the edit in kind_ itself.
              return ParseEditName(text, &kind_)
                         ? std::string()
                         : option + " is one of " + tool::EditNames() + ", not \"" + text + "\"";
            });
    o.Inputs(&inputs_);
  }

  int Run(Context& context) override {
    return RunEach(context, inputs_, [&](Report& out) {
      const std::string& file = out.subject();
      tool::Loaded loaded;
      ResultCode result = tool::LoadFile(file, tool::Load::kWhole, &loaded);
      tool::LossReport report;
      // A failed load skips the judging and leaves the report as constructed, so the JSON fields
      // below can still be filled. The command takes no new text, hence the empty NewText.
      if (result == XIF_OK)
        result = tool::ReportLoss(loaded.block.get(), loaded.size, kind_, tool::NewText{}, &report);
      Json& json = out.json();
      json["file"] = file;
      json["edit"] = tool::EditName(kind_);
      json["result"] = ResultJson(result);
      json["maker_note_cut"] = report.maker_note_cut;
      json["loss"] = JsonLossItems(report);
      out.Fail(result);
      // The text output must stop here on a failure: the untouched report could pass for an empty
      // one and print "loses nothing" for a file that was never judged.
      if (result != XIF_OK) return;
      if (report.empty()) {
        out.Print("%s: the %s edit loses nothing\n", file.c_str(), tool::EditName(kind_));
      } else {
        out.Print("%s: the %s edit would lose %u item%s:\n", file.c_str(), tool::EditName(kind_),
                  static_cast<unsigned>(report.items.size()), report.items.size() == 1 ? "" : "s");
        out.Append(LossLines(report));
      }
    });
  }

  // Stays in force when --edit is absent, so it has to agree with the default named in the
  // option's help.
  tool::Edit kind_ = tool::Edit::kRewrite;
  Inputs inputs_;
};

const Register<Loss> kLoss{"loss", "show what an edit would drop, cut or break in a file",
                           "Every Exif edit rebuilds the file's Exif head from what the library keeps, so\n"
                           "whatever it does not keep disappears: tags it does not read, IFDs other than\n"
                           "the five it reads, strips beyond 384, texts beyond their room, the maker note\n"
                           "beyond 1280 bytes, segments the head splice drops. The command lists exactly\n"
                           "that for the edit given with --edit (rewrite when none is given), one line\n"
                           "per item, and changes nothing. Every editing command shows the same list and\n"
                           "refuses to write until --force accepts it. Files of the camera line lose\n"
                           "nothing."};

}  // namespace
}  // namespace molva::cli
