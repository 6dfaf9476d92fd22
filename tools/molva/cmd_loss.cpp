// cmd_loss.cpp - "molva loss": what an edit would drop, cut or break in a
// file, without editing it.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "core/blocks.h"
#include "core/container.h"
#include "core/loader.h"
#include "edit_guard.h"
#include "molva.h"
#include "write/loss_report.h"

namespace molva::cli {
namespace {

// Works out, for each file given, what a chosen edit would cost it, and writes nothing to the
// file. The edit's name becomes an EditKind; each file is then loaded whole and locked, its
// container is detected, and PlanEdit and ReportLoss turn kind and container into a list of lost
// items. The list is printed as text or JSON through the same helpers in both success and failure
// handling of ForEachFile.
int RunLoss(Context& context, Args& args) {
  bool given = false;
  const std::string name = args.Value("edit", &given);
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  EditKind kind = EditKind::kRewrite;
  if ((given && !ParseEditName(name, &kind)) || files.empty()) {
    // The condition above also holds when no file was given, so the name is parsed again to add
    // this line just for an unknown edit.
    if (given && !ParseEditName(name, &kind)) std::fprintf(context.err, "molva: no edit %s\n", name.c_str());
    std::fprintf(context.err, "usage: molva loss FILE... [--edit %s] [--json]\n", EditNames().c_str());
    return kExitUsage;
  }
  return ForEachFile(context, files, [&](Json& json, const std::string& file) {
    LoadedFile loaded;
    ResultCode result = Load(file.c_str(), LoadMode::kWhole, &loaded);
    LossReport report;
    if (result == XIF_OK) {
      // The view points into the locked block, so it is used within the scope of the lock. The
      // report is declared outside because printing happens afterwards.
      LockedBlock locked;
      result = LockImage(loaded.block.get(), loaded.size, &locked);
      if (result == XIF_OK) {
        const ByteView image = locked.View(loaded.size);
        result = ReportLoss(image, PlanEdit(kind, DetectContainer(image)), &report);
      }
    }
    if (context.json) {
      // A failed file gets an object too, so "result" has to be read before the loss list.
      json.BeginObject();
      json.Key("file").String(file);
      json.Key("edit").String(EditName(kind));
      json.Key("result").Result(result);
      json.Key("maker_note_cut").Bool(report.maker_note_cut);
      json.Key("loss");
      JsonLossItems(json, report);
      json.EndObject();
    } else if (result != XIF_OK) {
      PrintResult(context, file, result);
    } else if (report.empty()) {
      std::fprintf(context.out, "%s: the %s edit loses nothing\n", file.c_str(), EditName(kind));
    } else {
      std::fprintf(context.out, "%s: the %s edit would lose %u item%s:\n", file.c_str(), EditName(kind),
                   static_cast<unsigned>(report.items.size()), report.items.size() == 1 ? "" : "s");
      PrintLossItems(context, report);
    }
    // Finding losses still counts as success; just a failure to load or examine the file does not.
    return result == XIF_OK;
  });
}

// The edit names are listed by hand here, while the usage message takes them from EditNames(), so
// a new edit has to be added to this text.
const Register kLoss{
    {"loss",
     "FILE... [--edit rewrite|date|date-delete|memo|rotate|related|clip|kmeta|kmeta-long|segorder|modify] "
     "[--json]",
     "show what an edit would drop, cut or break in a file",
     "Every Exif edit rebuilds the file's Exif head from what the library keeps, so\n"
     "whatever it does not keep disappears: tags it does not read, IFDs other than\n"
     "the five it reads, strips beyond 384, texts beyond their room, the maker note\n"
     "beyond 1280 bytes, segments the head splice drops. The command lists exactly\n"
     "that for the edit given with --edit (rewrite when none is given), one line\n"
     "per item, and changes nothing. Every editing command shows the same list and\n"
     "refuses to write until --force accepts it. Files of the camera line lose\n"
     "nothing.",
     &RunLoss}};

}  // namespace
}  // namespace molva::cli
