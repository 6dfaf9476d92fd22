// Tests of "molva loss" and of the guard of the editing commands (through
// "molva rewrite", the editing command that writes a file as every Exif
// edit does): a refused edit leaves the file byte for byte as it was,
// --dry-run writes nothing, --force writes and drops a maker note that
// would be cut, a file of the camera line is edited without a prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/camera_files.h"
#include "support/foreign_files.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace molva {
namespace {

using test::CameraJpeg;
using test::TiffBuilder;

// Messages of the guard and results are searched in one text, as both output streams are joined.
// Most paths in this file go in unquoted, so the temporary directory's path must hold no blanks.
std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

// True when part occurs anywhere in text; the tests also use its negation to show that a warning
// did not appear.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A camera JPEG with two things the library does not keep.
std::vector<uint8_t> ForeignJpeg() {
  CameraJpeg jpeg;
  // Tag 315, 0x013B, goes into IFD0; Exif() then moves the builder to the Exif IFD, where 0xA420
  // is added. The tests count on exactly these two losses.
  jpeg.extra = [](TiffBuilder& t) { t.Ascii(315, "A. Painter").Exif().Ascii(0xA420, "0123456789abcdef"); };
  return jpeg.Build();
}

TEST(LossCli, ListsWhatAnEditWouldLose) {
  test::TempDir dir;
  const std::string file = dir.Write("A.JPG", ForeignJpeg());
  int status = -1;
  std::string out = Molva("loss " + file + " --edit date", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "the date edit would lose 2 items:")) << out;
  EXPECT_TRUE(Has(out, "dropped: IFD0 tag 0x013B Artist")) << out;
  EXPECT_TRUE(Has(out, "dropped: Exif IFD tag 0xA420 ImageUniqueID")) << out;

  out = Molva("--json loss " + file, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "\"edit\":\"rewrite\"")) << out;
  EXPECT_TRUE(
      Has(out, "\"kind\":\"dropped\",\"place\":\"Exif IFD\",\"tag\":42016,\"name\":\"ImageUniqueID\""))
      << out;

  const std::string camera = dir.Write("B.JPG", CameraJpeg().Build());
  out = Molva("loss " + camera + " --edit kmeta-long", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "the kmeta-long edit loses nothing")) << out;

  // A file that is no picture, sound or movie is not one the edits handle.
  const std::string readme = dir.Write("README", std::vector<uint8_t>(2000, 'x'));
  out = Molva("loss " + readme, &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "37 XIF_ERR_FORMAT")) << out;
  EXPECT_FALSE(Has(out, "loses nothing")) << out;
}

// Strips beyond the 384 whose counts the library holds: the figures are
// the file's, and a TIFF file of more IFD0 strips, which no edit writes,
// is refused by name rather than reported lossless.
TEST(LossCli, StripsBeyondWhatTheLibraryHolds) {
  test::TempDir dir;
  CameraJpeg jpeg;
  // Without the JPEG thumbnail, IFD1 can describe an uncompressed image in strips instead.
  jpeg.thumbnail = false;
  // 400 strips of 4 bytes each. Their offsets alone take 400 * 4 = 1600 bytes, the size the report
  // has to give even though it is beyond what the library holds.
  jpeg.extra = [](TiffBuilder& t) {
    t.Ifd1()
        .Short(259, 1)
        .Strips(std::vector<std::vector<uint8_t>>(400, std::vector<uint8_t>(4, 0x40)))
        .Ifd0();
  };
  const std::string file = dir.Write("A.JPG", jpeg.Build());
  int status = -1;
  std::string out = Molva("--json loss " + file + " --edit rotate", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "\"place\":\"IFD1\",\"tag\":273,\"name\":\"StripOffsets\"")) << out;
  EXPECT_TRUE(Has(out, "\"size\":1600,\"kept\":4,\"unit\":\"bytes\"")) << out;

  test::CameraTiff camera;
  // The same count, but for the main image in IFD0, where the edit is refused instead of losing
  // part of a table.
  camera.strips = 400;
  const std::vector<uint8_t> bytes = camera.Build();
  const std::string tiff = dir.Write("B.TIF", bytes);
  out = Molva("loss " + tiff + " --edit rotate", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "the rotate edit would lose 1 item:")) << out;
  EXPECT_TRUE(Has(out, "dropped: IFD0 tag 0x0111 StripOffsets")) << out;
  EXPECT_TRUE(Has(out, "the edit refuses the file and writes nothing")) << out;
  // The guard stops the edit; forced, the edit fails as the report said,
  // and the file stays as it was either way.
  out = Molva("rotate " + tiff + " --set 6", &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "--force")) << out;
  EXPECT_EQ(test::ReadFile(tiff), bytes);
  out = Molva("rotate " + tiff + " --set 6 --force", &status);
  // --force accepts losses but cannot make an edit the library refuses, so the error code shows up
  // in place of the guard's message.
  EXPECT_NE(status, 0) << out;
  EXPECT_TRUE(Has(out, "XIF_ERR_FORMAT")) << out;
  EXPECT_EQ(test::ReadFile(tiff), bytes);

  // 384 strips are gathered: nothing to report, and the edit is made.
  camera.strips = 384;
  const std::string held = dir.Write("C.TIF", camera.Build());
  out = Molva("loss " + held + " --edit rotate", &status);
  EXPECT_TRUE(Has(out, "the rotate edit loses nothing")) << out;
  // Goes through without --force, in line with the report of no losses.
  out = Molva("rotate " + held + " --set 6", &status);
  EXPECT_EQ(status, 0) << out;
}

TEST(LossCli, Usage) {
  test::TempDir dir;
  const std::string file = dir.Write("A.JPG", ForeignJpeg());
  int status = -1;
  std::string out = Molva("loss " + file + " --edit paint", &status);
  EXPECT_EQ(status, 2) << out;
  EXPECT_TRUE(Has(out, "--edit is one of rewrite|date|")) << out;
  EXPECT_TRUE(Has(out, "not \"paint\"")) << out;
  Molva("loss", &status);
  EXPECT_EQ(status, 2);
  out = Molva("loss " + dir.File("MISSING.JPG"), &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "XIF_ERR_OPEN")) << out;
}

TEST(EditGuard, RefusesWithoutForceAndLeavesTheFile) {
  test::TempDir dir;
  const std::vector<uint8_t> bytes = ForeignJpeg();
  const std::string file = dir.Write("A.JPG", bytes);
  int status = -1;
  // Input and output are the same path, so the edit would replace the file in place.
  std::string out = Molva("rewrite " + file + " " + file, &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "the rewrite edit would lose what the library does not keep:")) << out;
  EXPECT_TRUE(Has(out, "0xA420 ImageUniqueID")) << out;
  EXPECT_TRUE(Has(out, "not changed. Run the command again with --force")) << out;
  EXPECT_EQ(test::ReadFile(file), bytes);

  // Writing to another file: that one is not made either.
  out = Molva("--json rewrite " + file + " " + dir.File("B.JPG"), &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "\"refused\":true")) << out;
  EXPECT_TRUE(Has(out, "\"name\":\"Artist\"")) << out;
  EXPECT_FALSE(test::FileExists(dir.File("B.JPG")));

  // A dry run needs no --force and exits with 0 despite the losses, because it writes nothing.
  out = Molva("rewrite " + file + " " + file + " --dry-run", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "dry run: the new value would be")) << out;
  EXPECT_TRUE(Has(out, "nothing written")) << out;
  EXPECT_EQ(test::ReadFile(file), bytes);
}

TEST(EditGuard, ForceAcceptsTheLosses) {
  test::TempDir dir;
  const std::string file = dir.Write("A.JPG", ForeignJpeg());
  int status = -1;
  std::string out = Molva("rewrite " + file + " " + file + " --force", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "new APP1 segment")) << out;
  // The forced edit has already dropped both foreign tags, so a second rewrite has nothing left to
  // lose.
  out = Molva("loss " + file, &status);
  EXPECT_TRUE(Has(out, "the rewrite edit loses nothing")) << out;
}

TEST(EditGuard, ForceDropsAMakerNoteRatherThanCutIt) {
  test::TempDir dir;
  CameraJpeg jpeg;
  // 8 + 2000 = 2008 bytes, more than the 1280 the library keeps.
  jpeg.maker_note = "Ll2;Ld2:" + std::string(2000, 'n');
  const std::string file = dir.Write("A.JPG", jpeg.Build());
  int status = -1;
  std::string out = Molva("rewrite " + file + " " + file, &status);
  EXPECT_EQ(status, 1) << out;
  // Without --force the note is listed as cut, not dropped: the report tells what the plain edit
  // would do to it.
  EXPECT_TRUE(Has(out, "cut: maker note tag 0x927C MakerNote")) << out;

  // Has to run before the forced edit below, which takes the long note out of the file. With
  // --dry-run and --force together, the drop is announced and still no file is made.
  out = Molva("--json rewrite " + file + " " + dir.File("B.JPG") + " --dry-run --force", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "\"dry_run\":true,\"maker_note_dropped\":true")) << out;
  EXPECT_FALSE(test::FileExists(dir.File("B.JPG")));

  out = Molva("rewrite " + file + " " + file + " --force", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(
      out, "the maker note is longer than the 1280 bytes the library keeps: dropped rather than written cut"))
      << out;
  out = Molva("tags " + file, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_FALSE(Has(out, "MakerNote")) << out;
  // The other Exif data stays, so only the maker note was given up.
  EXPECT_TRUE(Has(out, "UserComment")) << out;
}

// A maker note of an older layout (a version word in front of its IFD,
// values counted from the TIFF header) breaks when the edit moves it: the
// date edit is refused until --force accepts that.
TEST(EditGuard, AForeignMakerNoteThatWouldBreakIsALoss) {
  test::TempDir dir;
  CameraJpeg camera;
  camera.order = test::kLittle;
  const std::vector<uint8_t> bytes = test::JpegWithMakerNote(camera, [](uint32_t at) {
    return test::VersionedMakerNote(at, test::kLittle, test::NoteOffsets::kFromTiffHeader);
  });
  const std::string file = dir.Write("A.JPG", bytes);
  int status = -1;
  std::string out = Molva("loss " + file, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "broken: maker note tag 0x927C MakerNote")) << out;
  EXPECT_TRUE(Has(out, "offsets counted from the TIFF header")) << out;
  const std::string set = " --set '2003-01-05 09:05:03'";
  out = Molva("date " + file + set, &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_EQ(test::ReadFile(file), bytes);
  out = Molva("date " + file + set + " --force", &status);
  EXPECT_EQ(status, 0) << out;
}

TEST(EditGuard, CameraFilesEditWithoutAPrompt) {
  test::TempDir dir;
  // Only a path so far: the sample command makes the file, which ties its output to the guard's
  // idea of a file without losses.
  const std::string sample = dir.File("KIMG0001.JPG");
  int status = -1;
  std::string out = Molva("sample " + sample, &status);
  // The rest of the test needs the sample file, so a failure here ends it.
  ASSERT_EQ(status, 0) << out;
  out = Molva("rewrite " + sample + " " + sample, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_FALSE(Has(out, "would lose")) << out;

  // A TIFF file has no APP1 segment, so the rewrite reports a new head instead.
  const std::string tiff = dir.Write("KIMG0002.TIF", test::CameraTiff().Build());
  out = Molva("rewrite " + tiff + " " + tiff, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "new TIFF head")) << out;
}

TEST(EditGuard, DateAndMemoEdits) {
  test::TempDir dir;
  const std::vector<uint8_t> bytes = ForeignJpeg();
  const std::string file = dir.Write("A.JPG", bytes);
  // Starts with a blank so that it can follow the path directly; the quotes keep date and time
  // together as one argument.
  const std::string set = " --set '2003-01-05 09:05:03'";
  int status = -1;
  std::string out = Molva("date " + file + set, &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "the date edit would lose")) << out;
  EXPECT_EQ(test::ReadFile(file), bytes);
  out = Molva("--json date " + file + set + " --dry-run", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "\"dry_run\":true")) << out;
  // Unchanged after the refusal and after the dry run, so the forced edit below starts from the
  // original bytes.
  EXPECT_EQ(test::ReadFile(file), bytes);
  out = Molva("date " + file + set + " --force", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "date set to 2003-01-05 09:05:03")) << out;

  // A camera file takes the date without a word; a memo longer than its
  // room is the edit's own loss.
  const std::string camera = dir.Write("KIMG0001.JPG", CameraJpeg().Build());
  out = Molva("date " + camera + set, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_FALSE(Has(out, "would lose")) << out;
  // Taken after the date edit, as the refused memo has to leave the file with its new date.
  const std::vector<uint8_t> dated = test::ReadFile(camera);
  // The memo has room for 256 bytes, so 300 letters would lose the last 44. The guard stops this
  // although the file itself holds nothing foreign.
  out = Molva("memo " + camera + " --set " + std::string(300, 'm'), &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "cut: new value UserComment: the new text takes 300 bytes; the first 256 are written"))
      << out;
  EXPECT_EQ(test::ReadFile(camera), dated);
}

TEST(EditGuard, EveryEditingCommandRefusesAndLeavesTheFile) {
  test::TempDir dir;
  CameraJpeg camera;
  // Artist alone makes every command below lose something, whatever else it does to the file.
  camera.extra = [](TiffBuilder& t) { t.Ascii(315, "A. Painter"); };
  // Artist is never written, the trailer makes way for a clip image and is
  // cut by the format 3 conversion.
  const std::vector<uint8_t> bytes =
      test::JpegWithSegments(camera.Tiff(), {}, test::Bytes().Str("other program's trailer"));
  const std::string clip = dir.Write("CLIP.BIN", {1, 2, 3, 4});
  // The modify command alone writes to this path; the others work on the file itself.
  const std::string out = dir.File("OUT.JPG");
  // FILE stands for the path of the test file and may occur more than once, as in rewrite. A new
  // editing command gets its coverage by a line here.
  const std::vector<std::string> commands = {
      "date FILE --set '2003-01-05 09:05:03'",
      "memo FILE --set text",
      "rotate FILE --set 6",
      "related FILE --set KIMG0001.WAV",
      "clip FILE --store " + clip,
      "kmeta FILE --set --names a --text b",
      "modify FILE " + out,
      "rewrite FILE FILE",
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    // Written afresh for each command, so a command that did change the file could not affect the
    // next one.
    const std::string file = dir.Write("A.JPG", bytes);
    std::string args = command;
    // Replaces each FILE until none is found. The search starts from the beginning every time, so
    // the path itself must not contain FILE, or the loop would not end.
    for (size_t at; (at = args.find("FILE")) != std::string::npos;) args.replace(at, 4, file);
    int status = -1;
    std::string text = Molva(args, &status);
    EXPECT_EQ(status, 1) << text;
    EXPECT_TRUE(Has(text, "would lose")) << text;
    EXPECT_TRUE(Has(text, "--force")) << text;
    EXPECT_EQ(test::ReadFile(file), bytes);
    // The same arguments again, now with --dry-run and without --force: the command has to say so
    // and leave the bytes alone.
    text = Molva(args + " --dry-run", &status);
    EXPECT_TRUE(Has(text, "dry run")) << text;
    EXPECT_EQ(test::ReadFile(file), bytes);
    // Checked after the refusal and the dry run together, so neither may have made the output
    // file.
    EXPECT_FALSE(test::FileExists(out));
  }
}

}  // namespace
}  // namespace molva
