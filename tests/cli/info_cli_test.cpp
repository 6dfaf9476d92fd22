// Tests of "molva info": the summary shows the values the file's tags hold,
// the record's derived values only under --record (and "record" in JSON).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/camera_files.h"
#include "support/sample_files.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace molva {
namespace {

using Json = nlohmann::json;

std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// Exposure values that the record derives from ShutterSpeedValue and
// ApertureValue (1/64 s, f/2.82) while the direct tags say otherwise.
test::CameraJpeg Shot(bool direct_tags) {
  test::CameraJpeg jpeg;
  jpeg.model = "QX-3 Long Model Name 2";  // longer than the record's 15 characters
  jpeg.extra = [direct_tags](test::TiffBuilder& t) {
    t.Exif().SRational(37377, 6, 1).Rational(37378, 3, 1).Rational(37386, 158, 10);
    if (direct_tags) t.Rational(33434, 10, 1600).Rational(33437, 28, 10).Short(34855, 200);
  };
  return jpeg;
}

TEST(InfoCli, SummaryShowsTheStoredValues) {
  test::TempDir dir;
  const std::string file = dir.Write("KEST0001.JPG", Shot(true).Build());
  int status = -1;
  std::string out = Molva("info " + file, &status);
  ASSERT_EQ(status, 0) << out;
  for (const char* line : {"  model: \"QX-3 Long Model Name 2\"\n", "  make: \"KESTO\"\n",
                           "  date taken: \"2004:03:07 09:05:02\"\n", "  exposure: 1/160 s\n",
                           "  aperture: f/2.8\n", "  focal length: 15.8 mm\n", "  ISO: 200\n",
                           "  resolution: 72 x 72 per inch\n", "  light source: absent\n"}) {
    EXPECT_TRUE(Has(out, line)) << line << out;
  }
  EXPECT_FALSE(Has(out, "record")) << out;

  // The record's values, cut and derived, only under their heading.
  out = Molva("info --record " + file, &status);
  ASSERT_EQ(status, 0) << out;
  const size_t heading = out.find("  record (");
  ASSERT_NE(heading, std::string::npos) << out;
  EXPECT_GT(out.find("    model: \"QX-3 Long Model\"\n"), heading) << out;
  EXPECT_GT(out.find("    exposure: 1/64 s (15625 us)\n"), heading) << out;
  EXPECT_GT(out.find("    ExposureTime: 10/1600 (0.00625) s\n"), heading) << out;

  const Json json = Json::parse(Molva("--json info " + file, &status));
  ASSERT_EQ(status, 0);
  const Json& item = json.at(0);
  EXPECT_EQ(item["model"], "QX-3 Long Model Name 2");
  EXPECT_EQ(item["exposure"]["tag"], "ExposureTime");
  EXPECT_EQ(item["exposure"]["rational"], Json::array({10, 1600}));
  EXPECT_EQ(item["aperture"]["value"], 2.8);
  EXPECT_EQ(item["iso"], 200);
  EXPECT_EQ(item["record"]["model"], "QX-3 Long Model");
  EXPECT_EQ(item["record"]["exposure_us"], 15625);
}

// Without ExposureTime and FNumber the APEX values stand in, labelled; what
// the file does not hold is absent, not 0.
TEST(InfoCli, FallbacksAreLabelledAndAbsentIsAbsent) {
  test::TempDir dir;
  const std::string file = dir.Write("KEST0001.JPG", Shot(false).Build());
  int status = -1;
  std::string out = Molva("info " + file, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "  exposure: 1/64 s (from ShutterSpeedValue)\n")) << out;
  EXPECT_TRUE(Has(out, "  aperture: f/2.8 (from ApertureValue)\n")) << out;
  EXPECT_TRUE(Has(out, "  ISO: absent\n")) << out;

  const Json item = Json::parse(Molva("--json info " + file, &status)).at(0);
  EXPECT_EQ(item["exposure"]["tag"], "ShutterSpeedValue");
  EXPECT_DOUBLE_EQ(item["exposure"]["value"].get<double>(), 1.0 / 64);
  EXPECT_EQ(item["aperture"]["tag"], "ApertureValue");
  EXPECT_TRUE(item["iso"].is_null());
  EXPECT_TRUE(item["exposure_bias"].is_null());
  EXPECT_EQ(item["record"]["shooting"]["ISOSpeedRatings"], 0);  // the record cannot tell
}

// The stored tags lie elsewhere in each kind of file (a TIFF's values where
// the head-only load has not read them, a combined file's picture part, a
// movie's maker atom in its skeleton): each reading finds them.
TEST(InfoCli, EveryKindAndReadingFindsTheStoredTags) {
  test::TempDir dir;
  for (const test::SampleFile& sample : test::SampleFiles()) {
    if (sample.kind == test::SampleKind::kWave || sample.kind == test::SampleKind::kAvi) continue;
    const std::string file = dir.File(sample.name);
    test::WriteSampleFile(file, sample.bytes);
    for (const char* reading : {"", "--full", "--memory"}) {
      SCOPED_TRACE(sample.name + " " + reading);
      int status = -1;
      // (A combined file has no second set of shooting parameters: 1.)
      const std::string out = test::RunCommand(
          std::string(MOLVA_CLI) + " --json info " + std::string(reading) + " " + file + " 2>/dev/null",
          &status);
      const Json item = Json::parse(out).at(0);
      ASSERT_EQ(item["result"]["code"], 0) << out;
      ASSERT_TRUE(item["model"].is_string()) << out;
      EXPECT_EQ(item["model"], item["record"]["model"]);  // short enough for the record
      EXPECT_FALSE(item["model"].get<std::string>().empty());
    }
  }
}

}  // namespace
}  // namespace molva
