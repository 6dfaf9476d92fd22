// summary.cpp - the file's own values for "molva info" (see summary.h).
#include "summary.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "stored_tags.h"

namespace molva::cli {
namespace {

// Tag numbers of the summary's values.
constexpr uint16_t kMake = 271, kModel = 272, kXResolution = 282, kYResolution = 283, kResolutionUnit = 296,
                   kCopyright = 33432, kExposureTime = 33434, kFNumber = 33437, kExposureProgram = 34850,
                   kIso = 34855, kDateTimeOriginal = 36867, kShutterSpeedValue = 37377,
                   kApertureValue = 37378, kExposureBiasValue = 37380, kMeteringMode = 37383,
                   kLightSource = 37384, kFlash = 37385, kFocalLength = 37386;

// The format must contain exactly one conversion, for a double. Longer results are cut to 63
// characters.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

using Tags = std::vector<tool::StoredTag>;
using tool::StoredIfd;

constexpr uint16_t kAscii = 2;

// A tag of another type than ASCII counts as absent. An empty ASCII text does not: it comes back
// as an empty string and is printed as "".
std::optional<std::string> TextOf(const Tags& tags, StoredIfd ifd, uint16_t tag) {
  const tool::StoredTag* t = FindStored(tags, ifd, tag);
  if (t == nullptr || t->type != kAscii) return std::nullopt;
  return t->text;
}

// Only the first value is used when the tag holds several.
std::optional<int64_t> IntegerOf(const Tags& tags, StoredIfd ifd, uint16_t tag) {
  const tool::StoredTag* t = FindStored(tags, ifd, tag);
  if (t == nullptr || t->integers.empty()) return std::nullopt;
  return t->integers[0];
}

// The first rational of the tag, with a denominator other than 0.
bool RationalOf(const Tags& tags, StoredIfd ifd, uint16_t tag, Measure* m) {
  const tool::StoredTag* t = FindStored(tags, ifd, tag);
  // On failure m is left untouched, and a zero denominator is treated like a missing tag. Exposure
  // and Aperture rely on this to go on to their second tag with the same Measure.
  if (t == nullptr || t->rationals.empty() || t->rationals[0].second == 0) return false;
  m->numerator = t->rationals[0].first;
  m->denominator = t->rationals[0].second;
  m->value = double(m->numerator) / double(m->denominator);
  return true;
}

// The rational in lowest terms: "1/160" for 10/1600, "2" for 2/1.
std::string Fraction(int64_t n, int64_t d) {
  // The sign moves to the numerator first, so that the test for a denominator of 1 works: 5/-10
  // becomes -5/10 and then "-1/2". d must not be 0, which RationalOf has ruled out.
  if (d < 0) {
    n = -n;
    d = -d;
  }
  // std::gcd is never negative, so dividing by it keeps the sign. For 0/5 it is 5, which leaves
  // 0/1 and prints "0".
  const int64_t g = std::gcd(n, d);
  if (g > 1) {
    n /= g;
    d /= g;
  }
  return d == 1 ? std::to_string(n) : std::to_string(n) + "/" + std::to_string(d);
}

// A time in seconds as photographers write it: "1/166 s" below a second.
std::string SecondsText(double seconds) {
  // The test for more than 0 also keeps the division sound: exp2 can underflow to 0 for a huge
  // shutter value, and that is then printed as "0 s".
  if (seconds > 0 && seconds < 1) return Format("1/%.0f s", 1 / seconds);
  return Format("%g s", seconds);
}

// ExposureTime is preferred because it is the time itself; the shutter speed is used only if that
// tag is missing or has a zero denominator. The result names the tag it came from.
std::optional<Measure> Exposure(const Tags& values) {
  Measure m;
  if (RationalOf(values, StoredIfd::kExif, kExposureTime, &m)) {
    m.tag = "ExposureTime";
    m.text = Fraction(m.numerator, m.denominator) + " s";
    return m;
  }
  // ShutterSpeedValue is the APEX value Tv: the time is 2^-Tv seconds.
  if (RationalOf(values, StoredIfd::kExif, kShutterSpeedValue, &m)) {
    m.tag = "ShutterSpeedValue";
    // Only value is converted to seconds; numerator and denominator keep the stored APEX rational.
    // A stored 59/8 is 7.375, and 2^-7.375 is about 0.00602, printed as "1/166 s".
    m.value = std::exp2(-m.value);
    m.text = SecondsText(m.value) + " (from ShutterSpeedValue)";
    return m;
  }
  return std::nullopt;
}

// Works like Exposure: the f-number as stored if there is one, otherwise derived from the APEX
// value.
std::optional<Measure> Aperture(const Tags& values) {
  Measure m;
  if (RationalOf(values, StoredIfd::kExif, kFNumber, &m)) {
    m.tag = "FNumber";
    m.text = Format("f/%.4g", m.value);
    return m;
  }
  // ApertureValue is the APEX value Av: the f-number is 2^(Av/2).
  if (RationalOf(values, StoredIfd::kExif, kApertureValue, &m)) {
    m.tag = "ApertureValue";
    // A stored 5/1 gives 2^2.5, about 5.657, printed as "f/5.7". The rational in the Measure
    // remains 5/1.
    m.value = std::exp2(m.value / 2);
    m.text = Format("f/%.1f", m.value) + " (from ApertureValue)";
    return m;
  }
  return std::nullopt;
}

std::optional<Measure> FocalLength(const Tags& values) {
  Measure m;
  if (!RationalOf(values, StoredIfd::kExif, kFocalLength, &m)) return std::nullopt;
  m.tag = "FocalLength";
  m.text = Format("%.6g mm", m.value);
  return m;
}

std::optional<Measure> ExposureBias(const Tags& values) {
  Measure m;
  if (!RationalOf(values, StoredIfd::kExif, kExposureBiasValue, &m)) return std::nullopt;
  m.tag = "ExposureBiasValue";
  // The plus sign is forced for a correction but not for zero: 1/3 prints "+0.3333 EV", -2/3
  // prints "-0.6667 EV" and 0 prints "0 EV".
  m.text = Format(m.value == 0 ? "%g EV" : "%+.4g EV", m.value);
  return m;
}

std::optional<Resolution> ResolutionOf(const Tags& values) {
  Measure x, y;
  // Both directions must be usable; with only one of them the whole resolution is absent.
  if (!RationalOf(values, StoredIfd::kIfd0, kXResolution, &x) ||
      !RationalOf(values, StoredIfd::kIfd0, kYResolution, &y))
    return std::nullopt;
  Resolution r;
  r.x = x.value;
  r.y = y.value;
  // TIFF's default unit is the inch.
  const int64_t unit = IntegerOf(values, StoredIfd::kIfd0, kResolutionUnit).value_or(2);
  // A stored unit other than 1 or 3 is also taken as the inch. PrintSummary compares with the word
  // "none", so the two places must change together.
  r.unit = unit == 3 ? "cm" : unit == 1 ? "none" : "inch";
  return r;
}

void PrintText(Report& out, const char* label, const std::optional<std::string>& text) {
  if (text) {
    out.Print("  %s: \"%s\"\n", label, EscapeBytes(text->data(), text->size()).c_str());
  } else {
    out.Print("  %s: absent\n", label);
  }
}

void PrintMeasure(Report& out, const char* label, const std::optional<Measure>& m) {
  out.Print("  %s: %s\n", label, m ? m->text.c_str() : "absent");
}

void PrintInteger(Report& out, const char* label, const std::optional<int64_t>& v) {
  if (v) {
    out.Print("  %s: %" PRId64 "\n", label, *v);
  } else {
    out.Print("  %s: absent\n", label);
  }
}

// The rational is what the file stores and value is what it means, so the two differ for APEX
// tags: ApertureValue 5/1 has the rational [5, 1] and a value near 5.657.
Json MeasureJson(const std::optional<Measure>& m) {
  if (!m) return nullptr;
  return {{"tag", m->tag},
          {"rational", Json::array({m->numerator, m->denominator})},
          {"value", m->value},
          {"text", m->text}};
}

template <class T>
Json OrNull(const std::optional<T>& v) {
  return v ? Json(*v) : Json();
}

}  // namespace

PictureSummary Summarise(const Tags& values) {
  PictureSummary s;
  s.make = TextOf(values, StoredIfd::kIfd0, kMake);
  s.model = TextOf(values, StoredIfd::kIfd0, kModel);
  s.date_time_original = TextOf(values, StoredIfd::kExif, kDateTimeOriginal);
  s.copyright = TextOf(values, StoredIfd::kIfd0, kCopyright);
  s.exposure = Exposure(values);
  s.aperture = Aperture(values);
  s.focal_length = FocalLength(values);
  s.exposure_bias = ExposureBias(values);
  s.iso = IntegerOf(values, StoredIfd::kExif, kIso);
  s.exposure_program = IntegerOf(values, StoredIfd::kExif, kExposureProgram);
  s.metering_mode = IntegerOf(values, StoredIfd::kExif, kMeteringMode);
  s.light_source = IntegerOf(values, StoredIfd::kExif, kLightSource);
  s.flash = IntegerOf(values, StoredIfd::kExif, kFlash);
  s.resolution = ResolutionOf(values);
  return s;
}

// Every line is printed, with "absent" for a missing value, so the list has the same lines for
// every file. Size and frame come from the caller, not from the tags.
void PrintSummary(Report& out, uint32_t size, uint32_t width, uint32_t height, const PictureSummary& s) {
  out.Print("  size: %" PRIu32 " bytes\n", size);
  out.Print("  frame: %" PRIu32 " x %" PRIu32 "\n", width, height);
  PrintText(out, "make", s.make);
  PrintText(out, "model", s.model);
  PrintText(out, "date taken", s.date_time_original);
  PrintMeasure(out, "exposure", s.exposure);
  PrintMeasure(out, "aperture", s.aperture);
  PrintMeasure(out, "focal length", s.focal_length);
  PrintInteger(out, "ISO", s.iso);
  PrintMeasure(out, "exposure bias", s.exposure_bias);
  PrintInteger(out, "exposure program", s.exposure_program);
  PrintInteger(out, "metering mode", s.metering_mode);
  PrintInteger(out, "light source", s.light_source);
  PrintInteger(out, "flash", s.flash);
  if (s.resolution) {
    const Resolution& r = *s.resolution;
    // The unit becomes a suffix: "300 x 300 per inch", or "300 x 300 (no unit)" when the file says
    // that the numbers are only a ratio.
    const std::string per = r.unit == "none" ? " (no unit)" : " per " + r.unit;
    out.Print("  resolution: %g x %g%s\n", r.x, r.y, per.c_str());
  } else {
    out.Print("  resolution: absent\n");
  }
  PrintText(out, "copyright", s.copyright);
}

// Adds to the object it is given and leaves other keys alone. Each key is written even without a
// value, so readers can count on its presence.
void SummaryJson(Json& json, uint32_t size, uint32_t width, uint32_t height, const PictureSummary& s) {
  json["size"] = size;
  json["width"] = width;
  json["height"] = height;
  json["make"] = OrNull(s.make);
  json["model"] = OrNull(s.model);
  json["date_time_original"] = OrNull(s.date_time_original);
  json["exposure"] = MeasureJson(s.exposure);
  json["aperture"] = MeasureJson(s.aperture);
  json["focal_length"] = MeasureJson(s.focal_length);
  json["iso"] = OrNull(s.iso);
  json["exposure_bias"] = MeasureJson(s.exposure_bias);
  json["exposure_program"] = OrNull(s.exposure_program);
  json["metering_mode"] = OrNull(s.metering_mode);
  json["light_source"] = OrNull(s.light_source);
  json["flash"] = OrNull(s.flash);
  if (s.resolution) {
    json["resolution"] = {{"x", s.resolution->x}, {"y", s.resolution->y}, {"unit", s.resolution->unit}};
  } else {
    json["resolution"] = nullptr;
  }
  json["copyright"] = OrNull(s.copyright);
}

}  // namespace molva::cli
