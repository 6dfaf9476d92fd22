// cmd_info.cpp - "molva info": a summary of still-image files (and
// QuickTime movies) in the file's own values (summary.h), and with
// --record the FileInfo record and the second set of shooting parameters
// as the library's functions give them, decoded.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "describe.h"
#include "library.h"
#include "molva.h"
#include "reading.h"
#include "summary.h"

namespace molva::cli {
namespace {

// The format type behind a FileInfo format code.
const char* FormatCodeName(uint16_t code) {
  // The code is not the type number: code 1 stands for type 3, and code 10 for type 256 while type
  // 10 has code 9. Codes without a case, such as 0 or 2, fall through to the default.
  switch (code) {
    case 1:
      return "format type 3";
    case 4:
      return "format type 4";
    case 5:
      return "format type 5";
    case 7:
      return "format type 7";
    case 8:
      return "format type 8";
    case 9:
      return "format type 10 (QuickTime)";
    case 10:
      return "format type 256";
    default:
      return "no format type";
  }
}

// Every value from 3 up reads "not a JPEG", so PrintRecord prints the number beside the name to
// keep such values apart.
const char* CompressionClassName(uint8_t c) {
  switch (c) {
    case 0:
      return "normal";
    case 1:
      return "small";
    case 2:
      return "large";
    default:
      return "not a JPEG";
  }
}

std::string DateText(const FileInfo& info) {
  char text[64];
  // The fields are printed without a range check, so an all-zero date comes out as "0000-00-00
  // 00:00:00" and not as an empty text.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", info.Year, info.Month, info.Day,
                info.Hour, info.Minute, info.Second);
  return text;
}

// "1/64 s" below a second, "2 s" from a second on; "" for 0.
std::string ExposureText(uint32_t micros) {
  // This also keeps zero out of the division below.
  if (micros == 0) return "";
  char text[64];
  // The denominator is rounded to a whole number: 15625 gives "1/64 s" and 16667, at 59.999, gives
  // "1/60 s". PrintRecord adds the microseconds, so the exact value stays visible.
  if (micros < 1000000) {
    std::snprintf(text, sizeof text, "1/%.0f s", 1000000.0 / micros);
  } else {
    // With %g trailing zeros go, so 2500000 gives "2.5 s" and 2000000 gives "2 s".
    std::snprintf(text, sizeof text, "%g s", micros / 1000000.0);
  }
  return text;
}

// "n/d (value)" of a rational or a signed rational; "n/0" without a value.
std::string RationalText(int64_t n, int64_t d) {
  char text[64];
  // The 64-bit parameters take unsigned and signed 32-bit parts alike, so an exposure bias of -1
  // over 3 keeps its sign and gives "-1/3 (-0.333333)".
  if (d == 0) {
    std::snprintf(text, sizeof text, "%" PRId64 "/0", n);
  } else {
    std::snprintf(text, sizeof text, "%" PRId64 "/%" PRId64 " (%g)", n, d, double(n) / double(d));
  }
  return text;
}

// A u16 value of the second set, or "absent" for 0xFFFF.
std::string OrAbsent(uint16_t v) { return v == 0xFFFF ? "absent" : std::to_string(v); }

using Summary = tool::InfoQuery;

// The record's lines, two spaces in.
void PrintRecord(Report& out, const Summary& r) {
  // PrintReport indents what is printed here by walking from newline to newline, so a line added
  // to this function must end with one.
  const FileInfo& i = r.info;
  out.Print("  size: %" PRIu32 " bytes\n", i.Size);
  out.Print("  frame: %u x %u\n", i.Width, i.Height);
  out.Print("  resolution: %u x %u dpi\n", i.XResolution, i.YResolution);
  out.Print("  format: %u (%s)\n", i.FormatCode, FormatCodeName(i.FormatCode));
  out.Print("  date: %s\n", DateText(i).c_str());
  out.Print("  compression class: %u (%s)\n", i.CompressionClass, CompressionClassName(i.CompressionClass));
  // sizeof gives the room of the field only while Make is an array; were it changed to a pointer,
  // this would pass the size of the pointer.
  out.Print("  make: \"%s\"\n", EscapeField(i.Make, sizeof i.Make).c_str());
  out.Print("  model: \"%s\"\n", EscapeField(i.Model, sizeof i.Model).c_str());
  out.Print("  exposure: %s (%" PRIu32 " us)\n", ExposureText(i.ExposureTime).c_str(), i.ExposureTime);
  // The record holds the f-number and the focal length in hundredths: 280 prints as "f/2.80" and
  // 5000 as "50.00 mm".
  out.Print("  f-number: %u (f/%.2f)\n", i.FNumber, i.FNumber / 100.0);
  out.Print("  focal length: %" PRIu32 " (%.2f mm)\n", i.FocalLength, i.FocalLength / 100.0);
  out.Print("  light source: %u\n", i.LightSource);
  out.Print("  flash: %u\n", i.Flash);
  out.Print("  copyright: \"%s%s\"\n", EscapeField(i.Copyright1, sizeof i.Copyright1).c_str(),
            EscapeField(i.Copyright2, sizeof i.Copyright2).c_str());
  out.Print("  maker flag: %u\n", i.MakerFlag);
  out.Print("  photometric interpretation: %u\n", i.PhotometricInterpretation);
  out.Print("  planar configuration: %u\n", i.PlanarConfiguration);
  // Without a second set nothing more is printed; with one that could not be read, the reason
  // takes the place of its values and r.ex is left unread.
  if (!r.has_ex) return;
  if (r.ex_result != XIF_OK) {
    out.Print("  shooting parameters: %s\n", DescribeResult(r.ex_result).c_str());
    return;
  }
  const FileInfoEx& e = r.ex;
  out.Print("  FocalLength: %s mm\n", RationalText(e.FocalLength[0], e.FocalLength[1]).c_str());
  out.Print("  ApertureValue: %s\n", RationalText(e.ApertureValue[0], e.ApertureValue[1]).c_str());
  out.Print("  ExposureTime: %s s\n", RationalText(e.ExposureTime[0], e.ExposureTime[1]).c_str());
  out.Print("  FNumber: %s\n", RationalText(e.FNumber[0], e.FNumber[1]).c_str());
  out.Print("  ExposureProgram: %s\n", OrAbsent(e.ExposureProgram).c_str());
  out.Print("  ISOSpeedRatings: %u\n", e.ISOSpeedRatings);
  out.Print("  ExposureBiasValue: %s\n",
            RationalText(e.ExposureBiasValue[0], e.ExposureBiasValue[1]).c_str());
  out.Print("  MeteringMode: %s\n", OrAbsent(e.MeteringMode).c_str());
  out.Print("  LightSource: %s\n", OrAbsent(e.LightSource).c_str());
  out.Print("  Flash: %s\n", OrAbsent(e.Flash).c_str());
  out.Print("  SceneCaptureType: %s\n", OrAbsent(e.SceneCaptureType).c_str());
  out.Print("  Sharpness: %s\n", OrAbsent(e.Sharpness).c_str());
}

// The pair is kept as [n, d] without dividing, so no precision is lost and a zero denominator
// needs no special case.
Json RationalJson(int64_t n, int64_t d) { return Json::array({n, d}); }

// An absent value becomes null, which a script can tell from a stored 0.
Json OrAbsentJson(uint16_t v) { return v == 0xFFFF ? Json() : Json(v); }

void JsonRecord(Json& json, const Summary& r) {
  {
    const FileInfo& i = r.info;
    json["size"] = i.Size;
    json["width"] = i.Width;
    json["height"] = i.Height;
    json["x_resolution"] = i.XResolution;
    json["y_resolution"] = i.YResolution;
    json["format_code"] = i.FormatCode;
    json["format"] = FormatCodeName(i.FormatCode);
    json["date"] = DateText(i);
    json["year"] = i.Year;
    json["month"] = i.Month;
    json["day"] = i.Day;
    json["hour"] = i.Hour;
    json["minute"] = i.Minute;
    json["second"] = i.Second;
    json["compression_class"] = i.CompressionClass;
    // The text goes through Trimmed here and through EscapeField in PrintRecord, so the two forms
    // can show the same bytes differently.
    json["make"] = Trimmed(i.Make, sizeof i.Make);
    json["model"] = Trimmed(i.Model, sizeof i.Model);
    json["exposure_us"] = i.ExposureTime;
    // Scaled values stand beside the raw ones: 15625 gives 0.015625 here, and an f_number_x100 of
    // 280 gives an f_number of 2.8. Zero stays 0, where ExposureText gives an empty text.
    json["exposure_s"] = i.ExposureTime / 1000000.0;
    json["f_number_x100"] = i.FNumber;
    json["f_number"] = i.FNumber / 100.0;
    json["focal_length_x100"] = i.FocalLength;
    json["focal_length_mm"] = i.FocalLength / 100.0;
    json["light_source"] = i.LightSource;
    json["flash"] = i.Flash;
    json["copyright"] =
        Trimmed(i.Copyright1, sizeof i.Copyright1) + Trimmed(i.Copyright2, sizeof i.Copyright2);
    json["maker_flag"] = i.MakerFlag;
    json["photometric_interpretation"] = i.PhotometricInterpretation;
    json["planar_configuration"] = i.PlanarConfiguration;
  }
  // A reader of the JSON meets three cases: no "shooting" key when there is no second set, a
  // "shooting" with just "result" when reading it failed, and the full set of fields otherwise.
  if (r.has_ex) {
    // The reference names the object inside json, so the fields set below land there without being
    // copied back.
    Json& shooting = json["shooting"] = Json::object();
    shooting["result"] = ResultJson(r.ex_result);
    if (r.ex_result == XIF_OK) {
      const FileInfoEx& e = r.ex;
      shooting["FocalLength"] = RationalJson(e.FocalLength[0], e.FocalLength[1]);
      shooting["ApertureValue"] = RationalJson(e.ApertureValue[0], e.ApertureValue[1]);
      shooting["ExposureTime"] = RationalJson(e.ExposureTime[0], e.ExposureTime[1]);
      shooting["FNumber"] = RationalJson(e.FNumber[0], e.FNumber[1]);
      shooting["ExposureProgram"] = OrAbsentJson(e.ExposureProgram);
      shooting["ISOSpeedRatings"] = e.ISOSpeedRatings;
      shooting["ExposureBiasValue"] = RationalJson(e.ExposureBiasValue[0], e.ExposureBiasValue[1]);
      shooting["MeteringMode"] = OrAbsentJson(e.MeteringMode);
      shooting["LightSource"] = OrAbsentJson(e.LightSource);
      shooting["Flash"] = OrAbsentJson(e.Flash);
      shooting["SceneCaptureType"] = OrAbsentJson(e.SceneCaptureType);
      shooting["Sharpness"] = OrAbsentJson(e.Sharpness);
    }
  }
}

void PrintReport(Report& out, const std::string& file, const Summary& r, bool record) {
  out.Print("%s: %s\n", file.c_str(), DescribeResult(r.result).c_str());
  const FileInfo& i = r.info;
  // Size and frame come from the record, the rest from r.stored; the values under --record can
  // therefore differ from the summary above them.
  PrintSummary(out, i.Size, i.Width, i.Height, Summarise(r.stored));
  if (!record) return;
  out.Print("  record (the FileInfo record and the second set of shooting parameters):\n");
  // The record's lines one level deeper.
  std::string& text = out.out();
  // Taken before PrintRecord appends, so that text already in the buffer is not indented again.
  const size_t from = text.size();
  PrintRecord(out, r);
  // Each pass inserts two spaces and moves behind the next newline. The last newline must end the
  // text: at then equals text.size() and the loop stops. Without it find gives npos, and npos + 1
  // wraps to 0, back to the start of the buffer.
  for (size_t at = from; at < text.size(); at = text.find('\n', at) + 1) text.insert(at, "  ");
}

void JsonReport(Json& json, const std::string& file, const Summary& r) {
  json["file"] = file;
  json["result"] = ResultJson(r.result);
  // A failed file still has its name and result in the JSON, but no summary and no "record" key.
  if (r.result != XIF_OK) return;
  const FileInfo& i = r.info;
  SummaryJson(json, i.Size, i.Width, i.Height, Summarise(r.stored));
  // Scripts that read the record's fields find them in every run.
  JsonRecord(json["record"] = Json::object(), r);
}

// Define ties the options to the members by address, and Run reads them afterwards; a flag that is
// not given leaves its member at the default below.
class Info final : public Command {
  void Define(Options& o) override {
    o.Flag("--memory", &memory_, "load each file whole and use the memory forms");
    o.Flag("--record", &record_, "show the FileInfo record and the second set of shooting parameters too");
    o.Inputs(&inputs_);
  }

  int Run(Context& context) override {
    return RunEach(context, inputs_, [&](Report& out) {
      const std::string& file = out.subject();
      const Summary r = tool::QueryInfo(file, memory_, ReadingOf(context));
      out.Fail(r.result);
      // A failure of the second set alone is reported with or without --record, and the summary
      // still follows. Testing r.result first avoids a second message for a file that failed as a
      // whole.
      if (r.result == XIF_OK && r.ex_result != XIF_OK) {
        out.Error("%s: shooting parameters: %s", file.c_str(), DescribeResult(r.ex_result).c_str());
        out.Failed();
      }
      // JSON output gets an entry for a failed file too, while text output prints a report just
      // for a file that was read.
      if (!out.text()) {
        JsonReport(out.json(), file, r);
      } else if (r.result == XIF_OK) {
        PrintReport(out, file, r, record_);
      }
    });
  }

  bool memory_ = false;
  bool record_ = false;
  Inputs inputs_;
};

// The help restates rules coded above: PrintReport stops before the record without --record, while
// JsonReport does not look at the flag. A change to either belongs in this text as well.
const Register<Info> kInfo{"info", "summarise pictures (and QuickTime movies) in the values their tags hold",
                           "The file is identified in detect mode and summarised in its own values: size,\n"
                           "frame, make and model as stored, the date taken (DateTimeOriginal), the\n"
                           "exposure time and the f-number as the ExposureTime and FNumber tags give them\n"
                           "(derived from ShutterSpeedValue and ApertureValue, and marked so, only when\n"
                           "those are absent), the focal length with its decimals, ISO, exposure bias,\n"
                           "exposure program, metering mode, light source, flash, resolution and\n"
                           "copyright; \"absent\" (null in JSON) for what the file does not hold.\n"
                           "With --record the FileInfo record and, for JPEG and TIFF, the second set of\n"
                           "shooting parameters follow as the library's functions give them (derived,\n"
                           "rounded and cut to the record's room); the JSON form always carries them\n"
                           "under \"record\"."};

}  // namespace
}  // namespace molva::cli
