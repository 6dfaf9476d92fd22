// cmd_template.cpp - "molva template": the Exif block a new file of a format
// type starts with: the default record template applied to empty records
// and serialised, shown IFD by IFD and optionally written to a file.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "library.h"
#include "molva.h"

namespace molva::cli {
namespace {

// Builds a format type's default block through tool::MakeTemplate, writes it to a file if asked,
// and lists the layout that came back with it. The check set up in Define turns the FORMAT text
// into format_type_ before Run uses it. Run fills the JSON first and prints the text after,
// walking the same five IFDs each time. The type names here serve both listings.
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
    // Numbers without a case, such as 6 and 8, show as "?" and the listing goes on.
    default:
      return "?";
  }
}

// Both tables are indexed by the position in layout.ifds, so their order must match it and each
// other; a swap would label one IFD with another's name.
const char* const kIfdNames[5] = {"IFD0", "Exif IFD", "GPS IFD", "Interoperability IFD", "IFD1"};
const char* const kIfdKeys[5] = {"ifd0", "exif", "gps", "interoperability", "ifd1"};

class Template final : public Command {
  void Define(Options& o) override {
    o.Flag("--tiff", &tiff_, "the TIFF template and a TIFF head instead of an APP1 segment");
    o.Text("--out", "FILE", &out_, "also write the block to FILE", &has_out_);
    o.Argument("FORMAT", &format_text_, "3, 4, 5, 7 or 256 for JPEG; 4 with --tiff");
    o.Check([this] {
      // An empty name would otherwise count as given, since has_out_ records the option and not
      // its text.
      if (has_out_ && out_.empty()) return std::string("--out takes a file name");
      // A number the templates do not know is passed on, so that the
      // library's result shows.
      char* end = nullptr;
      const unsigned long v = std::strtoul(format_text_.c_str(), &end, 10);
      // Each test catches what strtoul lets through. Empty text leaves end on the terminator, as a
      // full parse does; "7x" stops at the x; 65536 would become 0 in the cast below; and a
      // leading minus is accepted and negated as unsigned.
      if (format_text_.empty() || *end != '\0' || v > 0xFFFF || format_text_[0] == '-') {
        return "FORMAT is a format type (3, 4, 5, 7 or 256), not \"" + format_text_ + "\"";
      }
      format_type_ = static_cast<uint16_t>(v);
      return std::string();
    });
  }

  int Run(Context& context) override {
    return RunOne(context, "template " + format_text_, [&](Report& report) {
      tool::Block block;
      uint32_t size = 0;
      tool::TemplateBlock layout;
      ResultCode result = tool::MakeTemplate(format_type_, tiff_, &block, &size, &layout);
      // A failed write replaces the result, while block and layout stay filled.
      if (result == XIF_OK && has_out_) result = tool::WriteFile(block.get(), size, out_);
      report.Fail(result);
      Json& json = report.json();
      json["format_type"] = format_type_;
      json["kind"] = tiff_ ? "tiff-head" : "app1";
      json["result"] = ResultJson(result);
      // The block is tested here, not the result, so a template that was made but could not be
      // written still gets its layout into the JSON. The text listing waits for XIF_OK further
      // down.
      if (!block) return;
      json["size"] = size;
      json["tiff_header_at"] = layout.tiff_header_at;
      for (int i = 0; i < 5; ++i) {
        const tool::TemplateIfd& ifd = layout.ifds[i];
        if (!ifd.written) continue;
        Json entries = Json::array();
        for (const tool::TemplateEntry& entry : ifd.entries) {
          // A value_offset of 0 marks a value held in the entry itself, and becomes null in the
          // JSON.
          entries.push_back({{"tag", entry.tag},
                             {"type", TypeName(entry.type)},
                             {"count", entry.count},
                             {"value_offset", entry.value_offset == 0 ? Json() : Json(entry.value_offset)}});
        }
        json[kIfdKeys[i]] = {{"offset", ifd.offset}, {"size", ifd.size}, {"entries", std::move(entries)}};
      }
      json["free_area_size"] = layout.free_area_size;
      if (result != XIF_OK) return;
      report.Print("%s of format type %u: %u bytes, TIFF header at %u\n",
                   tiff_ ? "TIFF head" : "APP1 segment", format_type_, size, layout.tiff_header_at);
      for (int i = 0; i < 5; ++i) {
        const tool::TemplateIfd& ifd = layout.ifds[i];
        if (!ifd.written) continue;
        report.Print("%s at %u, %u bytes, %zu entries\n", kIfdNames[i], ifd.offset, ifd.size,
                     ifd.entries.size());
        for (const tool::TemplateEntry& entry : ifd.entries) {
          // The line is finished in two steps: a value in the entry ends it here, while "at "
          // leaves it open for the offset printed next.
          report.Print("  tag %5u %-9s count %4u  %s", entry.tag, TypeName(entry.type), entry.count,
                       entry.value_offset == 0 ? "in the entry\n" : "at ");
          if (entry.value_offset != 0) report.Print("%u\n", entry.value_offset);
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
