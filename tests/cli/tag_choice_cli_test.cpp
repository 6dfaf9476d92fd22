// Tests of "molva tags -t": chosen tags by name or number, as stored, in
// text, JSON and the rows of --csv, --tsv and -p; unknown names are usage
// errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/camera_files.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace molva {
namespace {

using Json = nlohmann::json;

std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

class TagChoiceCli : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CameraJpeg jpeg;
    jpeg.model = "QX-3 Long Model Name 2";  // longer than the parse record keeps
    jpeg.extra = [](test::TiffBuilder& t) { t.Exif().Rational(33434, 10, 1600).Shorts(34855, {100, 200}); };
    first_ = dir_.Write("KEST0001.JPG", jpeg.Build());
    test::CameraJpeg other;
    other.date_time_original = "2010:01:02 03:04:05";
    second_ = dir_.Write("KEST0002.JPG", other.Build());
  }
  test::TempDir dir_;
  std::string first_, second_;
};

TEST_F(TagChoiceCli, ChosenTagsAsStoredInEveryIfd) {
  int status = -1;
  const std::string out =
      Molva("tags " + first_ + " -t DateTimeOriginal -t Model -t 0x011a -t 34855 -t LensModel", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, first_ + ": 0 XIF_OK: success\n" +
                     "  Exif IFD 0x9003 DateTimeOriginal: \"2004:03:07 09:05:02\"\n"
                     "  IFD0 0x0110 Model: \"QX-3 Long Model Name 2\"\n"
                     "  IFD0 0x011a XResolution: 72/1 (72)\n"
                     "  IFD1 0x011a XResolution: 72/1 (72)\n"
                     "  Exif IFD 0x8827 ISOSpeedRatings: 100 200\n"
                     "  LensModel: absent\n");
  // A number in either base is the same tag.
  EXPECT_EQ(Molva("tags -t 0x9003 " + first_, &status), Molva("tags -t 36867 " + first_, &status));
}

TEST_F(TagChoiceCli, NeitherNameNorNumberIsAUsageError) {
  for (const char* value : {"Bogus", "datetimeoriginal", "0x10000", "65536", "0x", "12a"}) {
    SCOPED_TRACE(value);
    int status = -1;
    const std::string out = Molva("tags -t " + std::string(value) + " " + first_, &status);
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(Has(out, "\"" + std::string(value) + "\" is neither")) << out;
  }
}

TEST_F(TagChoiceCli, JsonAndRows) {
  int status = -1;
  const Json json =
      Json::parse(Molva("--json tags -t ExposureTime -t ISOSpeedRatings -t LensModel " + first_, &status));
  ASSERT_EQ(status, 0);
  const Json& tags = json.at(0).at("tags");
  ASSERT_EQ(tags.size(), 3u) << json;
  EXPECT_EQ(tags[0]["value"], Json::array({10, 1600}));
  EXPECT_EQ(tags[0]["ifd"], "Exif IFD");
  EXPECT_EQ(tags[1]["value"], Json::array({100, 200}));
  EXPECT_TRUE(tags[2]["ifd"].is_null());
  EXPECT_TRUE(tags[2]["value"].is_null());

  // One row per file, one column per tag; an absent tag an empty cell, "-"
  // in a template.
  std::string out = Molva("--csv tags -t DateTimeOriginal -t Model " + first_ + " " + second_, &status);
  EXPECT_EQ(out, "file,DateTimeOriginal,Model\n" + first_ + ",2004:03:07 09:05:02,QX-3 Long Model Name 2\n" +
                     second_ + ",2010:01:02 03:04:05,QX-3\n");
  out = Molva("--tsv tags -t Model -t LensModel " + first_, &status);
  EXPECT_EQ(out, "file\tModel\n" + first_ + "\tQX-3 Long Model Name 2\n");
  out = Molva("-p '$FileName $DateTimeOriginal $LensModel' tags -t DateTimeOriginal -t LensModel " + second_,
              &status);
  EXPECT_EQ(out, "KEST0002.JPG 2010:01:02 03:04:05 -\n");
}

// A TIFF file whose tag lies far from everything the file information
// reads: the head-only load leaves it out, so the value is read from the
// whole file (as --full does).
TEST_F(TagChoiceCli, TiffValuesBeyondTheHead) {
  const std::string lens = "Lens 12-34 mm";
  const uint32_t at = 64 << 10;
  // "II", 42, IFD0 at 8 with one entry: LensModel, ASCII, the text at 64 KB.
  std::vector<uint8_t> tiff(at + lens.size() + 1, 0);
  const uint8_t head[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x34, 0xA4, 2, 0};
  std::copy(std::begin(head), std::end(head), tiff.begin());
  tiff[14] = static_cast<uint8_t>(lens.size() + 1);  // the count
  tiff[20] = static_cast<uint8_t>(at >> 16);         // the offset 0x00010000
  std::copy(lens.begin(), lens.end(), tiff.begin() + at);
  const std::string file = dir_.Write("far.tif", tiff);
  int status = -1;
  const std::string expected = "  IFD0 0xa434 LensModel: \"" + lens + "\"\n";
  EXPECT_TRUE(Has(Molva("tags -t LensModel " + file, &status), expected));
  EXPECT_TRUE(Has(Molva("--full tags -t LensModel " + file, &status), expected));
}

}  // namespace
}  // namespace molva
