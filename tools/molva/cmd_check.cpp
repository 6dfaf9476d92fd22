// cmd_check.cpp - "molva check": identification and validation of files:
// the detected (or the asked) format type, the file kind, the result and
// every warning bit in words.
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "describe.h"
#include "molva.h"
#include "number_args.h"

namespace molva::cli {
namespace {

enum class Mode { kDetect, kFormat, kFormat3, kDcf };

struct Verdict {
  ResultCode result = XIF_OK;
  bool has_format_type = false;
  uint16_t format_type = 0;
  bool has_kind = false;
  uint16_t file_kind = 0;
  uint32_t warnings = 0;
  bool dcf = false;
  uint16_t status = 0;
  uint32_t information[3] = {};
};

Verdict Check(const std::string& file, Mode mode, uint16_t format_type, bool memory) {
  Verdict v;
  std::unique_ptr<FileBlock> loaded;
  if (memory) {
    loaded = std::make_unique<FileBlock>(file);
    if (loaded->result() != XIF_OK) {
      v.result = loaded->result();
      return v;
    }
  }
  const char* name = file.c_str();
  switch (mode) {
    case Mode::kDetect:
      v.has_format_type = v.has_kind = true;
      v.result =
          memory ? CheckXIFMemEx(loaded->block(), loaded->size(), &v.format_type, &v.warnings, &v.file_kind)
                 : CheckXIFFileEx(name, &v.format_type, &v.warnings, &v.file_kind);
      break;
    case Mode::kFormat:
      v.has_format_type = v.has_kind = true;
      v.format_type = format_type;
      v.result = memory ? CheckXIFLoadableMem(loaded->block(), loaded->size(), format_type, &v.warnings,
                                              &v.file_kind)
                        : CheckXIFLoadableFile(name, format_type, &v.warnings, &v.file_kind);
      break;
    case Mode::kFormat3: {
      uint16_t warnings = 0;
      v.result =
          memory ? CheckXIFMem(loaded->block(), loaded->size(), &warnings) : CheckXIFFile(name, &warnings);
      v.warnings = warnings;
      break;
    }
    case Mode::kDcf:
      v.dcf = true;
      v.result = memory
                     ? CheckDCF98Mem(loaded->block(), loaded->size(), &v.status, &v.warnings, v.information)
                     : CheckDCF98File(name, &v.status, &v.warnings, v.information);
      break;
  }
  return v;
}

const char* SamplingName(uint32_t code) { return code == 422 ? "4:2:2" : code == 420 ? "4:2:0" : "other"; }

void PrintVerdict(Context& context, const std::string& file, const Verdict& v) {
  PrintResult(context, file, v.result);
  if (v.has_format_type) std::fprintf(context.out, "  format type: %u\n", v.format_type);
  if (v.has_kind) std::fprintf(context.out, "  file kind: %u (%s)\n", v.file_kind, FileKindName(v.file_kind));
  if (v.dcf) {
    std::fprintf(context.out, "  status: %u\n", v.status);
    std::fprintf(context.out, "  frame: %" PRIu32 " x %" PRIu32 ", sampling %s (%" PRIu32 ")\n",
                 v.information[0], v.information[1], SamplingName(v.information[2]), v.information[2]);
  }
  PrintWarnings(context, v.warnings);
}

void JsonVerdict(Json& json, const std::string& file, const Verdict& v) {
  json.BeginObject();
  json.Key("file").String(file);
  json.Key("result").Result(v.result);
  if (v.has_format_type) json.Key("format_type").Unsigned(v.format_type);
  if (v.has_kind) {
    json.Key("file_kind").Unsigned(v.file_kind);
    json.Key("file_kind_name").String(FileKindName(v.file_kind));
  }
  if (v.dcf) {
    json.Key("status").Unsigned(v.status);
    json.Key("width").Unsigned(v.information[0]);
    json.Key("height").Unsigned(v.information[1]);
    json.Key("sampling").Unsigned(v.information[2]);
  }
  json.Key("warnings").Unsigned(v.warnings);
  json.Key("warning_bits");
  JsonWarnings(json, v.warnings);
  json.EndObject();
}

int RunCheck(Context& context, Args& args) {
  bool has_format = false;
  std::string format_text = args.Value("format", &has_format);
  bool format3 = args.Flag("format3");
  bool dcf = args.Flag("dcf");
  bool memory = args.Flag("memory");
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  uint16_t format_type = 0;
  if (files.empty() || (has_format && !ParseFormatType(format_text, &format_type)) ||
      int{has_format} + int{format3} + int{dcf} > 1) {
    std::fprintf(context.err,
                 "usage: molva check FILE... [--format N | --format3 | --dcf] [--memory] [--json]\n");
    return kExitUsage;
  }
  Mode mode = has_format ? Mode::kFormat : format3 ? Mode::kFormat3 : dcf ? Mode::kDcf : Mode::kDetect;

  return ForEachFile(context, files, [&](Json& json, const std::string& file) {
    Verdict v = Check(file, mode, format_type, memory);
    const bool ok = v.result == XIF_OK;
    if (context.json) {
      JsonVerdict(json, file, v);
    } else {
      PrintVerdict(context, file, v);
    }
    return ok;
  });
}

const Register kCheck{{"check", "FILE... [--format N | --format3 | --dcf] [--memory] [--json]",
                       "identify files and check them against the rules of their format type",
                       "Without options the format type is detected (the first rule set the file\n"
                       "satisfies without warnings; 0 when none does) and reported with the file\n"
                       "kind; a DCF JPEG is also judged by its place (DCIM folder at the root of the\n"
                       "drive, DCF file name). Every warning bit is shown in words.\n"
                       "  --format N   judge against format type N (3, 4, 5, 7, 8, 9, 10 or 256)\n"
                       "  --format3    the format-3 check of a JPEG (16-bit warnings)\n"
                       "  --dcf        the DCF 98 check of a JPEG: status, frame size and sampling\n"
                       "  --memory     load each file whole and use the memory forms (which also\n"
                       "               identify combined picture-and-sound files; no place checks)",
                       &RunCheck}};

}  // namespace
}  // namespace molva::cli
