// cmd_date.cpp - "molva date": the recording date and time of files, read,
// set, shifted or (AVI) deleted through the date exports.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "dates.h"
#include "edit_guard.h"
#include "library.h"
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
    o.Value("--shift", "SHIFT",
            "move the date of each file by SHIFT: +h:mm[:ss] or -h:mm[:ss], +N days, or both (\"-2 days "
            "1:30\"); the sign goes first and applies to the whole shift",
            &shift_, [this](const std::string& option, const std::string& text) {
              const std::string error = ParseShift(text, &shift_seconds_);
              return error.empty() ? error : option + ": " + error;
            });
    o.Flag("--delete", &delete_, "remove the IDIT chunk that --set added to a format type 8 AVI file");
    o.Edits(&edit_);
    o.Inputs(&inputs_);
    o.Exclusive({{"--set", &set_}, {"--shift", &shift_}, {"--delete", &delete_}});
  }

  // Why the date cannot be shifted ("" when it can), and the new date.
  std::string Shifted(ResultCode read_result, const DateTimeDesc& old_date, DateTimeDesc* new_date) const {
    // A sound or movie file without a date reads as 34 with its file's
    // time, and other RIFF forms as 0 with a zero date: neither holds a
    // date to shift.
    if (read_result == XIF_ERR_NO_ITEM || (read_result == XIF_OK && IsZeroDate(old_date)))
      return "it holds no recording date to shift";
    if (!IsRealDate(old_date)) return "its date " + DateText(old_date) + " is not a real date and time";
    if (ShiftDate(old_date, shift_seconds_, new_date)) return "";
    char why[160];
    std::snprintf(why, sizeof why, "%s shifted by %s falls outside %d-01-01 00:00:00 to %d-12-31 23:59:59",
                  DateText(old_date).c_str(), ShiftText(shift_seconds_).c_str(), tool::kFirstDateYear,
                  tool::kLastDateYear);
    return why;
  }

  // Shifts the date of one file. The date is read again from the image
  // the guard loaded and written back through the date setter, so that the
  // read and the write see the same bytes and the loss report applies; the
  // read before it tells a date that cannot be shifted in words.
  void Shift(Context& context, Report& report) {
    const std::string& file = report.subject();
    Json& json = report.json();
    json["file"] = file;
    json["shift_seconds"] = shift_seconds_;
    DateTimeDesc old_date{}, new_date{};
    const ResultCode read = tool::GetXIFDateTimeFile(file.c_str(), &old_date, ReadingOf(context));
    if (read != XIF_OK && read != XIF_ERR_NO_ITEM) {
      json["result"] = ResultJson(read);
      report.Fail(read);
      return;
    }
    std::string why = Shifted(read, old_date, &new_date);
    if (!why.empty()) {
      json["result"] = ResultJson(read == XIF_OK ? ResultCode{XIF_ERR_PARAM} : read);
      json["old"] = read == XIF_OK ? Json(DateText(old_date)) : Json();
      report.Error("%s: not shifted: %s", file.c_str(), why.c_str());
      report.Failed();
      return;
    }
    auto shift = [&](MemBlock* block, uint32_t* size) -> ResultCode {
      DateTimeDesc in_image{};
      ResultCode r = GetXIFDateTimeMem(block, size, &in_image);
      if (r != XIF_OK) return r;
      old_date = in_image;  // the file may have changed since it was read
      if (!Shifted(r, in_image, &new_date).empty()) return XIF_ERR_PARAM;
      return PutXIFDateTimeMem(block, size, &new_date);
    };
    const EditRequest request(EditKind::kDate, "the date shifted by " + ShiftText(shift_seconds_), shift);
    const EditOutcome edit = GuardedEdit(report, edit_, file, request);
    JsonEditOutcome(json, edit);
    json["old"] = DateText(old_date);
    json["new"] = edit.Ok() ? Json(DateText(new_date)) : Json();
    // The guard has told of a refusal or a failure.
    if (edit.Done()) {
      report.Print("%s: date %s -> %s\n", file.c_str(), DateText(old_date).c_str(),
                   DateText(new_date).c_str());
    } else if (edit.dry_run && edit.Ok()) {
      report.Print("%s: dry run: the date would go from %s to %s\n", file.c_str(), DateText(old_date).c_str(),
                   DateText(new_date).c_str());
    }
  }

  int Run(Context& context) override {
    return RunEach(context, inputs_, [&](Report& report) {
      const std::string& file = report.subject();
      Json& json = report.json();
      json["file"] = file;
      if (shift_) return Shift(context, report);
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
  int64_t shift_seconds_ = 0;
  bool set_ = false, shift_ = false, delete_ = false;
  EditOptions edit_;
  Inputs inputs_;
};

const Register<Date> kDate{"date", "show, set, shift or delete the recording date of files",
                           "Reading shows the date of each file: Exif DateTimeOriginal of JPEG and TIFF\n"
                           "files (IFD0 DateTime for RGB TIFF), ICRD and etim of WAVE files, the IDIT\n"
                           "chunk of AVI files. A sound or movie file without a date answers 34 and\n"
                           "shows its last-write time instead (\"FILE: file time ...\").\n"
                           "--shift moves each file's date by the same amount, the fix for a camera\n"
                           "clock set to the wrong time zone: +1:00:00 or +1:00 (one hour), -0:30 (half\n"
                           "an hour back), +1 days (or +1 day, +1d), \"-2 days 1:30\" (both back); hours\n"
                           "without a limit, minutes and seconds below 60, the sign first, for the\n"
                           "whole shift. The date is the one --set writes, in every kind of file; a\n"
                           "file without a date, or whose shifted date would fall outside 1997 to\n"
                           "2099, is an error of its own and left as it was.\n"
                           "Each file is handled on its own; a failed edit leaves the file as it was."};

}  // namespace
}  // namespace molva::cli
