// cmd_head.cpp - "molva head": the head segments of a JPEG file and what an
// edit that rebuilds the Exif APP1 does with each of them.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "core/blocks.h"
#include "core/loader.h"
#include "molva.h"
#include "platform/platform.h"
#include "write/splice.h"

namespace molva::cli {
namespace {

std::string MarkerName(uint16_t marker) {
  switch (marker) {
    case 0xFFC0:
      return "SOF0";
    case 0xFFC4:
      return "DHT";
    case 0xFFDB:
      return "DQT";
    case 0xFFDD:
      return "DRI";
    case 0xFFDA:
      return "SOS";
    case 0xFFFE:
      return "COM";
    default:
      break;
  }
  char name[8];
  if (marker >= 0xFFE0 && marker <= 0xFFEF) {
    std::snprintf(name, sizeof name, "APP%u", marker - 0xFFE0u);
  } else {
    std::snprintf(name, sizeof name, "%04X", marker);
  }
  return name;
}

const char* ActionName(HeadAction action) {
  switch (action) {
    case HeadAction::kKept:
      return "kept";
    case HeadAction::kCarried:
      return "carried";
    case HeadAction::kReplaced:
      return "replaced";
    case HeadAction::kDropped:
      return "dropped";
    case HeadAction::kScan:
      return "scan";
  }
  return "";
}

// The identifier at the start of an APPn payload (up to its zero byte, at
// most 16 bytes), shown escaped.
std::string Identifier(const ByteView& image, const HeadSegment& s) {
  if (s.marker < 0xFFE0 || s.marker > 0xFFEF) return "";
  ByteView payload;
  if (!image.Sub(s.offset + 4, s.size - 4, &payload)) return "";
  char id[16] = {};
  size_t n = payload.CopyUpTo(0, sizeof id, id);
  return EscapeField(id, n);
}

class Head final : public Command {
  void Define(Options& o) override {
    o.Flag("--new-mpf", &new_mpf_, "the edit brings a new MPF APP2: the old one is replaced");
    o.Flag("--new-kmeta", &new_kmeta_, "the edit brings new KMETA APP5 segments: the old ones are replaced");
    o.Inputs(&inputs_);
  }

  int Run(Context& context) override {
    uint32_t replaced = 0;
    if (new_mpf_) replaced |= new_segment::kMpf;
    if (new_kmeta_) replaced |= new_segment::kKMeta;
    return RunEach(context, inputs_, [&](Report& report) {
      const std::string& file = report.subject();
      LoadedFile loaded;
      ResultCode result = Load(file.c_str(), LoadMode::kFile, &loaded);
      std::vector<HeadSegment> segments;
      uint32_t kept = 0;
      LockedBlock locked;
      ByteView image;
      if (result == XIF_OK) result = LockImage(loaded.block.get(), loaded.size, &locked);
      if (result == XIF_OK) {
        image = locked.View(loaded.size);
        result = ListHeadSegments(image, replaced, &segments);
        if (result == XIF_OK) result = KeptHeadSize(image, replaced, &kept);
      }
      report.Fail(result);
      Json& json = report.json();
      json["file"] = file;
      json["result"] = ResultJson(result);
      Json& list = json["segments"] = Json::array();
      for (const HeadSegment& s : segments) {
        list.push_back({{"offset", s.offset},
                        {"size", s.size},
                        {"marker", s.marker},
                        {"name", MarkerName(s.marker)},
                        {"identifier", Identifier(image, s)},
                        {"action", ActionName(s.action)}});
      }
      json["kept_bytes"] = kept;
      if (segments.empty() && result != XIF_OK) return;
      report.Print("%s:\n", file.c_str());
      for (const HeadSegment& s : segments) {
        report.Print("  %8u %6u  %-5s %-18s %s\n", s.offset, s.size, MarkerName(s.marker).c_str(),
                     Identifier(image, s).c_str(), ActionName(s.action));
      }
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
