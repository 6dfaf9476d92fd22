// cmd_template.cpp - "molva template": the Exif block a new file of a format
// type starts with: the default record template applied to empty records
// and serialised, shown IFD by IFD and optionally written to a file.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "core/blocks.h"
#include "core/loader.h"
#include "core/records.h"
#include "core/templates.h"
#include "molva.h"
#include "number_args.h"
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

int RunTemplate(Context& context, Args& args) {
  const bool tiff = args.Flag("tiff");
  bool has_out = false;
  const std::string out = args.Value("out", &has_out);
  std::vector<std::string> positional;
  if (!args.Finish(&positional)) return kExitUsage;
  uint16_t format_type = 0;
  if (positional.size() != 1 || !ParseFormatType(positional[0], &format_type) || (has_out && out.empty())) {
    std::fprintf(context.err, "usage: molva template FORMAT [--tiff] [--out FILE] [--json]\n");
    return kExitUsage;
  }

  auto parts = std::make_unique<Parts>();
  ResultCode result = tiff ? ApplyTiffTemplate(format_type, parts->scan, parts->record)
                           : ApplyJpegTemplate(format_type, parts->scan, parts->record);
  MemBlock block = 0;
  uint32_t size = 0;
  ExifLayout layout{};
  if (result == XIF_OK) {
    result = BuildExifBlock(&block, &size, tiff ? kExifTiffHeadMode : kExifApp1Mode, parts->scan,
                            parts->record, 0, 0, &layout);
  }
  OwnedBlock owned(block);
  if (result == XIF_OK && has_out) result = WriteBlockToFile(block, size, out.c_str());

  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("format_type").Unsigned(format_type);
    json.Key("kind").String(tiff ? "tiff-head" : "app1");
    json.Key("result").Result(result);
    if (block != 0) {
      json.Key("size").Unsigned(size);
      json.Key("tiff_header_at").Unsigned(layout.TiffHeaderStart);
      for (int i = 0; i < kLayoutIfds; ++i) {
        const ExifLayoutIfd& ifd = layout.Ifds[i];
        if (!ifd.Written) continue;
        json.Key(kIfdKeys[i]).BeginObject();
        json.Key("offset").Unsigned(ifd.Offset);
        json.Key("size").Unsigned(ifd.Size);
        json.Key("entries").BeginArray();
        for (uint32_t e = 0; e < ifd.EntryCount; ++e) {
          const ExifLayoutEntry& entry = ifd.Entries[e];
          json.BeginObject();
          json.Key("tag").Unsigned(entry.Tag);
          json.Key("type").String(TypeName(entry.Type));
          json.Key("count").Unsigned(entry.Count);
          json.Key("value_offset");
          if (entry.ValueOffset == 0) {
            json.Null();
          } else {
            json.Unsigned(entry.ValueOffset);
          }
          json.EndObject();
        }
        json.EndArray();
        json.EndObject();
      }
      json.Key("free_area_size").Unsigned(layout.FreeAreaSize);
    }
    json.EndObject();
    json.Finish();
  } else if (result != XIF_OK) {
    PrintResult(context, "template " + positional[0], result);
  } else {
    std::fprintf(context.out, "%s of format type %u: %u bytes, TIFF header at %u\n",
                 tiff ? "TIFF head" : "APP1 segment", format_type, size, layout.TiffHeaderStart);
    for (int i = 0; i < kLayoutIfds; ++i) {
      const ExifLayoutIfd& ifd = layout.Ifds[i];
      if (!ifd.Written) continue;
      std::fprintf(context.out, "%s at %u, %u bytes, %u entries\n", kIfdNames[i], ifd.Offset, ifd.Size,
                   ifd.EntryCount);
      for (uint32_t e = 0; e < ifd.EntryCount; ++e) {
        const ExifLayoutEntry& entry = ifd.Entries[e];
        std::fprintf(context.out, "  tag %5u %-9s count %4u  %s", entry.Tag, TypeName(entry.Type),
                     entry.Count, entry.ValueOffset == 0 ? "in the entry\n" : "at ");
        if (entry.ValueOffset != 0) std::fprintf(context.out, "%u\n", entry.ValueOffset);
      }
    }
    if (has_out) std::fprintf(context.out, "written to %s\n", out.c_str());
  }
  return result == XIF_OK ? kExitOk : kExitFailed;
}

const Register kTemplate{{"template", "FORMAT [--tiff] [--out FILE] [--json]",
                          "show the Exif block a new file of a format type starts with",
                          "The default record template of the format type is applied to empty records and\n"
                          "serialised; every IFD is shown with its entries (tag, type, count, and where the\n"
                          "value lies, counted from the TIFF header).\n"
                          "  FORMAT       3, 4, 5, 7 or 256 for JPEG; 4 with --tiff\n"
                          "  --tiff       the TIFF template and a TIFF head instead of an APP1 segment\n"
                          "  --out FILE   also write the block to FILE",
                          &RunTemplate}};

}  // namespace
}  // namespace molva::cli
