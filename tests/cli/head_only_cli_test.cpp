// Tests of the read commands through the binary with and without --full:
// the same output on large files of every kind, but for ScanDataLength,
// which the head-only reading does not read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/bench_files.h"
#include "items/item_test_util.h"
#include "support/media_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

// Runs the tool on generated pictures and a sound, with and without --full, and holds the two
// readings against each other. One test compares the parsed JSON of ten commands after a member
// has been stripped from both sides; the other checks how that member is shown in either mode.
// Stderr is dropped, so messages cannot mix with the JSON.
std::string Molva(const std::string& args, int* status = nullptr) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>/dev/null", status);
}

// The JSON of a command, without the members ScanDataLength.
nlohmann::json WithoutScanDataLength(nlohmann::json value) {
  if (value.is_object()) {
    // The key goes from this object first, then the members are stripped by the same call and
    // assigned back, so it is gone at any depth.
    value.erase("ScanDataLength");
    for (auto& member : value) member = WithoutScanDataLength(member);
  } else if (value.is_array()) {
    for (auto& item : value) item = WithoutScanDataLength(item);
  }
  return value;
}

nlohmann::json Parsed(const std::string& text) {
  // With exceptions off, text that is not JSON gives a discarded value, and the check below fails
  // showing that text.
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  EXPECT_FALSE(value.is_discarded()) << text;
  return value;
}

TEST(CliHeadOnly, ReadCommandsShowWhatTheWholeFileShows) {
  test::TempDir dir;
  bench::PictureSpec picture;
  picture.scan_bytes = 1 << 20;
  picture.kmeta = true;
  picture.mpf = true;
  std::vector<uint8_t> camera = test::CameraJpegWithNote(test::CameraJpeg(), test::KestoNote());
  // The filler goes ahead of the last two bytes, where a JPEG has its EOI marker; 0x55 is not
  // 0xFF, so it forms no marker.
  camera.insert(camera.end() - 2, 300000, 0x55);
  const std::string files = dir.Write("KIMG0001.JPG", bench::PictureJpeg(picture)) + " " +
                            dir.Write("KIMG0002.TIF", bench::PictureTiff(ByteOrder::kLittle, 3, 1 << 20)) +
                            " " + dir.Write("KIMG0003.JPG", camera) + " " +
                            dir.Write("KIMG0004.WAV", test::riff::CameraWave(200000).data());
  for (const char* command :
       {"tags", "info", "date", "memo", "rotate", "related", "gps", "makernote", "serial", "kmeta"}) {
    SCOPED_TRACE(command);
    int head_status = -1, full_status = -1;
    const std::string head = Molva(std::string("--json ") + command + " " + files, &head_status);
    const std::string full = Molva(std::string("--json --full ") + command + " " + files, &full_status);
    // Compared with each other, not with 0, since a command may fail on one of these kinds of
    // file.
    EXPECT_EQ(head_status, full_status);
    const nlohmann::json a = WithoutScanDataLength(Parsed(head));
    EXPECT_EQ(a, WithoutScanDataLength(Parsed(full)));
    // Two equally empty answers would pass the comparison above; this rules them out.
    EXPECT_EQ(a.size(), 4u);
  }
}

TEST(CliHeadOnly, ScanDataLengthIsNotReadUnlessFull) {
  test::TempDir dir;
  bench::PictureSpec picture;
  picture.scan_bytes = 300000;
  const std::string file = dir.Write("KIMG0001.JPG", bench::PictureJpeg(picture));
  EXPECT_NE(Molva("tags " + file).find("ScanDataLength: not read"), std::string::npos);
  EXPECT_TRUE(Parsed(Molva("--json tags " + file))[0]["segments"]["ScanDataLength"].is_null());
  const std::string full = Molva("--full tags " + file);
  EXPECT_EQ(full.find("ScanDataLength: not read"), std::string::npos);
  EXPECT_NE(full.find("ScanDataLength: 3"), std::string::npos);  // some 300000 bytes
  EXPECT_NE(full.find("EoiSeen: 1"), std::string::npos);
  EXPECT_NE(Molva("tags " + file).find("EoiSeen: 1"), std::string::npos);
}

}  // namespace
}  // namespace molva
