// cmd_date.cpp - "molva date": the recording date and time of files, read,
// set or (AVI) deleted through the date exports.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "dates.h"
#include "edit_guard.h"
#include "molva.h"
#include "reading.h"

namespace molva::cli {
namespace {

class Date final : public Command {
  void Define(Options& o) override {
    o.Value(
        "--set", "DATE",
        "write the date into each file (YYYY-MM-DD hh:mm:ss, YYYY:MM:DD hh:mm:ss or YYYY-MM-DDThh:mm:ss): "
        "JPEG, TIFF of format type 4, WAVE and AVI files (a format type 8 AVI file without an IDIT chunk "
        "gets one; a format type 8 WAVE file gets room for it)",
        &set_, [this](const std::string& option, const std::string& text) {
          const std::string error = ParseDate(text, &date_);
          return error.empty() ? error : option + ": " + error;
        });
    o.Flag("--delete", &delete_, "remove the IDIT chunk that --set added to a format type 8 AVI file");
    o.Edits(&edit_);
    o.Inputs(&inputs_);
    o.Exclusive({{"--set", &set_}, {"--delete", &delete_}});
  }

  int Run(Context& context) override {
    return RunEach(context, inputs_, [&](Report& report) {
      const std::string& file = report.subject();
      Json& json = report.json();
      json["file"] = file;
      if (set_ || delete_) {
        // Through the guard: the memory forms of the setters, on the image
        // it loaded.
        const EditRequest request(set_ ? EditKind::kDate : EditKind::kDeleteDate,
                                  set_ ? DateText(date_) : "no date", [&](MemBlock* block, uint32_t* size) {
                                    return set_ ? PutXIFDateTimeMem(block, size, &date_)
                                                : DelDateTimeMem(block, size);
                                  });
        const EditOutcome edit = GuardedEdit(report, edit_, file, request);
        JsonEditOutcome(json, edit);
        if (set_) json["set"] = DateText(date_);
        if (delete_) json["deleted"] = edit.Done();
        // The guard has told of a refusal, a dry run or a failure.
        if (edit.Done() && set_) report.Print("%s: date set to %s\n", file.c_str(), DateText(date_).c_str());
        if (edit.Done() && delete_) report.Print("%s: date deleted\n", file.c_str());
        return;
      }
      DateTimeDesc read{};
      const ResultCode result = tool::GetXIFDateTimeFile(file.c_str(), &read, ReadingOf(context));
      // Without a date in a sound or movie file the reader gives 34 with
      // the file's last-write time.
      const bool shown = !IsZeroDate(read);
      json["result"] = ResultJson(result);
      json["date"] = shown ? Json(DateText(read)) : Json();
      json["from_file_time"] = shown && result != XIF_OK;
      report.Fail(result);
      if (result == XIF_OK) {
        report.Print("%s: %s\n", file.c_str(), DateText(read).c_str());
      } else if (shown) {
        report.Print("%s: file time %s\n", file.c_str(), DateText(read).c_str());
      }
    });
  }

  DateTimeDesc date_{};
  bool set_ = false, delete_ = false;
  EditOptions edit_;
  Inputs inputs_;
};

const Register<Date> kDate{"date", "show, set or delete the recording date of files",
                           "Reading shows the date of each file: Exif DateTimeOriginal of JPEG and TIFF\n"
                           "files (IFD0 DateTime for RGB TIFF), ICRD and etim of WAVE files, the IDIT\n"
                           "chunk of AVI files. A sound or movie file without a date answers 34 and\n"
                           "shows its last-write time instead (\"FILE: file time ...\").\n"
                           "Each file is handled on its own; a failed edit leaves the file as it was."};

}  // namespace
}  // namespace molva::cli
