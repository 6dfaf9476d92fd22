// exiftool.cpp - exiftool as an independent reader (see exiftool.h).
#include "support/exiftool.h"

#include "support/test_support.h"

namespace molva::test {
namespace {

// The single quotes make the shell take a path with spaces as one argument.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// Splits at newlines and keeps empty lines in between, so "a\n\nb" gives "a", "" and "b". A final
// newline adds no empty entry, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline runs to the end of the text. The start then moves one past the
    // size, which ends the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

// Error output is discarded, so a file that yields no tag lines gives an empty map.
ExiftoolValues Exiftool(const std::string& file) {
  ExiftoolValues values;
  for (const std::string& line :
       Lines(RunCommand("exiftool -q -q -args -n -G1 -a " + Quote(file) + " 2>/dev/null"))) {
    // The first '=' ends the name, so a value may itself contain '='. In "-IFD0:ImageWidth=640" it
    // is at index 16, and the 15 characters after the dash become the key.
    const size_t eq = line.find('=');
    if (line.size() > 1 && line[0] == '-' && eq != std::string::npos) {
      // emplace leaves an existing key alone. That is what keeps the first of the duplicates that
      // -a makes exiftool print.
      values.emplace(line.substr(1, eq - 1), line.substr(eq + 1));
    }
  }
  return values;
}

// Error output is merged in here, and the prefix test then drops each line that does not start
// with "Warning".
std::vector<std::string> ExiftoolWarnings(const std::string& file) {
  std::vector<std::string> warnings;
  for (const std::string& line :
       Lines(RunCommand("exiftool -validate -warning -a " + Quote(file) + " 2>&1"))) {
    if (line.rfind("Warning", 0) == 0) warnings.push_back(line);
  }
  return warnings;
}

// Each path gets a space in front, so the list can follow the options directly: a and b give " 'a'
// 'b'".
std::string Quoted(const std::vector<std::string>& files) {
  std::string list;
  for (const std::string& f : files) list += " " + Quote(f);
  return list;
}

// The output of one run over many files: each file's part begins with
// its ExifToolVersion line.
std::vector<ExiftoolValues> ExiftoolEach(const std::vector<std::string>& files) {
  std::vector<ExiftoolValues> each;
  if (files.empty()) return each;
  for (const std::string& line :
       Lines(RunCommand("exiftool -q -q -args -n -G1 -a" + Quoted(files) + " 2>/dev/null"))) {
    // The version line opens a new map and is then stored in it as an ordinary entry, so the maps
    // are not empty even for a file without other tags.
    if (line.rfind("-ExifTool:ExifToolVersion=", 0) == 0) each.emplace_back();
    const size_t eq = line.find('=');
    // Lines ahead of the first version line have no map to go into and are skipped.
    if (!each.empty() && line.size() > 1 && line[0] == '-' && eq != std::string::npos) {
      each.back().emplace(line.substr(1, eq - 1), line.substr(eq + 1));
    }
  }
  // Keeps one entry per file even when the output has fewer parts; the added maps are empty.
  each.resize(files.size());
  return each;
}

// Each file's part begins with "======== FILE" (when there are several).
std::vector<std::vector<std::string>> ExiftoolWarningsEach(const std::vector<std::string>& files) {
  std::vector<std::vector<std::string>> each;
  if (files.empty()) return each;
  // With one file there is no "======== " line to open a part, so the loop below would collect
  // nothing.
  if (files.size() == 1) return {ExiftoolWarnings(files[0])};
  for (const std::string& line :
       Lines(RunCommand("exiftool -validate -warning -a" + Quoted(files) + " 2>&1"))) {
    if (line.rfind("======== ", 0) == 0) each.emplace_back();
    // A file without warnings keeps its empty list, because its header line has already added one.
    if (!each.empty() && line.rfind("Warning", 0) == 0) each.back().push_back(line);
  }
  each.resize(files.size());
  return each;
}

// exiv2 -PEkv: lines "Key   value"; the first of duplicates.
std::map<std::string, std::string> Exiv2Values(const std::string& file) {
  std::string out = test::RunCommand(std::string("exiv2 -q -PEkv '") + file + "' 2>/dev/null");
  std::map<std::string, std::string> values;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    start = end + 1;
    size_t space = line.find(' ');
    // Without a space the whole line becomes the key and the value stays empty.
    std::string key = line.substr(0, space);
    std::string value;
    if (space != std::string::npos) {
      // Skips the padding between the columns; spaces inside the value are kept.
      size_t v = line.find_first_not_of(' ', space);
      if (v != std::string::npos) value = line.substr(v);
    }
    if (!key.empty()) values.emplace(key, value);
  }
  return values;
}

// Names carry their group because the same tag can be kept in one directory and not in another:
// IFD0:Orientation is listed, IFD1:Orientation is not. The set is built on the first call and
// shared by later ones.
const std::set<std::string>& KeptTags() {
  static const std::set<std::string> tags = {
      "IFD0:ImageWidth",
      "IFD0:ImageHeight",
      "IFD0:BitsPerSample",
      "IFD0:Compression",
      "IFD0:PhotometricInterpretation",
      "IFD0:ImageDescription",
      "IFD0:Make",
      "IFD0:Model",
      "IFD0:Orientation",
      "IFD0:SamplesPerPixel",
      "IFD0:RowsPerStrip",
      "IFD0:XResolution",
      "IFD0:YResolution",
      "IFD0:PlanarConfiguration",
      "IFD0:ResolutionUnit",
      "IFD0:Software",
      "IFD0:ModifyDate",
      "IFD0:WhitePoint",
      "IFD0:PrimaryChromaticities",
      "IFD0:YCbCrCoefficients",
      "IFD0:YCbCrSubSampling",
      "IFD0:YCbCrPositioning",
      "IFD0:ReferenceBlackWhite",
      "IFD0:Copyright",
      "ExifIFD:ExposureTime",
      "ExifIFD:FNumber",
      "ExifIFD:ExposureProgram",
      "ExifIFD:ISO",
      "ExifIFD:ExifVersion",
      "ExifIFD:DateTimeOriginal",
      "ExifIFD:CreateDate",
      "ExifIFD:ComponentsConfiguration",
      "ExifIFD:CompressedBitsPerPixel",
      "ExifIFD:ShutterSpeedValue",
      "ExifIFD:ApertureValue",
      "ExifIFD:BrightnessValue",
      "ExifIFD:ExposureCompensation",
      "ExifIFD:MaxApertureValue",
      "ExifIFD:SubjectDistance",
      "ExifIFD:MeteringMode",
      "ExifIFD:LightSource",
      "ExifIFD:Flash",
      "ExifIFD:FocalLength",
      "ExifIFD:UserComment",
      "ExifIFD:FlashpixVersion",
      "ExifIFD:ColorSpace",
      "ExifIFD:ExifImageWidth",
      "ExifIFD:ExifImageHeight",
      "ExifIFD:RelatedSoundFile",
      "ExifIFD:ExposureIndex",
      "ExifIFD:SensingMethod",
      "ExifIFD:FileSource",
      "ExifIFD:SceneType",
      "ExifIFD:ExposureMode",
      "ExifIFD:WhiteBalance",
      "ExifIFD:SceneCaptureType",
      "ExifIFD:Sharpness",
      "GPS:GPSVersionID",
      "GPS:GPSLatitudeRef",
      "GPS:GPSLatitude",
      "GPS:GPSLongitudeRef",
      "GPS:GPSLongitude",
      "GPS:GPSAltitudeRef",
      "GPS:GPSAltitude",
      "GPS:GPSTimeStamp",
      "GPS:GPSSatellites",
      "GPS:GPSStatus",
      "GPS:GPSMeasureMode",
      "GPS:GPSDOP",
      "GPS:GPSSpeedRef",
      "GPS:GPSSpeed",
      "GPS:GPSTrackRef",
      "GPS:GPSTrack",
      "GPS:GPSImgDirectionRef",
      "GPS:GPSImgDirection",
      "GPS:GPSMapDatum",
      "GPS:GPSDestLatitudeRef",
      "GPS:GPSDestLatitude",
      "GPS:GPSDestLongitudeRef",
      "GPS:GPSDestLongitude",
      "GPS:GPSDestBearingRef",
      "GPS:GPSDestBearing",
      "GPS:GPSDestDistanceRef",
      "GPS:GPSDestDistance",
      "GPS:GPSDateStamp",
      "GPS:GPSDifferential",
      "InteropIFD:InteropIndex",
      "InteropIFD:InteropVersion",
      "IFD1:Compression",
      "IFD1:XResolution",
      "IFD1:YResolution",
      "IFD1:ResolutionUnit",
      "IFD1:ThumbnailLength",
  };
  return tags;
}

// Only IFD0:Model is cut, counted in bytes: a value of 20 bytes loses its last 5, and one of 15 or
// fewer is unchanged.
std::string AsKept(const std::string& tag, const std::string& value) {
  return tag == "IFD0:Model" ? value.substr(0, 15) : value;
}

}  // namespace molva::test
