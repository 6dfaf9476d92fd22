// Interoperability: "molva info" against exiftool on dimensions, the date
// and the exposure values, for the real camera files and for fixtures
// whose exposure values exiftool itself wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/camera_files.h"
#include "support/test_support.h"

namespace molva {
namespace {

// The value behind "key": in a flat JSON object, as text (strings without
// their quotes); exiftool writes some numbers as strings.
std::optional<std::string> JsonValue(const std::string& json, const std::string& key) {
  const std::string pattern = "\"" + key + "\":";
  size_t at = json.find(pattern);
  if (at == std::string::npos) return std::nullopt;
  at += pattern.size();
  while (at < json.size() && json[at] == ' ') ++at;
  if (at < json.size() && json[at] == '"') {
    size_t end = json.find('"', at + 1);
    return json.substr(at + 1, end - at - 1);
  }
  size_t end = json.find_first_of(",}\n", at);
  return json.substr(at, end - at);
}

std::optional<double> JsonNumber(const std::string& json, const std::string& key) {
  std::optional<std::string> text = JsonValue(json, key);
  if (!text || text->empty() || *text == "null") return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(text->c_str(), &end);
  if (end == text->c_str()) return std::nullopt;
  return v;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string ExifTool(const std::string& file) {
  return test::RunCommand(
      "exiftool -j -n -ImageWidth -ImageHeight -DateTimeOriginal -ShutterSpeedValue "
      "-ApertureValue -FocalLength " +
      Quoted(file) + " 2>/dev/null");
}

std::string MolvaInfo(const std::string& file, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " --json info " + Quoted(file) + " 2>&1", status);
}

// Compares what both read; returns false when molva does not report the
// file (so that callers can count the files compared).
bool Compare(const std::string& file) {
  SCOPED_TRACE(file);
  int status = -1;
  const std::string ours = MolvaInfo(file, &status);
  if (JsonNumber(ours, "code").value_or(-1) != 0) return false;
  const std::string theirs = ExifTool(file);

  EXPECT_EQ(JsonNumber(ours, "width"), JsonNumber(theirs, "ImageWidth")) << ours << theirs;
  EXPECT_EQ(JsonNumber(ours, "height"), JsonNumber(theirs, "ImageHeight"));

  std::optional<std::string> original = JsonValue(theirs, "DateTimeOriginal");
  std::string date = JsonValue(ours, "date").value_or("");
  if (original && original->size() >= 19) {
    std::string expected = original->substr(0, 19);
    expected[4] = expected[7] = '-';
    EXPECT_EQ(date, expected);
  } else {
    EXPECT_EQ(date, "0000-00-00 00:00:00");
  }

  // ShutterSpeedValue in seconds; molva truncates the microseconds.
  if (std::optional<double> seconds = JsonNumber(theirs, "ShutterSpeedValue")) {
    double micros = JsonNumber(ours, "exposure_us").value_or(-1);
    EXPECT_NEAR(micros, std::floor(*seconds * 1e6), 1.0 + *seconds * 1e-3);
  }
  // ApertureValue as an f-number; molva keeps hundredths, truncated.
  if (std::optional<double> f = JsonNumber(theirs, "ApertureValue")) {
    double hundredths = JsonNumber(ours, "f_number_x100").value_or(-1);
    EXPECT_NEAR(hundredths, std::floor(*f * 100), 1.0);
  }
  // FocalLength in millimetres; molva keeps the integer quotient times 100.
  if (std::optional<double> mm = JsonNumber(theirs, "FocalLength")) {
    double hundredths = JsonNumber(ours, "focal_length_x100").value_or(-1);
    EXPECT_EQ(hundredths, std::floor(*mm + 1e-9) * 100);
  }
  return true;
}

class InfoInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  }
};

TEST_F(InfoInterop, Corpus) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  int compared = 0;
  for (const char* name :
       {"Canon_40D.jpg", "Fujifilm_FinePix_E500.jpg", "Nikon_D70.jpg", "Olympus_C8080WZ.jpg",
        "Pentax_K10D.jpg", "gps_DSCN0010.jpg", "xmp_BlueSquare.jpg", "xmp_no_exif.jpg",
        "invalid_image01551.jpg", "tiff_Arbitro.tiff", "tiff_Tless0.tiff"}) {
    compared += Compare(test::CorpusFile(name)) ? 1 : 0;
  }
  EXPECT_GE(compared, 6);  // the camera JPEG files at least
}

// Exposure values written by exiftool (as seconds and f-numbers, which it
// turns into APEX values) onto a fixture, in both byte orders.
TEST_F(InfoInterop, ExposureValuesWrittenByExiftool) {
  struct Row {
    const char* shutter;
    const char* aperture;
    const char* focal;
  };
  const Row rows[] = {
      {"1/64", "2.8", "5.8"}, {"1/250", "5.6", "35"}, {"2", "11", "105.5"}, {"1/8000", "1.4", "7.1"}};
  test::TempDir dir;
  int index = 0;
  for (ByteOrder order : {test::kBig, test::kLittle}) {
    for (const Row& r : rows) {
      test::CameraJpeg jpeg;
      jpeg.order = order;
      std::string file = dir.Write("KEST000" + std::to_string(++index) + ".JPG", jpeg.Build());
      int status = -1;
      std::string out = test::RunCommand(
          "exiftool -q -overwrite_original -ShutterSpeedValue=" + std::string(r.shutter) +
              " -ApertureValue=" + r.aperture + " -FocalLength=" + r.focal + " " + Quoted(file) + " 2>&1",
          &status);
      ASSERT_EQ(status, 0) << out;
      EXPECT_TRUE(Compare(file)) << r.shutter;
    }
  }
}

}  // namespace
}  // namespace molva
