// cmd_date.cpp - "molva date": the recording date and time of files, read,
// set or (AVI) deleted through the date exports.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "edit_guard.h"
#include "molva.h"

namespace molva::cli {
namespace {

// Shows, sets or deletes the recording date of a list of files. The command line, including the
// date text, is checked completely before the first file is touched. Then each file takes one of
// two paths: a plain read through the library, or an edit of its memory image run by GuardedEdit.
// The result and outcome of that step feed the JSON or text output and decide whether the file
// counts as a success.
constexpr char kUsage[] =
    "molva date FILE... [--set \"YYYY-MM-DD hh:mm:ss\" | --delete] [--force] [--dry-run] [--json]";

// Fields are padded but not checked, so an all-zero date gives "0000-00-00 00:00:00".
std::string DateText(const DateTimeDesc& d) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", d.Year, d.Month, d.Day, d.Hour, d.Minute,
                d.Second);
  return text;
}

// An all-zero structure stands for "no date delivered": RunDate clears it before reading and tests
// it afterwards.
bool IsZero(const DateTimeDesc& d) {
  return d.Year == 0 && d.Month == 0 && d.Day == 0 && d.Hour == 0 && d.Minute == 0 && d.Second == 0;
}

// "YYYY-MM-DD hh:mm:ss", digits exactly where the form has them; the values
// themselves are checked by the library.
bool ParseDate(const std::string& text, DateTimeDesc* date) {
  // The form serves as both length and pattern. Its size without the terminator is 19; a 'd'
  // accepts one digit, and any other character must match exactly, so "2024-5-17 08:30:00" fails
  // on length.
  const char form[] = "dddd-dd-dd dd:dd:dd";
  if (text.size() != sizeof form - 1) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (form[i] == 'd' ? !digit : text[i] != form[i]) return false;
  }
  // Relies on the loop above having proved that these positions hold digits. In "2024-05-17
  // 08:30:00", number(0, 4) gives 2024 and number(5, 2) gives 5. Four digits reach 9999 and two
  // reach 99, so the casts below lose nothing. Month 13 passes here.
  auto number = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  *date = DateTimeDesc{};
  date->Year = static_cast<uint16_t>(number(0, 4));
  date->Month = static_cast<uint8_t>(number(5, 2));
  date->Day = static_cast<uint8_t>(number(8, 2));
  date->Hour = static_cast<uint8_t>(number(11, 2));
  date->Minute = static_cast<uint8_t>(number(14, 2));
  date->Second = static_cast<uint8_t>(number(17, 2));
  return true;
}

int RunDate(Context& context, Args& args) {
  const EditOptions options = TakeEditOptions(args);
  bool set = false;
  const std::string value = args.Value("set", &set);
  const bool del = args.Flag("delete");
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  DateTimeDesc date{};
  // Skipped when --delete is given too, so that combination gets the usage line and not a
  // complaint about the date.
  if (set && !del && !ParseDate(value, &date)) {
    std::fprintf(context.err, "molva date: not a date of the form YYYY-MM-DD hh:mm:ss: %s\n", value.c_str());
    return kExitUsage;
  }
  if (files.empty() || (set && del)) {
    std::fprintf(context.err, "usage: %s\n", kUsage);
    return kExitUsage;
  }

  return ForEachFile(context, files, [&](Json& json, const std::string& file) {
    ResultCode result = XIF_OK;
    // Must start as zero: if the reader fails without filling it, IsZero then reports that there
    // is no date to show.
    DateTimeDesc read{};
    EditOutcome edit;
    if (set || del) {
      // Through the guard: the memory forms of the setters, on the image it
      // loaded.
      const EditRequest request(set ? EditKind::kDate : EditKind::kDeleteDate,
                                set ? DateText(date) : "no date", [&](MemBlock* block, uint32_t* size) {
                                  // One request serves both edits, and set picks the setter. The
                                  // date is captured by reference and is the same for all files of
                                  // the run.
                                  return set ? PutXIFDateTimeMem(block, size, &date)
                                             : DelDateTimeMem(block, size);
                                });
      edit = GuardedEdit(context, options, file, request);
      result = edit.result;
    } else {
      // Reading changes nothing and so does not pass through the guard.
      result = GetXIFDateTimeFile(file.c_str(), &read);
    }
    // Without a date in a sound or movie file the reader gives 34 with
    // the file's last-write time.
    const bool shown = !set && !del && !IsZero(read);
    if (context.json) {
      json.BeginObject();
      json.Key("file").String(file);
      if (set || del) {
        JsonEditOutcome(json, edit);
      } else {
        json.Key("result").Result(result);
      }
      // This is the date asked for, written whatever became of the edit; the outcome fields above
      // tell whether it was stored. The deleted key below does follow the outcome.
      if (set) json.Key("set").String(DateText(date));
      if (del) json.Key("deleted").Bool(edit.Done());
      if (!set && !del) {
        json.Key("date");
        if (shown) {
          json.String(DateText(read));
        } else {
          json.Null();
        }
        // A date beside a failed result is the last-write time. Result 34 with a filled structure
        // gives the date and true; a failure with an empty one gives null and false.
        json.Key("from_file_time").Bool(shown && result != XIF_OK);
      }
      json.EndObject();
    } else if (set || del) {
      // The guard has told of a refusal, a dry run or a failure.
      if (edit.Done() && set)
        std::fprintf(context.out, "%s: date set to %s\n", file.c_str(), DateText(date).c_str());
      if (edit.Done() && del) std::fprintf(context.out, "%s: date deleted\n", file.c_str());
    } else if (result == XIF_OK) {
      std::fprintf(context.out, "%s: %s\n", file.c_str(), DateText(read).c_str());
    } else {
      PrintResult(context, file, result);
      if (shown) std::fprintf(context.out, "  file time: %s\n", DateText(read).c_str());
    }
    // ForEachFile takes a yes or no, so the guard's exit status is reduced to success or failure.
    // When reading, a file that could show just its last-write time counts as failed.
    return (set || del) ? edit.ExitStatus() == kExitOk : result == XIF_OK;
  });
}

// The options are listed here and again in kUsage, which adds the command's name; a new option has
// to go into both.
const Register kDate{{"date",
                      "FILE... [--set \"YYYY-MM-DD hh:mm:ss\" | --delete] [--force] [--dry-run] [--json]",
                      "show, set or delete the recording date of files",
                      "Reading shows the date of each file: Exif DateTimeOriginal of JPEG and TIFF\n"
                      "files (IFD0 DateTime for RGB TIFF), ICRD and etim of WAVE files, the IDIT\n"
                      "chunk of AVI files. A sound or movie file without a date answers 34 and\n"
                      "shows its last-write time instead.\n"
                      "  --set DATE   write the date into each file: JPEG, TIFF of format type 4,\n"
                      "               WAVE and AVI files (a format type 8 AVI file without an IDIT\n"
                      "               chunk gets one; a format type 8 WAVE file gets room for it)\n"
                      "  --delete     remove the IDIT chunk that --set added to a format type 8\n"
                      "               AVI file\n"
                      "  --force      accept what the edit would lose (see molva loss): without it\n"
                      "               a file that would lose data is listed and left as it was\n"
                      "  --dry-run    show what the edit would lose and write, and write nothing\n"
                      "Each file is handled on its own; a failed edit leaves the file as it was.",
                      &RunDate}};

}  // namespace
}  // namespace molva::cli
