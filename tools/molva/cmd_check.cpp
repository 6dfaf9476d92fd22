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

namespace molva::cli {
namespace {

// Judges each file of the list with one of four library checks and reports the outcome as text or
// JSON. The parsed options select a single mode for the whole run; for each item the mode goes to
// the matching library call, whose outputs are gathered in a plain struct, and one of two writers
// turns that into the report. An unreadable file is kept apart from a file that was read and did
// not pass: the first is an error on stderr, the second a result on stdout, and both make the exit
// status 1.
enum class Mode { kDetect, kFormat, kFormat3, kDcf };

// The has_ flags and dcf tell the writers which members the chosen mode fills; the others keep
// their zeros and must not be shown as findings. The warnings are shown in every mode.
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
  // Declared outside the if because the checks below read the block through it; it has to live
  // until the switch is done.
  std::unique_ptr<FileBlock> loaded;
  if (memory) {
    loaded = std::make_unique<FileBlock>(file);
    if (loaded->result() != XIF_OK) {
      v.result = loaded->result();
      // Leaves before any has_ flag is set, so a failed load reports no format type or file kind.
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
      // The asked type is echoed in the verdict, also when the file fails against it; only kDetect
      // reports a type found in the file.
      v.format_type = format_type;
      v.result = memory ? CheckXIFLoadableMem(loaded->block(), loaded->size(), format_type, &v.warnings,
                                              &v.file_kind)
                        : CheckXIFLoadableFile(name, format_type, &v.warnings, &v.file_kind);
      break;
    case Mode::kFormat3: {
      // This check writes 16 bits, so it gets a variable of its own, which is then widened into
      // the 32-bit member.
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

// Results that say the file could not be read at all, rather than a
// verdict on what it holds.
bool Unread(ResultCode code) {
  // A code listed here goes to stderr through Fail and suppresses the text verdict; a code left
  // out is printed on stdout as a judgement of the file.
  return code == XIF_ERR_OPEN || code == XIF_ERR_READ || code == XIF_ERR_TOO_LARGE ||
         code == XIF_ERR_MEMORY || code == XIF_ERR_BUSY;
}

void PrintVerdict(Report& report, const Verdict& v) {
  report.Print("%s: %s\n", report.subject().c_str(), DescribeResult(v.result).c_str());
  if (v.has_format_type) report.Print("  format type: %u\n", v.format_type);
  if (v.has_kind) report.Print("  file kind: %u (%s)\n", v.file_kind, FileKindName(v.file_kind));
  if (v.dcf) {
    report.Print("  status: %u\n", v.status);
    report.Print("  frame: %" PRIu32 " x %" PRIu32 ", sampling %s (%" PRIu32 ")\n", v.information[0],
                 v.information[1], SamplingName(v.information[2]), v.information[2]);
  }
  report.Append(WarningLines(v.warnings));
}

// Unlike the text form this also runs for unread files, so every item has its object with a
// result.
void JsonVerdict(Json& json, const std::string& file, const Verdict& v) {
  json["file"] = file;
  json["result"] = ResultJson(v.result);
  if (v.has_format_type) json["format_type"] = v.format_type;
  if (v.has_kind) {
    json["file_kind"] = v.file_kind;
    json["file_kind_name"] = FileKindName(v.file_kind);
  }
  if (v.dcf) {
    json["status"] = v.status;
    json["width"] = v.information[0];
    json["height"] = v.information[1];
    json["sampling"] = v.information[2];
  }
  json["warnings"] = v.warnings;
  json["warning_bits"] = JsonWarnings(v.warnings);
}

class CheckCommand final : public Command {
  void Define(Options& o) override {
    o.OneOf("--format", "N", &format_type_, {3, 4, 5, 7, 8, 9, 10, 256},
            "judge against format type N (3, 4, 5, 7, 8, 9, 10 or 256)", &has_format_);
    o.Flag("--format3", &format3_, "the format-3 check of a JPEG (16-bit warnings)");
    o.Flag("--dcf", &dcf_, "the DCF 98 check of a JPEG: status, frame size and sampling");
    o.Flag("--memory", &memory_,
           "load each file whole and use the memory forms (which also identify combined picture-and-sound "
           "files; no place checks)");
    o.Inputs(&inputs_);
    // Without this rule, Run would silently prefer --format, then --format3, then --dcf. --memory
    // is left out because it combines with each of them.
    o.Exclusive({{"--format", &has_format_}, {"--format3", &format3_}, {"--dcf", &dcf_}});
  }

  int Run(Context& context) override {
    const Mode mode = has_format_ ? Mode::kFormat
                      : format3_  ? Mode::kFormat3
                      : dcf_      ? Mode::kDcf
                                  : Mode::kDetect;
    // Items may run on several threads: the lambda only reads the command's members and writes to
    // its own report.
    return RunEach(context, inputs_, [&](Report& report) {
      const Verdict v = Check(report.subject(), mode, format_type_, memory_);
      if (Unread(v.result)) {
        report.Fail(v.result);
      } else if (v.result != XIF_OK) {
        // For example, result 37 (XIF_ERR_FORMAT) is not in Unread, so it lands here: nothing goes
        // to stderr, the verdict is still written below, and the run ends with status 1.
        report.Failed();  // the verdict is the result
      }
      if (!report.text()) {
        JsonVerdict(report.json(), report.subject(), v);
      } else if (!Unread(v.result)) {
        PrintVerdict(report, v);
      }
    });
  }

  uint16_t format_type_ = 0;
  bool has_format_ = false, format3_ = false, dcf_ = false, memory_ = false;
  Inputs inputs_;
};

const Register<CheckCommand> kCheck{
    "check", "identify files and check them against the rules of their format type",
    "Without options the format type is detected (the first rule set the file\n"
    "satisfies without warnings; 0 when none does) and reported with the file\n"
    "kind; a DCF JPEG is also judged by its place (DCIM folder at the root of the\n"
    "drive, DCF file name). Every warning bit is shown in words. The verdict goes\n"
    "to stdout; a file that cannot be read is reported on stderr. The exit status\n"
    "is 0 only when every file passes."};

}  // namespace
}  // namespace molva::cli
