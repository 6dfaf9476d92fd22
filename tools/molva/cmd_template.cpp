// cmd_template.cpp - "molva template": the Exif block a new file of a format
// type starts with: the default record template applied to empty records
// and serialised, shown IFD by IFD and optionally written to a file.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "core/blocks.h"
#include "core/loader.h"
#include "core/records.h"
#include "core/templates.h"
#include "molva.h"
#include "write/exif_writer.h"

namespace molva::cli {
namespace {

const char* TypeName(uint16_t type) {
  switch (type) {
    case 1:
      return "BYTE";
    case 2:
      return "ASCII";
    case 3:
      return "SHORT";
    case 4:
      return "LONG";
    case 5:
      return "RATIONAL";
    case 7:
      return "UNDEFINED";
    case 9:
      return "SLONG";
    case 10:
      return "SRATIONAL";
    default:
      return "?";
  }
}

const char* const kIfdNames[kLayoutIfds] = {"IFD0", "Exif IFD", "GPS IFD", "Interoperability IFD", "IFD1"};
const char* const kIfdKeys[kLayoutIfds] = {"ifd0", "exif", "gps", "interoperability", "ifd1"};

struct Parts {
  TiffScanState scan;
  TiffRecord record;
};

class Template final : public Command {
  void Define(Options& o) override {
    o.Flag("--tiff", &tiff_, "the TIFF template and a TIFF head instead of an APP1 segment");
    o.Text("--out", "FILE", &out_, "also write the block to FILE", &has_out_);
    o.Argument("FORMAT", &format_text_, "3, 4, 5, 7 or 256 for JPEG; 4 with --tiff");
    o.Check([this] {
      if (has_out_ && out_.empty()) return std::string("--out takes a file name");
      // A number the templates do not know is passed on, so that the
      // library's result shows.
      char* end = nullptr;
      const unsigned long v = std::strtoul(format_text_.c_str(), &end, 10);
      if (format_text_.empty() || *end != '\0' || v > 0xFFFF || format_text_[0] == '-') {
        return "FORMAT is a format type (3, 4, 5, 7 or 256), not \"" + format_text_ + "\"";
      }
      format_type_ = static_cast<uint16_t>(v);
      return std::string();
    });
  }

  int Run(Context& context) override {
    return RunOne(context, "template " + format_text_, [&](Report& report) {
      auto parts = std::make_unique<Parts>();
      ResultCode result = tiff_ ? ApplyTiffTemplate(format_type_, parts->scan, parts->record)
                                : ApplyJpegTemplate(format_type_, parts->scan, parts->record);
      MemBlock block = 0;
      uint32_t size = 0;
      ExifLayout layout{};
      if (result == XIF_OK) {
        result = BuildExifBlock(&block, &size, tiff_ ? kExifTiffHeadMode : kExifApp1Mode, parts->scan,
                                parts->record, 0, 0, &layout);
      }
      OwnedBlock owned(block);
      if (result == XIF_OK && has_out_) result = WriteBlockToFile(block, size, out_.c_str());
      report.Fail(result);
      Json& json = report.json();
      json["format_type"] = format_type_;
      json["kind"] = tiff_ ? "tiff-head" : "app1";
      json["result"] = ResultJson(result);
      if (block == 0) return;
      json["size"] = size;
      json["tiff_header_at"] = layout.TiffHeaderStart;
      for (int i = 0; i < kLayoutIfds; ++i) {
        const ExifLayoutIfd& ifd = layout.Ifds[i];
        if (!ifd.Written) continue;
        Json entries = Json::array();
        for (uint32_t e = 0; e < ifd.EntryCount; ++e) {
          const ExifLayoutEntry& entry = ifd.Entries[e];
          entries.push_back({{"tag", entry.Tag},
                             {"type", TypeName(entry.Type)},
                             {"count", entry.Count},
                             {"value_offset", entry.ValueOffset == 0 ? Json() : Json(entry.ValueOffset)}});
        }
        json[kIfdKeys[i]] = {{"offset", ifd.Offset}, {"size", ifd.Size}, {"entries", std::move(entries)}};
      }
      json["free_area_size"] = layout.FreeAreaSize;
      if (result != XIF_OK) return;
      report.Print("%s of format type %u: %u bytes, TIFF header at %u\n",
                   tiff_ ? "TIFF head" : "APP1 segment", format_type_, size, layout.TiffHeaderStart);
      for (int i = 0; i < kLayoutIfds; ++i) {
        const ExifLayoutIfd& ifd = layout.Ifds[i];
        if (!ifd.Written) continue;
        report.Print("%s at %u, %u bytes, %u entries\n", kIfdNames[i], ifd.Offset, ifd.Size, ifd.EntryCount);
        for (uint32_t e = 0; e < ifd.EntryCount; ++e) {
          const ExifLayoutEntry& entry = ifd.Entries[e];
          report.Print("  tag %5u %-9s count %4u  %s", entry.Tag, TypeName(entry.Type), entry.Count,
                       entry.ValueOffset == 0 ? "in the entry\n" : "at ");
          if (entry.ValueOffset != 0) report.Print("%u\n", entry.ValueOffset);
        }
      }
      if (has_out_) report.Print("written to %s\n", out_.c_str());
    });
  }

  std::string out_, format_text_;
  bool tiff_ = false, has_out_ = false;
  uint16_t format_type_ = 0;
};

const Register<Template> kTemplate{
    "template", "show the Exif block a new file of a format type starts with",
    "The default record template of the format type is applied to empty records and\n"
    "serialised; every IFD is shown with its entries (tag, type, count, and where the\n"
    "value lies, counted from the TIFF header)."};

}  // namespace
}  // namespace molva::cli
