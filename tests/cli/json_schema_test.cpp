// Every command's JSON against its schema (tests/cli/tool_schemas.json):
// each command the tool lists runs on small fixtures, on success and on a
// failure, and one run of a JSON Schema validator (python3-jsonschema)
// checks all the documents. A command without a schema or without a case
// here fails the test, so that a new command gets both.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "items/item_test_util.h"
#include "support/camera_files.h"
#include "support/kmeta_builder.h"
#include "support/kmeta_files.h"
#include "support/media_builders.h"
#include "support/picture_builders.h"
#include "support/test_support.h"
#include "support/tool_run.h"

namespace molva {
namespace {

using test::Bytes;
using test::Quoted;

// The commands of "molva --help".
std::set<std::string> ListedCommands() {
  // The names go into a set, so the order in which the help prints them does not matter to the
  // coverage check.
  std::set<std::string> names;
  std::istringstream in(test::RunTool("--help").out);
  // True once the exact line "commands:" has been read. Without that heading the set stays empty
  // and the coverage loop of the test has nothing to compare.
  bool block = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "commands:") {
      block = true;
    } else if (block && line.empty()) {
      // The first empty line ends the block, so help text printed after it is not taken for
      // command names.
      break;
    } else if (block) {
      // The first word of a line is the name and the rest is dropped. A description continued on a
      // second line inside the block would therefore count as a command too.
      std::istringstream words(line);
      std::string name;
      words >> name;
      names.insert(name);
    }
  }
  return names;
}

// The fixtures: one file of each kind the commands read.
struct Fixtures {
  // The paths below lie in this directory, and most output files of the runs go there too. The
  // clean, dirname, import and name cases take the directory itself as their argument.
  test::TempDir dir;
  // These are paths, not file contents. The files are shared by all runs: "memo --set" and "rotate
  // --set" work on the jpeg without --dry-run, so runs after them read what they left.
  std::string jpeg, note_jpeg, gps, kmeta, format3, format4, wave, avi, combined, png, plain;

  Fixtures() {
    test::CameraJpeg camera;
    camera.width = 64;
    camera.height = 48;
    // The size fields and the picture data are set separately, so both must say 64 x 48.
    camera.stream = test::JpegOfDib(test::NaturalDib(64, 48));
    jpeg = dir.Write("KIMG0001.JPG", camera.Build());
    note_jpeg = dir.Write("KIMG0002.JPG", test::CameraJpegWithNote(test::CameraJpeg(), test::KestoNote()));
    test::CameraJpeg with_gps;
    // Tags 1 and 3 are the hemispheres, 2 and 4 the degrees, minutes and seconds as fractions:
    // 35/1, 30/1, 0/1 is 35.5 degrees north and 139/1, 45/1, 0/1 is 139.75 degrees east.
    with_gps.extra = [](test::TiffBuilder& t) {
      t.Gps()
          .Ascii(1, "N")
          .Rationals(2, {{35, 1}, {30, 1}, {0, 1}})
          .Ascii(3, "E")
          .Rationals(4, {{139, 1}, {45, 1}, {0, 1}});
    };
    gps = dir.Write("KIMG0003.JPG", with_gps.Build());
    // The relation {1, 1} points at segment 1 with one chunk, and the second segment carries
    // Header(1), so "--relation 1 --chunk 1" in the kmeta case finds "chunk".
    kmeta = dir.Write(
        "KIMG0004.JPG",
        test::KMetaJpeg(test::Join({test::KMetaSegment()
                                        .Directory(1, "ASCII")
                                        .Entry(1, Bytes().Cstr("Alpha"))
                                        .Entry(2, Bytes().Str("text"))
                                        .Relations({{1, 1}})
                                        .End()
                                        .Build(),
                                    test::KMetaSegment().Header(1).Chunk(Bytes().Str("chunk")).Build()})));
    // A real 640 x 480 picture in the middle size class (CompressedBitsPerPixel
    // 2/1), which converts in a few passes.
    test::CameraJpeg picture3 = test::CameraJpeg::Format3();
    picture3.stream = test::JpegOfDib(test::NaturalDib(640, 480));
    picture3.extra = [](test::TiffBuilder& t) { t.Exif().Rational(37122, 2, 1); };
    format3 = dir.Write("KIMG0009.JPG", picture3.Build());
    format4 = dir.Write("KIM00005.JPG", test::CameraJpeg::Format4().Build());
    wave = dir.Write("KSOU0006.WAV", test::riff::CameraWave());
    avi = dir.Write("KMOV0007.AVI", test::riff::CameraAvi());
    // Uses the same camera object as KIMG0001.JPG and the same sound as KSOU0006.WAV, joined in
    // one file for the extract and split cases.
    combined = dir.Write(
        "KXW00008.KXW",
        test::combined::File(test::combined::PadTo1024(Bytes(camera.Build())), test::riff::CameraWave()));
    test::CameraJpeg bare;
    // Without Exif this file gives create something to start from, and the date and rename cases a
    // picture that holds no date.
    bare.exif = false;
    plain = dir.Write("plain.jpg", bare.Build());
    // Just a name: the first decode case writes the picture. The encode and fit cases read it,
    // which works because "decode" sorts before both.
    png = dir.File("picture.png");
  }
};

TEST(JsonSchema, EveryCommandsJsonHasItsShape) {
  // Runs before the fixtures are built, and GTEST_SKIP returns from the test, so nothing below
  // happens on a machine without these programs.
  if (!test::HaveProgram("python3") || test::RunTool("").status < 0 ||
      test::RunProgram("python3 -c 'import jsonschema'").status != 0) {
    GTEST_SKIP() << "python3 with jsonschema is not installed";
  }
  Fixtures f;
  const std::string d = f.dir.path();
  // Destinations of copy, extract and split that have to exist beforehand. The folders /imported
  // and /renamed are not made here, as their cases are dry runs.
  for (const char* folder : {"/copies", "/extracted", "/parts"})
    std::filesystem::create_directory(d + folder);
  auto q = [](const std::string& path) { return Quoted(path); };
  // command -> the arguments of its runs (after "--json COMMAND").
  const std::multimap<std::string, std::string> cases = {
      {"avi", q(f.avi)},
      {"avi", q(f.jpeg)},
      {"check", q(f.jpeg) + " " + q(d + "/missing.jpg")},
      {"check", "--dcf " + q(f.jpeg)},
      {"clean", q(d)},
      {"clip", q(f.note_jpeg)},
      {"codes", ""},
      {"combine", q(f.jpeg) + " " + q(f.wave) + " " + q(d + "/out.kxw")},
      {"convert", q(f.format3) + " " + q(d + "/converted.jpg") + " --to 4"},
      {"convert", q(f.wave) + " " + q(d + "/refused.jpg") + " --to 5"},
      {"copy", q(f.jpeg) + " --to " + q(d + "/copies")},
      {"create", q(f.plain) + " " + q(d + "/created.jpg")},
      {"date", q(f.jpeg) + " " + q(f.wave) + " " + q(f.avi)},
      {"date", "--set \"2005-06-07 08:09:10\" --dry-run " + q(f.jpeg)},
      {"date", "--shift=-1:00 --dry-run " + q(f.jpeg) + " " + q(f.plain)},
      {"decode", q(f.jpeg) + " " + q(f.png)},
      {"decode", "--to " + q(d + "/decoded") + " " + q(f.jpeg) + " " + q(f.wave)},
      {"dirname", q(d)},
      {"distortion", q(f.note_jpeg)},
      {"encode", q(f.png) + " " + q(d + "/encoded.jpg") + " --quality 3000"},
      {"extract", q(f.combined) + " --to " + q(d + "/extracted")},
      {"fit", q(f.png) + " " + q(d + "/fitted.png") + " --frame 8"},
      {"gps", q(f.gps) + " " + q(f.jpeg)},
      {"head", q(f.jpeg)},
      {"import", q(f.dir.path()) + " --to " + q(d + "/imported") + " --dry-run"},
      {"info", q(f.jpeg) + " " + q(f.avi)},
      {"kmeta", q(f.kmeta)},
      {"kmeta", q(f.kmeta) + " --set --names A,B --text t --dry-run"},
      {"kmeta", q(f.kmeta) + " --relation 1 --chunk 1 --extract " + q(d + "/chunk.bin")},
      {"loss", q(f.jpeg)},
      {"makernote", q(f.note_jpeg)},
      {"memo", q(f.jpeg) + " " + q(f.wave)},
      {"memo", "--set text " + q(f.jpeg)},
      {"modify", q(f.format4) + " " + q(d + "/modified.jpg")},
      {"name", q(d) + " --sound"},
      {"related", q(f.jpeg)},
      {"rename", q(f.jpeg) + " " + q(f.wave) + " " + q(f.plain) + " --to " + q(d + "/renamed") +
                     " --by date --dry-run"},
      {"rename",
       q(f.combined) + " " + q(d + "/missing.jpg") + " --to " + q(d + "/copies") + " --by dcf --dry-run"},
      {"rewrite", q(f.jpeg) + " " + q(d + "/rewritten.jpg")},
      {"rotate", q(f.jpeg)},
      {"rotate", "--set 3 " + q(f.jpeg)},
      {"sample", q(d + "/sample.jpg")},
      {"segorder", q(f.plain)},
      {"serial", q(f.note_jpeg)},
      {"split", q(f.combined) + " --to " + q(d + "/parts")},
      {"tags", q(f.jpeg) + " " + q(f.kmeta)},
      {"tags", "-t Model -t 0x9003 -t GPSLatitude " + q(f.jpeg) + " " + q(f.gps)},
      {"template", "7"},
      {"thumb", q(f.jpeg) + " " + q(d + "/thumb.png")},
      {"wav", q(f.wave) + " " + q(f.jpeg)},
  };
  // "help" prints text for people only.
  std::set<std::string> uncovered;
  for (const std::string& name : ListedCommands()) {
    // A command passes with a single case, so whether both success and failure are covered depends
    // on the rows of the table.
    if (name != "help" && cases.count(name) == 0) uncovered.insert(name);
  }
  // ADD_FAILURE does not stop the test, so one run names every command that lacks a case.
  for (const std::string& name : uncovered) ADD_FAILURE() << "no JSON case for the command " << name;

  // Kept apart from the fixtures, so that the JSON documents do not turn up in the runs that read
  // the whole fixture directory.
  test::TempDir out;
  std::string list;
  int n = 0;
  // The multimap yields the commands in alphabetical order and the rows of one command in the
  // order written above. Cases that depend on an earlier one rely on this.
  for (const auto& [name, args] : cases) {
    const test::ToolRun run = test::RunTool("--json " + name + " " + args);
    // Status 1 is accepted, as some rows are meant to fail. Status 2 means the command line was
    // refused, so the row itself is wrong.
    ASSERT_NE(run.status, 2) << name << " " << args << ": " << run.err;
    // The counter keeps runs of one command apart: the two avi runs give avi.0.json and
    // avi.1.json, and the first check run gives check.2.json.
    const std::string path = out.File(name + "." + std::to_string(n++) + ".json");
    // Standard output alone is stored, so messages on standard error do not get into the document.
    test::WriteFile(path, std::vector<uint8_t>(run.out.begin(), run.out.end()));
    // One line per run, the command and then the path, which ties a document to the command whose
    // schema it must match.
    list += name + " " + path + "\n";
  }
  test::WriteFile(out.File("list"), std::vector<uint8_t>(list.begin(), list.end()));
  // Started once, after the list is complete. The paths begin at MOLVA_SOURCE_DIR, so the working
  // directory of the test does not matter.
  const test::ToolRun check =
      test::RunProgram("python3 " + Quoted(std::string(MOLVA_SOURCE_DIR) + "/tests/cli/validate_json.py") +
                       " " + Quoted(std::string(MOLVA_SOURCE_DIR) + "/tests/cli/tool_schemas.json") + " " +
                       Quoted(out.File("list")));
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
}  // namespace molva
