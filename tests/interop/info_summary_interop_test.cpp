// Interoperability: the summary of "molva info" against exiftool on every
// file of the corpus, field by field, in one run of each program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace molva {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// How a summary field is compared with exiftool's tag (read with -n, as
// numbers, and -G1, so that each value names the IFD it came from).
enum class Kind {
  kText,     // the same string
  kInteger,  // the same number
  kMeasure,  // the field's "value" equals the tag's number
  kUnit,     // resolution.unit against ResolutionUnit
};

struct FieldCase {
  const char* ours;    // key of the summary ("resolution.x": a member of it)
  const char* theirs;  // exiftool's group:tag
  Kind kind;
  // A second tag the field falls back to: compared with it when the field's
  // "tag" names it (the direct tag is then to be absent).
  const char* fallback_tag = nullptr;
  const char* fallback = nullptr;
};

const FieldCase kFields[] = {
    {"size", "System:FileSize", Kind::kInteger},
    {"width", "File:ImageWidth", Kind::kInteger},
    {"height", "File:ImageHeight", Kind::kInteger},
    {"make", "IFD0:Make", Kind::kText},
    {"model", "IFD0:Model", Kind::kText},
    {"date_time_original", "ExifIFD:DateTimeOriginal", Kind::kText},
    {"copyright", "IFD0:Copyright", Kind::kText},
    {"exposure", "ExifIFD:ExposureTime", Kind::kMeasure, "ShutterSpeedValue", "ExifIFD:ShutterSpeedValue"},
    {"aperture", "ExifIFD:FNumber", Kind::kMeasure, "ApertureValue", "ExifIFD:ApertureValue"},
    {"focal_length", "ExifIFD:FocalLength", Kind::kMeasure},
    {"iso", "ExifIFD:ISO", Kind::kInteger},
    {"exposure_bias", "ExifIFD:ExposureCompensation", Kind::kMeasure},
    {"exposure_program", "ExifIFD:ExposureProgram", Kind::kInteger},
    {"metering_mode", "ExifIFD:MeteringMode", Kind::kInteger},
    {"light_source", "ExifIFD:LightSource", Kind::kInteger},
    {"flash", "ExifIFD:Flash", Kind::kInteger},
    {"resolution.x", "IFD0:XResolution", Kind::kMeasure},
    {"resolution.y", "IFD0:YResolution", Kind::kMeasure},
    {"resolution.unit", "IFD0:ResolutionUnit", Kind::kUnit},
};

// The field of the summary by its key; null when absent.
Json Field(const Json& item, const std::string& key) {
  const size_t dot = key.find('.');
  if (dot == std::string::npos) return item.value(key, Json());
  const Json outer = item.value(key.substr(0, dot), Json());
  return outer.is_object() ? outer.value(key.substr(dot + 1), Json()) : Json();
}

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)); }

void CompareField(const FieldCase& c, const Json& ours, const Json& theirs) {
  SCOPED_TRACE(c.ours);
  Json value = Field(ours, c.ours);
  const char* tag = c.theirs;
  if (c.kind == Kind::kMeasure && value.is_object()) {
    if (c.fallback_tag != nullptr && value.value("tag", "") == c.fallback_tag) {
      EXPECT_FALSE(theirs.contains(c.theirs)) << "the fallback is used although the direct tag is there";
      tag = c.fallback;
    }
    value = value["value"];
  }
  if (!theirs.contains(tag)) {
    // ResolutionUnit defaults to inches when the resolution is stored alone.
    if (c.kind == Kind::kUnit && theirs.contains("IFD0:XResolution")) {
      EXPECT_EQ(value, "inch");
      return;
    }
    EXPECT_TRUE(value.is_null()) << value << " where exiftool has no " << tag;
    return;
  }
  const Json& expected = theirs[tag];
  switch (c.kind) {
    case Kind::kText:
      // exiftool gives texts of digits as numbers.
      EXPECT_EQ(value, expected.is_string() ? expected : Json(expected.dump())) << tag;
      break;
    case Kind::kInteger:
      EXPECT_EQ(value, expected) << tag;
      break;
    case Kind::kMeasure:
      ASSERT_TRUE(value.is_number()) << tag << " is " << expected;
      EXPECT_PRED2(Near, value.get<double>(), expected.get<double>()) << tag;
      break;
    case Kind::kUnit: {
      const std::map<int, std::string> units = {{1, "none"}, {2, "inch"}, {3, "cm"}};
      EXPECT_EQ(value, units.at(expected.get<int>())) << tag;
      break;
    }
  }
}

TEST(InfoSummaryInterop, EveryFieldAgreesWithExiftoolOnTheCorpus) {
  if (!test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  const fs::path corpus = fs::path(test::CorpusFile("README.md")).parent_path();
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    if (entry.is_regular_file() && entry.path().extension() != ".md") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  std::string list;
  for (const std::string& f : files) list += " " + Quoted(f);

  std::string tags;
  for (const FieldCase& c : kFields) {
    tags += std::string(" -") + c.theirs;
    if (c.fallback != nullptr) tags += std::string(" -") + c.fallback;
  }
  const Json theirs = Json::parse(test::RunCommand("exiftool -j -n -G1" + tags + list + " 2>/dev/null"));
  int status = -1;
  const Json ours =
      Json::parse(test::RunCommand(std::string(MOLVA_CLI) + " --json info" + list + " 2>/dev/null", &status));
  ASSERT_EQ(ours.size(), files.size());
  ASSERT_EQ(theirs.size(), files.size());

  // Differences accepted: info summarises the files whose information the
  // library reads; the rest it reports by their result, with no summary to
  // compare. In the corpus they are the damaged JPEG file (no Exif APP1
  // segment to be found: 42) and the two TIFF files without an Exif IFD
  // (44), which the file information does not take.
  const std::map<std::string, int> not_summarised = {
      {"invalid_image01551.jpg", 42}, {"tiff_Arbitro.tiff", 44}, {"tiff_Tless0.tiff", 44}};
  int compared = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string name = fs::path(files[i]).filename().string();
    SCOPED_TRACE(name);
    ASSERT_EQ(ours[i]["file"], files[i]);
    ASSERT_EQ(theirs[i]["SourceFile"], files[i]);
    const int code = ours[i]["result"]["code"].get<int>();
    const auto accepted = not_summarised.find(name);
    if (accepted != not_summarised.end()) {
      EXPECT_EQ(code, accepted->second);
      continue;
    }
    ASSERT_EQ(code, 0) << ours[i];
    for (const FieldCase& c : kFields) CompareField(c, ours[i], theirs[i]);
    ++compared;
  }
  EXPECT_EQ(compared, static_cast<int>(files.size() - not_summarised.size()));
}

}  // namespace
}  // namespace molva
