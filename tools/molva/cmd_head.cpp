// cmd_head.cpp - "molva head": the head segments of a JPEG file and what an
// edit that rebuilds the Exif APP1 does with each of them.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "library.h"
#include "molva.h"

namespace molva::cli {
namespace {

// Loads each JPEG file, has tool::ListHead split its head into segments with the action an edit
// would take on each, and reports that list with the count of kept bytes. The two flags only tell
// ListHead what the edit would bring. JSON and text are both filled from the same segments vector,
// and Run goes on to them after a failure too.
class Head final : public Command {
  void Define(Options& o) override {
    o.Flag("--new-mpf", &new_mpf_, "the edit brings a new MPF APP2: the old one is replaced");
    o.Flag("--new-kmeta", &new_kmeta_, "the edit brings new KMETA APP5 segments: the old ones are replaced");
    o.Inputs(&inputs_);
  }

  int Run(Context& context) override {
    return RunEach(context, inputs_, [&](Report& report) {
      const std::string& file = report.subject();
      tool::Loaded loaded;
      ResultCode result = tool::LoadFile(file, tool::Load::kFile, &loaded);
      std::vector<tool::HeadSegment> segments;
      // Stays 0 when loading fails, and goes into the JSON like that.
      uint32_t kept = 0;
      if (result == XIF_OK) {
        result = tool::ListHead(loaded.block.get(), loaded.size, new_mpf_, new_kmeta_, &segments, &kept);
      }
      report.Fail(result);
      Json& json = report.json();
      json["file"] = file;
      json["result"] = ResultJson(result);
      // Made an array before the loop, so a file without segments has an empty list and not a
      // missing key.
      Json& list = json["segments"] = Json::array();
      for (const tool::HeadSegment& s : segments) {
        list.push_back({{"offset", s.offset},
                        {"size", s.size},
                        {"marker", s.marker},
                        {"name", s.name},
                        {"identifier", s.identifier},
                        {"action", s.action}});
      }
      json["kept_bytes"] = kept;
      // If ListHead fails after filling in some segments, these are still printed; only an error
      // with nothing to list ends here.
      if (segments.empty() && result != XIF_OK) return;
      report.Print("%s:\n", file.c_str());
      for (const tool::HeadSegment& s : segments) {
        report.Print("  %8u %6u  %-5s %-18s %s\n", s.offset, s.size, s.name.c_str(), s.identifier.c_str(),
                     s.action);
      }
      // The total is printed only after full success, although the JSON has "kept_bytes" either
      // way.
      if (result == XIF_OK) report.Print("  kept in front of the scan data: %u bytes\n", kept);
    });
  }

  bool new_mpf_ = false, new_kmeta_ = false;
  Inputs inputs_;
};
const Register<Head> kHead{
    "head", "list a JPEG file's head segments and what an Exif edit keeps of them",
    "Each segment from SOI to SOS is shown with its offset, size, marker, identifier\n"
    "and what rebuilding the head with a new Exif APP1 does with it: kept (the tables,\n"
    "in their order), carried (APPn and COM segments, right behind the new ones),\n"
    "replaced (the old Exif APP1, and what the options name), dropped (other\n"
    "markers), scan (SOS and everything behind it)."};

}  // namespace
}  // namespace molva::cli
