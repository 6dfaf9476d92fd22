// cmd_gps.cpp - "molva gps": the GPS IFD of a JPEG, TIFF or QuickTime file,
// with positions in decimal degrees beside the raw rationals.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "molva.h"
#include "reading.h"

namespace molva::cli {
namespace {

// Reports the GPS values of each input file as text or as JSON. Gps::Run zeroes one GpsDesc per
// file, has the library fill it, and on success hands it to PrintText or PutJson. The text form
// takes a field of all zero bytes as absent and leaves it out, while the JSON form skips nothing.
// Both build local tables of Position, Measure and Text rows and loop over them; the rows only
// refer into the GpsDesc, so they must not outlive it.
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
  // Divisors that bring each part to degrees: 48/1 30/1 36/1 gives 48 + 30/60 + 36/3600 = 48.51. A
  // fraction may sit in any part, so 48/1 303/10 0/1 gives 48.505.
  const double scale[3] = {1, 60, 3600};
  for (int i = 0; i < 3; ++i) {
    if (dms[i][1] == 0) {
      // A part such as 5/0 has no value, so the whole position fails and *degrees stays as the
      // caller set it. Three 0/0 parts succeed with 0.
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
  // Only the first byte of the reference counts; with 'N', 'E' or a zero byte the value stays
  // positive.
  return ref[0] == 'S' || ref[0] == 'W' ? -degrees : degrees;
}

std::string Rational(const uint32_t (&r)[2]) { return std::to_string(r[0]) + "/" + std::to_string(r[1]); }
std::string Rationals(const uint32_t (&r)[3][2]) {
  return Rational(r[0]) + " " + Rational(r[1]) + " " + Rational(r[2]);
}

// One position (latitude or longitude, or their destination forms).
struct Position {
  const char* name;
  // References to arrays keep the array sizes, so sizeof p.value covers all three rationals, 24
  // bytes. With a pointer it would be the pointer's own size, and AllZero would test too little.
  const uint8_t (&ref)[2];
  const uint32_t (&value)[3][2];
};

// One single rational with its reference letter (speed, track...).
struct Measure {
  const char* name;
  // A pointer and not a reference, because DOP has no reference letter; each use must test it for
  // null first.
  const uint8_t* ref;  // 2 bytes, or null
  const uint32_t (&value)[2];
};

struct Text {
  const char* name;
  const uint8_t* bytes;
  size_t size;
};

void PrintText(Report& out, const std::string& file, const GpsDesc& g) {
  out.Print("%s:\n", file.c_str());
  if (!AllZero(g.GPSVersionID, sizeof g.GPSVersionID)) {
    out.Print("  version: %u.%u.%u.%u\n", g.GPSVersionID[0], g.GPSVersionID[1], g.GPSVersionID[2],
              g.GPSVersionID[3]);
  }
  const Position positions[] = {{"latitude", g.GPSLatitudeRef, g.GPSLatitude},
                                {"longitude", g.GPSLongitudeRef, g.GPSLongitude},
                                {"destination latitude", g.GPSDestLatitudeRef, g.GPSDestLatitude},
                                {"destination longitude", g.GPSDestLongitudeRef, g.GPSDestLongitude}};
  for (const Position& p : positions) {
    // Left out only when letter and rationals are both zero: a letter alone, or rationals without
    // a letter, still get their line.
    if (AllZero(p.ref, 2) && AllZero(p.value, sizeof p.value)) continue;
    double degrees = 0;
    out.Print("  %s: %s %s", p.name, EscapeField(p.ref, 2).c_str(), Rationals(p.value).c_str());
    // The raw rationals are printed already, and the degrees follow only when Degrees succeeds, so
    // a 5/0 part costs just this piece of the line.
    if (Degrees(p.value, &degrees)) out.Print(" = %.6f degrees", Signed(degrees, p.ref));
    out.Print("\n");
  }
  if (g.GPSAltitudeRef != 0 || !AllZero(g.GPSAltitude, sizeof g.GPSAltitude)) {
    out.Print("  altitude: %s m %s sea level", Rational(g.GPSAltitude).c_str(),
              g.GPSAltitudeRef == 1 ? "below" : "above");
    // Guards the division. The number carries no sign, since the words before it give the
    // direction: 1234/10 with reference 1 prints "1234/10 m below sea level = 123.400 m".
    if (g.GPSAltitude[1] != 0)
      out.Print(" = %.3f m", static_cast<double>(g.GPSAltitude[0]) / g.GPSAltitude[1]);
    out.Print("\n");
  }
  // Midnight written as 0/1 0/1 0/1 is still printed, because its denominators are not zero.
  if (!AllZero(g.GPSTimeStamp, sizeof g.GPSTimeStamp)) {
    out.Print("  time stamp (UTC): %s\n", Rationals(g.GPSTimeStamp).c_str());
  }
  const Measure measures[] = {{"DOP", nullptr, g.GPSDOP},
                              {"speed", g.GPSSpeedRef, g.GPSSpeed},
                              {"track", g.GPSTrackRef, g.GPSTrack},
                              {"image direction", g.GPSImgDirectionRef, g.GPSImgDirection},
                              {"destination bearing", g.GPSDestBearingRef, g.GPSDestBearing},
                              {"destination distance", g.GPSDestDistanceRef, g.GPSDestDistance}};
  for (const Measure& m : measures) {
    // The null test must come before AllZero, which reads through the pointer. DOP is therefore
    // judged by its value alone.
    if ((m.ref == nullptr || AllZero(m.ref, 2)) && AllZero(m.value, sizeof m.value)) continue;
    out.Print("  %s: %s%s%s\n", m.name, m.ref != nullptr ? EscapeField(m.ref, 2).c_str() : "",
              m.ref != nullptr ? " " : "", Rational(m.value).c_str());
  }
  const Text texts[] = {{"satellites", g.GPSSatellites, sizeof g.GPSSatellites},
                        {"status", g.GPSStatus, sizeof g.GPSStatus},
                        {"measure mode", g.GPSMeasureMode, sizeof g.GPSMeasureMode},
                        {"map datum", g.GPSMapDatum, sizeof g.GPSMapDatum},
                        {"date stamp", g.GPSDateStamp, sizeof g.GPSDateStamp}};
  for (const Text& t : texts) {
    if (AllZero(t.bytes, t.size)) continue;
    out.Print("  %s: \"%s\"\n", t.name, EscapeField(t.bytes, t.size).c_str());
  }
  // Character code (8 bytes) and text.
  const Text coded[] = {{"processing method", g.GPSProcessingMethod, sizeof g.GPSProcessingMethod},
                        {"area information", g.GPSAreaInformation, sizeof g.GPSAreaInformation}};
  for (const Text& t : coded) {
    if (AllZero(t.bytes, t.size)) continue;
    // Splits the field at byte 8. It must hold at least 8 bytes, or t.size - 8 would wrap round to
    // a huge size_t.
    out.Print("  %s: code \"%s\", \"%s\"\n", t.name, EscapeField(t.bytes, 8).c_str(),
              EscapeField(t.bytes + 8, t.size - 8).c_str());
  }
  if (g.GPSDifferential != 0) out.Print("  differential: %u\n", g.GPSDifferential);
}

Json Rationals3(const uint32_t (&r)[3][2]) {
  // Gives a list of pairs such as [[48,1],[30,1],[36,1]], with the numbers unreduced.
  Json list = Json::array();
  for (const auto& v : r) list.push_back({v[0], v[1]});
  return list;
}

void PutJson(Json& json, const GpsDesc& g) {
  json["version"] = Json::array();
  for (uint8_t b : g.GPSVersionID) json["version"].push_back(b);
  const Position positions[] = {{"latitude", g.GPSLatitudeRef, g.GPSLatitude},
                                {"longitude", g.GPSLongitudeRef, g.GPSLongitude},
                                {"dest_latitude", g.GPSDestLatitudeRef, g.GPSDestLatitude},
                                {"dest_longitude", g.GPSDestLongitudeRef, g.GPSDestLongitude}};
  for (const Position& p : positions) {
    double degrees = 0;
    // The condition runs first, so degrees is set before Signed reads it. A failed conversion
    // gives null, while an absent position, all zeros, gives 0 degrees.
    json[p.name] = {{"ref", Trimmed(p.ref, 2)},
                    {"rationals", Rationals3(p.value)},
                    {"degrees", Degrees(p.value, &degrees) ? Json(Signed(degrees, p.ref)) : Json()}};
  }
  json["altitude_ref"] = g.GPSAltitudeRef;
  json["altitude"] = {g.GPSAltitude[0], g.GPSAltitude[1]};
  json["time_stamp"] = Rationals3(g.GPSTimeStamp);
  const Measure measures[] = {{"dop", nullptr, g.GPSDOP},
                              {"speed", g.GPSSpeedRef, g.GPSSpeed},
                              {"track", g.GPSTrackRef, g.GPSTrack},
                              {"img_direction", g.GPSImgDirectionRef, g.GPSImgDirection},
                              {"dest_bearing", g.GPSDestBearingRef, g.GPSDestBearing},
                              {"dest_distance", g.GPSDestDistanceRef, g.GPSDestDistance}};
  for (const Measure& m : measures) {
    // Starts as an empty object; DOP, which has no letter, simply gets no "ref" key.
    Json& measure = json[m.name] = Json::object();
    if (m.ref != nullptr) measure["ref"] = Trimmed(m.ref, 2);
    measure["value"] = {m.value[0], m.value[1]};
  }
  const Text texts[] = {{"satellites", g.GPSSatellites, sizeof g.GPSSatellites},
                        {"status", g.GPSStatus, sizeof g.GPSStatus},
                        {"measure_mode", g.GPSMeasureMode, sizeof g.GPSMeasureMode},
                        {"map_datum", g.GPSMapDatum, sizeof g.GPSMapDatum},
                        {"date_stamp", g.GPSDateStamp, sizeof g.GPSDateStamp}};
  for (const Text& t : texts) json[t.name] = Trimmed(t.bytes, t.size);
  // Character code (8 bytes) and text; the raw bytes too, since the code
  // decides how the text is read.
  const Text coded[] = {{"processing_method", g.GPSProcessingMethod, sizeof g.GPSProcessingMethod},
                        {"area_information", g.GPSAreaInformation, sizeof g.GPSAreaInformation}};
  for (const Text& t : coded) {
    json[t.name] = {{"code", Trimmed(t.bytes, 8)},
                    {"text", Trimmed(t.bytes + 8, t.size - 8)},
                    {"hex", HexBytes(t.bytes, t.size)}};
  }
  json["differential"] = g.GPSDifferential;
}

class Gps final : public Command {
  void Define(Options& o) override { o.Inputs(&inputs_); }

  int Run(Context& context) override {
    return RunEach(context, inputs_, [&](Report& report) {
      const std::string& file = report.subject();
      // Fresh zeros for each file: the text form tells absent fields by their zero bytes, and
      // nothing of the file before may show through.
      GpsDesc gps{};
      const ResultCode result = tool::GetXIFGpsFile(file.c_str(), &gps, ReadingOf(context));
      Json& json = report.json();
      json["file"] = file;
      json["result"] = ResultJson(result);
      // Called with XIF_OK too, ahead of the early return. A failed file thus still has "file" and
      // "result" in its JSON, but no GPS keys.
      report.Fail(result);
      if (result != XIF_OK) return;
      if (report.text()) {
        PrintText(report, file, gps);
      } else {
        PutJson(json, gps);
      }
    });
  }

  Inputs inputs_;
};

// The help describes what PrintText and PutJson do, so a change there belongs here too.
const Register<Gps> kGps{"gps", "show the GPS data of JPEG, TIFF and QuickTime files",
                         "Every GPS value the file holds: positions as their reference letter, the three\n"
                         "rationals (degrees, minutes, seconds) and decimal degrees (south and west\n"
                         "negative), the altitude, the time stamp, the measures and the texts. A file\n"
                         "without a GPS IFD gives 34. With --json every field is listed, absent ones as\n"
                         "zeros and empty texts."};

}  // namespace
}  // namespace molva::cli
