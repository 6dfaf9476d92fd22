// exiftool_values.h - what exiftool reads from a file, for the
// interoperability tests: its values by group and tag, its validation
// warnings, and the tags this library keeps and writes.
#pragma once

#include <map>
#include <set>
#include <string>

#include "support/test_support.h"

namespace molva::test {

using Values = std::map<std::string, std::string>;

inline std::string Quote(const std::string& path) { return "'" + path + "'"; }

// exiftool -args -n -G1: "-Group:Tag=value" lines; the first of duplicates.
inline Values Exiftool(const std::string& file) {
  const std::string out = RunCommand("exiftool -q -q -args -n -G1 -a " + Quote(file) + " 2>/dev/null");
  Values values;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    const size_t eq = line.find('=');
    if (line.size() > 1 && line[0] == '-' && eq != std::string::npos)
      values.emplace(line.substr(1, eq - 1), line.substr(eq + 1));
  }
  return values;
}

// The tags the library keeps and writes, by exiftool's group and name.
inline const std::set<std::string>& KeptTags() {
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

// The record keeps 15 characters of Model.
inline std::string AsKept(const std::string& tag, const std::string& value) {
  return tag == "IFD0:Model" ? value.substr(0, 15) : value;
}

// The warnings of "exiftool -validate -warning -a", one per line, without
// the line that counts them (or says "OK" when there are none).
inline std::set<std::string> ValidationWarnings(const std::string& file) {
  const std::string out =
      RunCommand("exiftool -q -q -validate -warning -a -s3 " + Quote(file) + " 2>/dev/null");
  std::set<std::string> warnings;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    // The count line ("3 Warnings (2 minor)") changes with every warning.
    if (!line.empty() && line != "OK" && line.find(" Warning") == std::string::npos) warnings.insert(line);
  }
  return warnings;
}

}  // namespace molva::test
