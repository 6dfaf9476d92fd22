// cmd_gps.cpp - "molva gps": the GPS IFD of a JPEG, TIFF or QuickTime file,
// with positions in decimal degrees beside the raw rationals.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "molva.h"

namespace molva::cli {
namespace {

// Reads the GPS values of one file into a GpsDesc and prints them as text or JSON. RunGps zeroes
// the structure, has GetXIFGpsFile fill it and picks the printer. Both printers arrange the fields
// in small tables of positions, measures and texts and loop over them, sharing the helpers for
// rationals and degrees. They differ on empty fields: the text form takes all zero bytes as absent
// and leaves the field out, while JSON lists every field once the read succeeded.
bool AllZero(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// The value of rationals (numerator, denominator) as degrees, minutes and
// seconds; false when a denominator is 0.
bool Degrees(const uint32_t (&dms)[3][2], double* degrees) {
  double value = 0;
  // Divisors that bring degrees, minutes and seconds to degrees: 35/1 30/1 36/1 gives 35 + 0.5 +
  // 0.01 = 35.51.
  const double scale[3] = {1, 60, 3600};
  for (int i = 0; i < 3; ++i) {
    // A part such as 5/0 has no value and fails the whole position, leaving *degrees untouched.
    // Three parts of 0/0 succeed with 0.
    if (dms[i][1] == 0) {
      if (dms[i][0] != 0) return false;
      continue;  // 0/0 is taken as no value
    }
    value += static_cast<double>(dms[i][0]) / dms[i][1] / scale[i];
  }
  *degrees = value;
  return true;
}

// South and west count negative.
double Signed(double degrees, const uint8_t (&ref)[2]) {
  // Only the first byte of the reference decides, so a missing letter leaves the value positive.
  return ref[0] == 'S' || ref[0] == 'W' ? -degrees : degrees;
}

std::string Rational(const uint32_t (&r)[2]) { return std::to_string(r[0]) + "/" + std::to_string(r[1]); }
std::string Rationals(const uint32_t (&r)[3][2]) {
  return Rational(r[0]) + " " + Rational(r[1]) + " " + Rational(r[2]);
}

// Writes an array of three pairs, such as [[35,1],[30,1],[36,1]], keeping the stored numbers
// exact.
void JsonRationals(Json& json, const uint32_t (&r)[3][2]) {
  json.BeginArray();
  for (const auto& v : r) json.BeginArray().Unsigned(v[0]).Unsigned(v[1]).EndArray();
  json.EndArray();
}

// One position (latitude or longitude, or their destination forms).
struct Position {
  const char* name;
  // References into the GpsDesc, not copies: the structure has to outlive the table. They also
  // keep the array size in the type, so sizeof p.value covers all 24 bytes.
  const uint8_t (&ref)[2];
  const uint32_t (&value)[3][2];
};

// One single rational with its reference letter (speed, track...).
struct Measure {
  const char* name;
  const uint8_t* ref;  // 2 bytes, or null
  const uint32_t (&value)[2];
};

// A text field as start and full length; it need not end in a zero byte, so the length has to
// travel with the pointer.
struct Text {
  const char* name;
  const uint8_t* bytes;
  size_t size;
};

// Prints the fields that hold something, one per line. It expects a GpsDesc from a successful
// read, as it has no way to show a result code.
void PrintText(Context& context, const std::string& file, const GpsDesc& g) {
  FILE* out = context.out;
  std::fprintf(out, "%s:\n", file.c_str());
  if (!AllZero(g.GPSVersionID, sizeof g.GPSVersionID)) {
    std::fprintf(out, "  version: %u.%u.%u.%u\n", g.GPSVersionID[0], g.GPSVersionID[1], g.GPSVersionID[2],
                 g.GPSVersionID[3]);
  }
  const Position positions[] = {{"latitude", g.GPSLatitudeRef, g.GPSLatitude},
                                {"longitude", g.GPSLongitudeRef, g.GPSLongitude},
                                {"destination latitude", g.GPSDestLatitudeRef, g.GPSDestLatitude},
                                {"destination longitude", g.GPSDestLongitudeRef, g.GPSDestLongitude}};
  for (const Position& p : positions) {
    // Skipped only when letter and numbers are both empty. A lone "N" still prints, with 0/0 for
    // each part and 0 degrees.
    if (AllZero(p.ref, 2) && AllZero(p.value, sizeof p.value)) continue;
    double degrees = 0;
    std::fprintf(out, "  %s: %s %s", p.name, EscapeField(p.ref, 2).c_str(), Rationals(p.value).c_str());
    // When a denominator rules out a value, the line ends after the raw rationals.
    if (Degrees(p.value, &degrees)) std::fprintf(out, " = %.6f degrees", Signed(degrees, p.ref));
    std::fprintf(out, "\n");
  }
  // Reference 0 means above sea level and is also what an absent field holds, so the rational has
  // to be looked at too.
  if (g.GPSAltitudeRef != 0 || !AllZero(g.GPSAltitude, sizeof g.GPSAltitude)) {
    std::fprintf(out, "  altitude: %s m %s sea level", Rational(g.GPSAltitude).c_str(),
                 g.GPSAltitudeRef == 1 ? "below" : "above");
    // The number stays positive below sea level as well, and the word before it carries the
    // direction: reference 1 with 50/1 prints "50/1 m below sea level = 50.000 m".
    if (g.GPSAltitude[1] != 0)
      std::fprintf(out, " = %.3f m", static_cast<double>(g.GPSAltitude[0]) / g.GPSAltitude[1]);
    std::fprintf(out, "\n");
  }
  if (!AllZero(g.GPSTimeStamp, sizeof g.GPSTimeStamp)) {
    // Hours, minutes and seconds are left as rationals, so fractions of a second show as stored.
    std::fprintf(out, "  time stamp (UTC): %s\n", Rationals(g.GPSTimeStamp).c_str());
  }
  const Measure measures[] = {{"DOP", nullptr, g.GPSDOP},
                              {"speed", g.GPSSpeedRef, g.GPSSpeed},
                              {"track", g.GPSTrackRef, g.GPSTrack},
                              {"image direction", g.GPSImgDirectionRef, g.GPSImgDirection},
                              {"destination bearing", g.GPSDestBearingRef, g.GPSDestBearing},
                              {"destination distance", g.GPSDestDistanceRef, g.GPSDestDistance}};
  for (const Measure& m : measures) {
    // The null test must come first: DOP has no reference letter, and AllZero would read through
    // the null pointer.
    if ((m.ref == nullptr || AllZero(m.ref, 2)) && AllZero(m.value, sizeof m.value)) continue;
    // Without a reference both the letter and its space become empty strings, which avoids a
    // double space.
    std::fprintf(out, "  %s: %s%s%s\n", m.name, m.ref != nullptr ? EscapeField(m.ref, 2).c_str() : "",
                 m.ref != nullptr ? " " : "", Rational(m.value).c_str());
  }
  const Text texts[] = {{"satellites", g.GPSSatellites, sizeof g.GPSSatellites},
                        {"status", g.GPSStatus, sizeof g.GPSStatus},
                        {"measure mode", g.GPSMeasureMode, sizeof g.GPSMeasureMode},
                        {"map datum", g.GPSMapDatum, sizeof g.GPSMapDatum},
                        {"date stamp", g.GPSDateStamp, sizeof g.GPSDateStamp}};
  for (const Text& t : texts) {
    if (AllZero(t.bytes, t.size)) continue;
    std::fprintf(out, "  %s: \"%s\"\n", t.name, EscapeField(t.bytes, t.size).c_str());
  }
  // Character code (8 bytes) and text.
  const Text coded[] = {{"processing method", g.GPSProcessingMethod, sizeof g.GPSProcessingMethod},
                        {"area information", g.GPSAreaInformation, sizeof g.GPSAreaInformation}};
  for (const Text& t : coded) {
    if (AllZero(t.bytes, t.size)) continue;
    // The first 8 bytes are split off as the character code. Entries in this table must be at
    // least 8 bytes long, or the unsigned t.size - 8 would wrap around.
    std::fprintf(out, "  %s: code \"%s\", \"%s\"\n", t.name, EscapeField(t.bytes, 8).c_str(),
                 EscapeField(t.bytes + 8, t.size - 8).c_str());
  }
  // A stored 0 looks the same as an absent field here and prints nothing.
  if (g.GPSDifferential != 0) std::fprintf(out, "  differential: %u\n", g.GPSDifferential);
}

// Takes the result code as well, since a failed read still gets an object, holding just the file
// and the result. After success the set of keys does not depend on which fields are empty.
void PrintJson(Context& context, const std::string& file, ResultCode result, const GpsDesc& g) {
  Json json(context.out);
  json.BeginObject();
  json.Key("file").String(file);
  json.Key("result").Result(result);
  if (result == XIF_OK) {
    json.Key("version").BeginArray();
    for (uint8_t b : g.GPSVersionID) json.Unsigned(b);
    json.EndArray();
    const Position positions[] = {{"latitude", g.GPSLatitudeRef, g.GPSLatitude},
                                  {"longitude", g.GPSLongitudeRef, g.GPSLongitude},
                                  {"dest_latitude", g.GPSDestLatitudeRef, g.GPSDestLatitude},
                                  {"dest_longitude", g.GPSDestLongitudeRef, g.GPSDestLongitude}};
    for (const Position& p : positions) {
      json.Key(p.name).BeginObject();
      // strnlen stops at the first zero byte but never reads past the two bytes of the field: "N"
      // followed by zero gives length 1, an empty field length 0.
      json.Key("ref").Bytes(p.ref, strnlen(reinterpret_cast<const char*>(p.ref), 2));
      json.Key("rationals");
      JsonRationals(json, p.value);
      double degrees = 0;
      json.Key("degrees");
      // Null stands for a position that cannot be computed, such as one with 5/0. An absent
      // position gives 0, so a reader has to check the rationals or the letter to tell it from a
      // real zero.
      if (Degrees(p.value, &degrees)) {
        json.Real(Signed(degrees, p.ref));
      } else {
        json.Null();
      }
      json.EndObject();
    }
    json.Key("altitude_ref").Unsigned(g.GPSAltitudeRef);
    json.Key("altitude").BeginArray().Unsigned(g.GPSAltitude[0]).Unsigned(g.GPSAltitude[1]).EndArray();
    json.Key("time_stamp");
    JsonRationals(json, g.GPSTimeStamp);
    const Measure measures[] = {{"dop", nullptr, g.GPSDOP},
                                {"speed", g.GPSSpeedRef, g.GPSSpeed},
                                {"track", g.GPSTrackRef, g.GPSTrack},
                                {"img_direction", g.GPSImgDirectionRef, g.GPSImgDirection},
                                {"dest_bearing", g.GPSDestBearingRef, g.GPSDestBearing},
                                {"dest_distance", g.GPSDestDistanceRef, g.GPSDestDistance}};
    for (const Measure& m : measures) {
      json.Key(m.name).BeginObject();
      // DOP gets no "ref" key at all, rather than an empty one.
      if (m.ref != nullptr) json.Key("ref").Bytes(m.ref, strnlen(reinterpret_cast<const char*>(m.ref), 2));
      json.Key("value").BeginArray().Unsigned(m.value[0]).Unsigned(m.value[1]).EndArray();
      json.EndObject();
    }
    const Text texts[] = {{"satellites", g.GPSSatellites, sizeof g.GPSSatellites},
                          {"status", g.GPSStatus, sizeof g.GPSStatus},
                          {"measure_mode", g.GPSMeasureMode, sizeof g.GPSMeasureMode},
                          {"map_datum", g.GPSMapDatum, sizeof g.GPSMapDatum},
                          {"processing_method", g.GPSProcessingMethod, sizeof g.GPSProcessingMethod},
                          {"area_information", g.GPSAreaInformation, sizeof g.GPSAreaInformation},
                          {"date_stamp", g.GPSDateStamp, sizeof g.GPSDateStamp}};
    // Each field is passed at its full size, trailing zeros included. The processing method and
    // area information keep their 8-byte character code in front of the text, where the text form
    // splits it off.
    for (const Text& t : texts) json.Key(t.name).Bytes(t.bytes, t.size);
    json.Key("differential").Unsigned(g.GPSDifferential);
  }
  json.EndObject();
  json.Finish();
}

int RunGps(Context& context, Args& args) {
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  if (files.size() != 1) {
    std::fprintf(context.err, "usage: molva gps FILE [--json]\n");
    return kExitUsage;
  }
  // Must start zeroed, because the printers read zero bytes as a field that is not there.
  GpsDesc gps{};
  const ResultCode result = GetXIFGpsFile(files[0].c_str(), &gps);
  if (context.json) {
    PrintJson(context, files[0], result, gps);
  } else if (result != XIF_OK) {
    PrintResult(context, files[0], result);
  } else {
    PrintText(context, files[0], gps);
  }
  return result == XIF_OK ? kExitOk : kExitFailed;
}

const Register kGps{{"gps", "FILE [--json]", "show the GPS data of a JPEG, TIFF or QuickTime file",
                     "Every GPS value the file holds: positions as their reference letter, the three\n"
                     "rationals (degrees, minutes, seconds) and decimal degrees (south and west\n"
                     "negative), the altitude, the time stamp, the measures and the texts. A file\n"
                     "without a GPS IFD gives 34. With --json every field is listed, absent ones as\n"
                     "zeros.",
                     &RunGps}};

}  // namespace
}  // namespace molva::cli
