// Tests of the item commands: rotate, related, gps, clip, makernote on
// camera files, serial, distortion, segorder and modify; text and JSON
// output and exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/item_test_util.h"
#include "support/jpeg_builder.h"
#include "support/media_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;
using test::CameraJpeg;

// Checks the item commands through tables of rows, each a command line with the exit status and a
// piece of the output it must give. The rows of a table run in order on the same files, so a row
// that stores a value is followed by one that reads it back, and moving rows can break a test.
// Where a command writes a file, the test also looks at the bytes on disk. Stderr is merged into
// the output, so usage errors can be matched like results.
std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

// Keeps the shell from splitting or expanding a path. The path must not hold a single quote
// itself, as that would end the quoting early.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// An empty output would match anything and leave just the status to be checked.
struct Row {
  std::string args;
  int status;
  std::string output;  // a part of the output
};

void RunRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // Starts at -1, which no row expects, so a status that was never set cannot pass for a result.
    int status = -1;
    const std::string out = Molva(row.args, &status);
    // A mismatch is reported with its command line and the remaining rows still run, so one failed
    // store may show up again in the rows that read it back.
    EXPECT_EQ(status, row.status) << row.args << "\n" << out;
    EXPECT_NE(out.find(row.output), std::string::npos) << row.args << "\n" << out;
  }
}

// A camera JPEG with the cameras' maker note (serial number, clip tags, the
// distortion values of tag 3 and of the camera information).
std::vector<uint8_t> CameraFile() {
  // The two shorts are read as one 32-bit number with the first one high: 3 * 65536 + 7 = 196615,
  // the value B expected below. The rational 1000/3 gives the ratio 333.333333.
  const test::TaggedBlock note = test::KestoNote().Nested(
      0x2001, test::TaggedBlock::CameraInfo().Rational(10, 1000, 3).Shorts(17, 3, 7));
  return test::CameraJpegWithNote(CameraJpeg(), note);
}

TEST(CliItems, RotateAndRelated) {
  test::TempDir dir;
  const std::string jpeg = Quoted(dir.Write("KIMG0001.JPG", CameraJpeg::Format4().Build()));
  const std::string type7 = Quoted(dir.Write("KIMG0002.JPG", CameraJpeg().Build()));
  // Just the second picture gets a sound beside it. The first is still expected to name
  // KIMG0001.WAV, though no such file is written.
  dir.Write("KIMG0002.WAV", test::riff::CameraWave());
  // The limit of 12 characters is tried from both sides: KSOU0009.WAV has 12 and is stored,
  // KSOU00009.WAV has 13 and is refused as a usage error. The second picture refuses even the
  // valid name, with status 1, because of its format.
  RunRows({
      {"rotate " + jpeg, 0, "orientation 1 (upright)"},
      {"rotate " + jpeg + " --set 6", 0, "orientation set to 6 (rotated 90 degrees clockwise)"},
      {"--json rotate " + jpeg, 0, "\"orientation\":6"},
      {"rotate " + jpeg + " --set 9", 2, "molva rotate: --set takes a number from 1 to 8, not 9"},
      {"rotate " + Quoted(dir.File("none.jpg")), 1, "1 XIF_ERR_OPEN"},
      {"related " + jpeg, 0, "\"KIMG0001.WAV\""},
      {"related " + type7, 0, "\"KIMG0002.WAV\""},
      {"related " + jpeg + " --set KSOU0009.WAV", 0, "related file set to \"KSOU0009.WAV\""},
      {"--json related " + jpeg, 0, "\"related\":\"KSOU0009.WAV\""},
      {"related " + type7 + " --set KSOU0009.WAV", 1, "37 XIF_ERR_FORMAT"},
      {"related " + jpeg + " --set KSOU00009.WAV", 2,
       "molva related: --set takes a name of 1 to 12 characters"},
  });
}

TEST(CliItems, Gps) {
  test::TempDir dir;
  CameraJpeg with_gps;
  // Degrees, minutes and seconds add up as 35 + 30/60 = 35.5 and 139 + 45/60 + 3.6/3600 = 139.751.
  // The references S and W make both results negative.
  with_gps.extra = [](test::TiffBuilder& t) {
    t.Gps()
        .Ascii(1, "S")
        .Rationals(2, {{35, 1}, {30, 1}, {0, 1}})
        .Ascii(3, "W")
        .Rationals(4, {{139, 1}, {45, 1}, {36, 10}});
  };
  const std::string file = Quoted(dir.Write("gps.jpg", with_gps.Build()));
  RunRows({
      {"gps " + file, 0, "latitude: S 35/1 30/1 0/1 = -35.500000 degrees"},
      {"gps " + file, 0, "longitude: W 139/1 45/1 36/10 = -139.751000 degrees"},
      {"--json gps " + file, 0,
       "\"latitude\":{\"ref\":\"S\",\"rationals\":[[35,1],[30,1],[0,1]],\"degrees\":-35.5"},
      {"gps " + Quoted(dir.Write("plain.jpg", CameraJpeg().Build())), 1, "34 XIF_ERR_NO_ITEM"},
      {"gps", 2, "molva gps: missing FILE"},
  });
}

TEST(CliItems, ClipMakerNoteSerialAndDistortion) {
  test::TempDir dir;
  const std::string file = Quoted(dir.Write("KIMG0001.JPG", CameraFile()));
  const std::string clip = Quoted(dir.Write("clip.bin", Bytes().Str("a small clip image")));
  const std::string out = dir.File("out.bin");
  const std::string note = dir.File("note.bin");
  // The first row needs a picture without a clip image, so it must stay ahead of the store. The
  // extract then writes the stored 18 bytes to out.bin, which is compared with the source text
  // after the table.
  RunRows({
      {"clip " + file, 0, "no clip image"},
      {"clip " + file + " --store " + clip, 0, "clip image of 18 bytes stored"},
      {"clip " + file + " --extract " + Quoted(out), 0, "clip image of 18 bytes extracted to"},
      {"--json clip " + file, 0, "\"length\":18"},
      {"clip " + file + " --store " + clip + " --extract " + Quoted(out), 2,
       "molva clip: --extract and --store cannot be given together"},
      {"serial " + file, 0, "serial number \"" + test::kSerial + "\""},
      {"--json serial " + file, 0, "\"serial\":\"" + test::kSerial + "\""},
      {"makernote " + file, 0, "serial number: " + test::kSerial},
      {"makernote " + file + " --extract " + Quoted(note), 0, "maker note: "},
      {"makernote " + file + " --offset 4", 1, "--offset is for a maker note saved alone"},
      {"distortion " + file, 0, "value A: 77\n  value B: 196615 (3, 7)\n  ratio: 1000/3 = 333.333333"},
      {"--json distortion " + file, 0, "\"value_b\":196615"},
  });
  EXPECT_EQ(test::ReadFile(out), test::Text("a small clip image"));
  // The extracted note reads alone at its offset.
  int status = -1;
  // The path in file already carries quotes; they are taken off before Quoted puts them on again.
  const std::string json = Molva("--json makernote " + Quoted(file.substr(1, file.size() - 2)), &status);
  const size_t at = json.find("\"offset\":");
  ASSERT_NE(at, std::string::npos) << json;
  // The key with its quotes and colon is 9 characters long, and the number runs from there to the
  // next comma. In "offset":1234, with the key at 0, the comma is at 13 and 13 - 0 - 9 = 4 digits
  // are taken.
  const std::string offset = json.substr(at + 9, json.find(',', at) - at - 9);
  // Saved alone, the note has lost its place in the picture, so the offset reported for the whole
  // file is handed back to the tool.
  RunRows({
      {"makernote " + Quoted(note) + " --offset " + offset, 0, "serial number: " + test::kSerial},
      {"distortion " + Quoted(note) + " --offset " + offset, 0, "value A: 77"},
  });
  // A picture whose maker note is none the library reads: nothing to write.
  const std::string none = dir.File("none.bin");
  RunRows(
      {{"makernote " + Quoted(dir.Write("plain.jpg", CameraJpeg().Build())) + " --extract " + Quoted(none), 1,
        "34 XIF_ERR_NO_ITEM"}});
  // A failed extract must not leave even an empty file behind.
  EXPECT_FALSE(test::FileExists(none));
}

TEST(CliItems, SegOrderAndModify) {
  test::TempDir dir;
  // APP1 is put after the tables and the frame header on purpose, so that segorder has something
  // to move.
  const std::vector<uint8_t> reordered = test::JpegBuilder()
                                             .Soi()
                                             .StandardDqt()
                                             .StandardDht()
                                             .Sof0(480, 640, 0x21)
                                             .App1(CameraJpeg::Format3().Tiff())
                                             .Sos()
                                             .ScanData(std::vector<uint8_t>(20, 0x55))
                                             .Eoi()
                                             .Build();
  const std::string file = Quoted(dir.Write("order.jpg", reordered));
  CameraJpeg format4 = CameraJpeg::Format4();
  format4.width = 640;
  format4.height = 480;
  const std::string old = Quoted(dir.Write("old.jpg", format4.Build()));
  RunRows({
      {"segorder " + file, 0, "head segments in the order SOI, APP1, DQT, DHT, DRI, SOF0, SOS"},
      {"segorder " + Quoted(dir.Write("app0.jpg",
                                      [] {
                                        // Built in place with APP0 ahead of the other segments, an
                                        // arrangement that segorder refuses with code 37.
                                        CameraJpeg j = CameraJpeg::Format3();
                                        j.app0_first = true;
                                        return j.Build();
                                      }())),
       1, "37 XIF_ERR_FORMAT"},
      {"modify " + old + " " + Quoted(dir.File("new.jpg")), 0, "bytes, no thumbnail to remove"},
      {"--json modify " + old + " " + Quoted(dir.File("new.jpg")), 0, "\"thumbnail_removed\":false"},
      {"modify " + file + " " + Quoted(dir.File("x.jpg")), 0, "->"},
      {"modify " + old, 2, "molva modify: missing OUT"},
  });
  const std::vector<uint8_t> bytes = test::ReadFile(dir.File("order.jpg"));
  ASSERT_GT(bytes.size(), 4u);
  // Bytes 0 and 1 are the SOI marker, so the first segment's marker is at 2, and 0xFFE1 is APP1.
  // The equal size below shows that segments were moved without adding or losing bytes.
  EXPECT_EQ(test::Be16(bytes, 2), 0xFFE1);
  EXPECT_EQ(bytes.size(), reordered.size());
}

}  // namespace
}  // namespace molva
