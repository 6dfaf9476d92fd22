// summary.h - what "molva info" shows a person of a picture: the file's own
// values, read from its stored tags (core/exif_values.h) rather than from
// the FileInfo record, which keeps some of them cut or converted for the
// library's callers (a model name cut to 15 characters, the exposure time
// derived from ShutterSpeedValue in whole microseconds, no way to tell an
// absent ISO from 0).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"
#include "library.h"
#include "molva.h"

namespace molva::cli {

// A value measured by a rational tag, with the tag it came from.
struct Measure {
  const char* tag = "";  // the tag's name: the direct one, or the fallback's
  int64_t numerator = 0;
  int64_t denominator = 0;
  double value = 0;  // in the unit shown (seconds, the f-number, millimetres, EV)
  std::string text;  // "1/160 s", "f/2.8", "15.8 mm", "+0.3 EV"
};

struct Resolution {
  double x = 0, y = 0;
  std::string unit;  // "inch", "cm" or "none" (ResolutionUnit 2, 3, 1; inch when absent)
};

// The summary's values; each is empty when the file does not hold it.
struct PictureSummary {
  std::optional<std::string> make, model, date_time_original, copyright;
  std::optional<Measure> exposure;  // ExposureTime, else derived from ShutterSpeedValue
  std::optional<Measure> aperture;  // FNumber, else derived from ApertureValue
  std::optional<Measure> focal_length, exposure_bias;
  std::optional<int64_t> iso, exposure_program, metering_mode, light_source, flash;
  std::optional<Resolution> resolution;
};

PictureSummary Summarise(const std::vector<tool::StoredTag>& tags);

// The summary's lines ("  make: \"Canon\"", "  ISO: absent"), behind the
// size and frame that the record holds.
void PrintSummary(Report& out, uint32_t size, uint32_t width, uint32_t height, const PictureSummary& s);
// The same as members of the item's object; null for what is absent.
void SummaryJson(Json& json, uint32_t size, uint32_t width, uint32_t height, const PictureSummary& s);

}  // namespace molva::cli
