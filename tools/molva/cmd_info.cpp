// cmd_info.cpp - "molva info": the file information of still-image files
// (and QuickTime movies), decoded: size, frame, resolution, format type,
// date, compression class, make and model, exposure, f-number, focal
// length, and the second set of shooting parameters.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "core/loader.h"
#include "describe.h"
#include "exports/guard.h"
#include "identify/file_info.h"
#include "molva.h"

namespace molva::cli {
namespace {

// The format type behind a FileInfo format code.
const char* FormatCodeName(uint16_t code) {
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
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", info.Year, info.Month, info.Day,
                info.Hour, info.Minute, info.Second);
  return text;
}

// "1/64 s" below a second, "2 s" from a second on; "" for 0.
std::string ExposureText(uint32_t micros) {
  if (micros == 0) return "";
  char text[64];
  if (micros < 1000000) {
    std::snprintf(text, sizeof text, "1/%.0f s", 1000000.0 / micros);
  } else {
    std::snprintf(text, sizeof text, "%g s", micros / 1000000.0);
  }
  return text;
}

// "n/d (value)" of a rational or a signed rational; "n/0" without a value.
std::string RationalText(int64_t n, int64_t d) {
  char text[64];
  if (d == 0) {
    std::snprintf(text, sizeof text, "%" PRId64 "/0", n);
  } else {
    std::snprintf(text, sizeof text, "%" PRId64 "/%" PRId64 " (%g)", n, d, double(n) / double(d));
  }
  return text;
}

// A u16 value of the second set, or "absent" for 0xFFFF.
std::string OrAbsent(uint16_t v) { return v == 0xFFFF ? "absent" : std::to_string(v); }

struct Report {
  ResultCode result = XIF_OK;
  FileInfo info{};
  bool has_ex = false;
  ResultCode ex_result = XIF_OK;
  FileInfoEx ex{};
};

// The second set exists for JPEG and TIFF only.
bool HasSecondSet(const Report& r) { return r.result == XIF_OK && r.info.FormatCode != 9; }

// Both queries over one load of the file: with --memory the memory forms
// over CreateMemFromFile's block; otherwise what the two file forms do
// (the selective load, the real file size for a movie's size field), with
// the load made once.
Report Query(const std::string& file, bool memory) {
  Report r;
  if (memory) {
    FileBlock loaded(file);
    r.result = loaded.result();
    if (r.result == XIF_OK) r.result = GetXIFMemInfo(loaded.block(), loaded.size(), &r.info);
    r.has_ex = HasSecondSet(r);
    if (r.has_ex) r.ex_result = GetXIFMemInfoEx(loaded.block(), loaded.size(), &r.ex);
    return r;
  }
  LoadedFile loaded;
  r.result = Guard([&] { return Load(file.c_str(), LoadMode::kSelective, &loaded); });
  if (r.result == XIF_OK) {
    r.result =
        Guard([&] { return ReadFileInfo(loaded.block.get(), loaded.size, loaded.file_size, &r.info); });
  }
  r.has_ex = HasSecondSet(r);
  if (r.has_ex) r.ex_result = Guard([&] { return ReadFileInfoEx(loaded.block.get(), loaded.size, &r.ex); });
  return r;
}

void PrintReport(Context& context, const std::string& file, const Report& r) {
  FILE* out = context.out;
  PrintResult(context, file, r.result);
  if (r.result != XIF_OK) return;
  const FileInfo& i = r.info;
  std::fprintf(out, "  size: %" PRIu32 " bytes\n", i.Size);
  std::fprintf(out, "  frame: %u x %u\n", i.Width, i.Height);
  std::fprintf(out, "  resolution: %u x %u dpi\n", i.XResolution, i.YResolution);
  std::fprintf(out, "  format: %u (%s)\n", i.FormatCode, FormatCodeName(i.FormatCode));
  std::fprintf(out, "  date: %s\n", DateText(i).c_str());
  std::fprintf(out, "  compression class: %u (%s)\n", i.CompressionClass,
               CompressionClassName(i.CompressionClass));
  std::fprintf(out, "  make: \"%s\"\n", EscapeField(i.Make, sizeof i.Make).c_str());
  std::fprintf(out, "  model: \"%s\"\n", EscapeField(i.Model, sizeof i.Model).c_str());
  std::fprintf(out, "  exposure: %s (%" PRIu32 " us)\n", ExposureText(i.ExposureTime).c_str(),
               i.ExposureTime);
  std::fprintf(out, "  f-number: %u (f/%.2f)\n", i.FNumber, i.FNumber / 100.0);
  std::fprintf(out, "  focal length: %" PRIu32 " (%.2f mm)\n", i.FocalLength, i.FocalLength / 100.0);
  std::fprintf(out, "  light source: %u\n", i.LightSource);
  std::fprintf(out, "  flash: %u\n", i.Flash);
  std::fprintf(out, "  copyright: \"%s%s\"\n", EscapeField(i.Copyright1, sizeof i.Copyright1).c_str(),
               EscapeField(i.Copyright2, sizeof i.Copyright2).c_str());
  std::fprintf(out, "  maker flag: %u\n", i.MakerFlag);
  std::fprintf(out, "  photometric interpretation: %u\n", i.PhotometricInterpretation);
  std::fprintf(out, "  planar configuration: %u\n", i.PlanarConfiguration);
  if (!r.has_ex) return;
  if (r.ex_result != XIF_OK) {
    std::fprintf(out, "  shooting parameters: %s\n", DescribeResult(r.ex_result).c_str());
    return;
  }
  const FileInfoEx& e = r.ex;
  std::fprintf(out, "  FocalLength: %s mm\n", RationalText(e.FocalLength[0], e.FocalLength[1]).c_str());
  std::fprintf(out, "  ApertureValue: %s\n", RationalText(e.ApertureValue[0], e.ApertureValue[1]).c_str());
  std::fprintf(out, "  ExposureTime: %s s\n", RationalText(e.ExposureTime[0], e.ExposureTime[1]).c_str());
  std::fprintf(out, "  FNumber: %s\n", RationalText(e.FNumber[0], e.FNumber[1]).c_str());
  std::fprintf(out, "  ExposureProgram: %s\n", OrAbsent(e.ExposureProgram).c_str());
  std::fprintf(out, "  ISOSpeedRatings: %u\n", e.ISOSpeedRatings);
  std::fprintf(out, "  ExposureBiasValue: %s\n",
               RationalText(e.ExposureBiasValue[0], e.ExposureBiasValue[1]).c_str());
  std::fprintf(out, "  MeteringMode: %s\n", OrAbsent(e.MeteringMode).c_str());
  std::fprintf(out, "  LightSource: %s\n", OrAbsent(e.LightSource).c_str());
  std::fprintf(out, "  Flash: %s\n", OrAbsent(e.Flash).c_str());
  std::fprintf(out, "  SceneCaptureType: %s\n", OrAbsent(e.SceneCaptureType).c_str());
  std::fprintf(out, "  Sharpness: %s\n", OrAbsent(e.Sharpness).c_str());
}

void JsonRational(Json& json, const char* key, uint32_t n, uint32_t d) {
  json.Key(key).BeginArray().Unsigned(n).Unsigned(d).EndArray();
}

void JsonOrAbsent(Json& json, const char* key, uint16_t v) {
  json.Key(key);
  if (v == 0xFFFF) {
    json.Null();
  } else {
    json.Unsigned(v);
  }
}

void JsonReport(Json& json, const std::string& file, const Report& r) {
  json.BeginObject();
  json.Key("file").String(file);
  json.Key("result").Result(r.result);
  if (r.result == XIF_OK) {
    const FileInfo& i = r.info;
    json.Key("size").Unsigned(i.Size);
    json.Key("width").Unsigned(i.Width);
    json.Key("height").Unsigned(i.Height);
    json.Key("x_resolution").Unsigned(i.XResolution);
    json.Key("y_resolution").Unsigned(i.YResolution);
    json.Key("format_code").Unsigned(i.FormatCode);
    json.Key("format").String(FormatCodeName(i.FormatCode));
    json.Key("date").String(DateText(i));
    json.Key("year").Unsigned(i.Year);
    json.Key("month").Unsigned(i.Month);
    json.Key("day").Unsigned(i.Day);
    json.Key("hour").Unsigned(i.Hour);
    json.Key("minute").Unsigned(i.Minute);
    json.Key("second").Unsigned(i.Second);
    json.Key("compression_class").Unsigned(i.CompressionClass);
    json.Key("make").String(EscapeField(i.Make, sizeof i.Make));
    json.Key("model").String(EscapeField(i.Model, sizeof i.Model));
    json.Key("exposure_us").Unsigned(i.ExposureTime);
    json.Key("exposure_s").Real(i.ExposureTime / 1000000.0);
    json.Key("f_number_x100").Unsigned(i.FNumber);
    json.Key("f_number").Real(i.FNumber / 100.0);
    json.Key("focal_length_x100").Unsigned(i.FocalLength);
    json.Key("focal_length_mm").Real(i.FocalLength / 100.0);
    json.Key("light_source").Unsigned(i.LightSource);
    json.Key("flash").Unsigned(i.Flash);
    json.Key("copyright")
        .String(EscapeField(i.Copyright1, sizeof i.Copyright1) +
                EscapeField(i.Copyright2, sizeof i.Copyright2));
    json.Key("maker_flag").Unsigned(i.MakerFlag);
    json.Key("photometric_interpretation").Unsigned(i.PhotometricInterpretation);
    json.Key("planar_configuration").Unsigned(i.PlanarConfiguration);
  }
  if (r.has_ex) {
    json.Key("shooting");
    json.BeginObject();
    json.Key("result").Result(r.ex_result);
    if (r.ex_result == XIF_OK) {
      const FileInfoEx& e = r.ex;
      JsonRational(json, "FocalLength", e.FocalLength[0], e.FocalLength[1]);
      JsonRational(json, "ApertureValue", e.ApertureValue[0], e.ApertureValue[1]);
      JsonRational(json, "ExposureTime", e.ExposureTime[0], e.ExposureTime[1]);
      JsonRational(json, "FNumber", e.FNumber[0], e.FNumber[1]);
      JsonOrAbsent(json, "ExposureProgram", e.ExposureProgram);
      json.Key("ISOSpeedRatings").Unsigned(e.ISOSpeedRatings);
      json.Key("ExposureBiasValue")
          .BeginArray()
          .Number(e.ExposureBiasValue[0])
          .Number(e.ExposureBiasValue[1])
          .EndArray();
      JsonOrAbsent(json, "MeteringMode", e.MeteringMode);
      JsonOrAbsent(json, "LightSource", e.LightSource);
      JsonOrAbsent(json, "Flash", e.Flash);
      JsonOrAbsent(json, "SceneCaptureType", e.SceneCaptureType);
      JsonOrAbsent(json, "Sharpness", e.Sharpness);
    }
    json.EndObject();
  }
  json.EndObject();
}

int RunInfo(Context& context, Args& args) {
  bool memory = args.Flag("memory");
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  if (files.empty()) {
    std::fprintf(context.err, "usage: molva info FILE... [--memory] [--json]\n");
    return kExitUsage;
  }
  return ForEachFile(context, files, [&](Json& json, const std::string& file) {
    Report r = Query(file, memory);
    const bool ok = r.result == XIF_OK && r.ex_result == XIF_OK;
    if (context.json) {
      JsonReport(json, file, r);
    } else {
      PrintReport(context, file, r);
    }
    return ok;
  });
}

const Register kInfo{{"info", "FILE... [--memory] [--json]",
                      "show the file information of pictures (and QuickTime movies), decoded",
                      "The file is identified in detect mode and summarised: size, frame,\n"
                      "resolution in dots per inch, format type, the date of DateTimeOriginal,\n"
                      "compression class, make and model, the exposure time from ShutterSpeedValue,\n"
                      "the f-number from ApertureValue, the focal length; then, for JPEG and TIFF,\n"
                      "the second set of shooting parameters (rationals as stored; \"absent\" for\n"
                      "a tag the file does not have).\n"
                      "  --memory     load each file whole and use the memory forms",
                      &RunInfo}};

}  // namespace
}  // namespace molva::cli
