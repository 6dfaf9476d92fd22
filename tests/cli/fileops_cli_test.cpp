// Tests of the commands on whole files through the tool: copy into a DCF
// folder, combine and split (a round trip byte for byte), extract, create,
// and the import of a card's folder tree, run twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/camera_files.h"
#include "support/kmeta_files.h"
#include "support/media_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::CameraJpeg;
using test::TempDir;
namespace riff = test::riff;

std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

// Single quotes keep spaces and shell signs in a path literal for the command line that Molva
// builds. The path itself must not hold a single quote, which would end the quoting early.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// The combined file stores each part filled up by PadTo1024, so the tests compare the parts that
// come out with this form and not with the bytes that went in.
std::vector<uint8_t> Padded(const std::vector<uint8_t>& bytes) {
  return test::combined::PadTo1024(Bytes(bytes));
}

CameraJpeg Dcf() {
  CameraJpeg jpeg;
  jpeg.model = "QX-7";
  return jpeg;
}

// A format-4 picture and its sound, each recording the other's name.
std::vector<uint8_t> Jpeg4(const std::string& sound) {
  // The name has to come from the argument, so the builder's own setting is turned off and tag
  // 40964 (RelatedSoundFile) is added by the callback.
  CameraJpeg jpeg = CameraJpeg::Format4();
  jpeg.related_sound_file = false;
  // The former callback is kept in a local copy, as the assignment replaces it; the new one runs
  // it first. Capture by value gives the lambda its own copies of it and of the name.
  auto extra = jpeg.extra;
  jpeg.extra = [=](test::TiffBuilder& t) {
    extra(t);
    t.Exif().Ascii(40964, sound);
  };
  return jpeg.Build();
}
std::vector<uint8_t> Wave4(const std::string& picture) { return riff::CameraWave4(picture).data(); }

std::string RelatedOf(const std::string& file) {
  int status = 0;
  return Molva("related " + Quote(file), &status);
}

// Every file under a folder, by its path from there.
std::map<std::string, std::vector<uint8_t>> Tree(const std::string& root) {
  // Folders get no entry of their own, so an empty one does not show. Comparing two of these maps
  // compares names and contents at once.
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = test::ReadFile(e.path().string());
  }
  return files;
}

TEST(CliFileOps, CombineAndSplitRoundTripByteForByte) {
  TempDir dir;
  const std::vector<uint8_t> jpeg = Dcf().Build();
  const std::vector<uint8_t> wave = riff::CameraWave(3001).data();
  const std::string image = dir.Write("KIMG0001.JPG", jpeg);
  fs::create_directory(dir.File("snd"));
  const std::string sound = dir.Write("snd/KIMG0001.WAV", wave);
  const std::string out = dir.File("KIMG0001.KXW");
  int status = -1;
  std::string text = Molva("combine " + Quote(image) + " " + Quote(sound) + " " + Quote(out), &status);
  ASSERT_EQ(status, 0) << text;
  const std::vector<uint8_t> combined = test::ReadFile(out);
  EXPECT_EQ(combined, test::combined::File(Bytes(Padded(jpeg)), Bytes(Padded(wave))).data());
  // An existing target is kept without --force.
  text = Molva("combine " + Quote(image) + " " + Quote(sound) + " " + Quote(image), &status);
  // The target named here is the picture that is also the input, so a run that opened it for
  // writing first would destroy it.
  EXPECT_EQ(status, 1) << text;
  EXPECT_NE(text.find("exists"), std::string::npos) << text;
  EXPECT_EQ(test::ReadFile(image), jpeg);

  fs::create_directory(dir.File("parts"));
  text = Molva("split " + Quote(out) + " --to " + Quote(dir.File("parts")), &status);
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(test::ReadFile(dir.File("parts/KIMG0001.JPG")), Padded(jpeg));
  EXPECT_EQ(test::ReadFile(dir.File("parts/KIMG0001.WAV")), Padded(wave));
  // Split again: the parts are there, and nothing is written.
  text = Molva("split " + Quote(out) + " --to " + Quote(dir.File("parts")), &status);
  EXPECT_EQ(status, 1) << text;
  EXPECT_EQ(Tree(dir.File("parts")).size(), 2u);
  // A plain JPEG is not a combined file; the refusal shows up as code 80 in the JSON text.
  text = Molva("--json split " + Quote(image) + " --to " + Quote(dir.File("parts")), &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(text.find("\"code\":80"), std::string::npos) << text;
}

TEST(CliFileOps, CopyTakesEachPictureWithItsSound) {
  TempDir from, to;
  const std::string picture = from.Write("KIMG0007.JPG", Dcf().Build());
  from.Write("KIMG0007.WAV", riff::CameraWave().data());
  const std::string alone = from.Write("KIMG0008.JPG", Dcf().Build());
  const std::string old_picture = from.Write("KIM00009.JPG", Jpeg4("KIM00009.WAV"));
  const std::string old_sound = from.Write("KIM00009.WAV", Wave4("KIM00009.JPG"));
  int status = -1;
  // The sound of KIMG0007.JPG is not named in the command; copy has to find it beside the picture.
  // KIM00009.WAV is named along with its picture and still must be copied just once.
  const std::string text = Molva("copy " + Quote(picture) + " " + Quote(alone) + " " + Quote(old_picture) +
                                     " " + Quote(old_sound) + " --to " + Quote(to.path()),
                                 &status);
  ASSERT_EQ(status, 0) << text;
  // The two name patterns count separately, each from 1 in the empty folder: KIMG0007 and KIMG0008
  // become KIMG0001 and KIMG0002, KIM00009 becomes KIM00001. A sound takes its picture's number.
  EXPECT_EQ(to.List(), (std::vector<std::string>{"KIM00001.JPG", "KIM00001.WAV", "KIMG0001.JPG",
                                                 "KIMG0001.WAV", "KIMG0002.JPG"}))
      << text;
  EXPECT_NE(text.find(picture + " -> " + to.File("KIMG0001.JPG")), std::string::npos) << text;
  // The source recorded KIM00009.WAV, so the copy has to rewrite the name inside the file when it
  // renames the pair.
  EXPECT_NE(RelatedOf(to.File("KIM00001.JPG")).find("\"KIM00001.WAV\""), std::string::npos);
  EXPECT_NE(RelatedOf(to.File("KIMG0001.JPG")).find("\"KIMG0001.WAV\""), std::string::npos);

  // Numbers 1 and 2 are taken by the first run, so the next KIMG picture gets 0003; without a
  // sound beside it the JSON has null.
  const std::string json = Molva("--json copy " + Quote(alone) + " --to " + Quote(to.path()), &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(json.find("\"image_name\":\"KIMG0003.JPG\",\"sound_name\":null"), std::string::npos) << json;
}

TEST(CliFileOps, ExtractAndCreate) {
  TempDir dir, dcf;
  const std::string kxw = dir.Write(
      "A.KXW",
      test::combined::File(Bytes(Padded(Dcf().Build())), Bytes(Padded(riff::CameraWave().data()))).data());
  int status = -1;
  std::string text = Molva("extract " + Quote(kxw) + " --to " + Quote(dcf.path()), &status);
  ASSERT_EQ(status, 0) << text;
  // The parts take their name from the folder's numbering, KIMG0001 in an empty folder, and not
  // from the A of the source.
  EXPECT_EQ(dcf.List(), (std::vector<std::string>{"KIMG0001.JPG", "KIMG0001.WAV"}));

  CameraJpeg plain;
  plain.exif = false;
  const std::string source = dir.Write("plain.jpg", plain.Build());
  text = Molva("create " + Quote(source) + " " + Quote(dir.File("KIM00001.JPG")), &status);
  ASSERT_EQ(status, 0) << text;
  text = Molva("check " + Quote(dir.File("KIM00001.JPG")), &status);
  EXPECT_EQ(status, 0) << text;
  // An Exif file is refused, with the reason.
  text = Molva("create " + Quote(dir.File("KIM00001.JPG")) + " " + Quote(dir.File("again.jpg")), &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(text.find("already holds Exif data"), std::string::npos) << text;
  // plain.jpg is already written, so this changes big.jpg alone; it still has no Exif data, which
  // leaves the width as the reason for the refusal.
  plain.width = 1024;
  const std::string big = dir.Write("big.jpg", plain.Build());
  text = Molva("create " + Quote(big), &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(text.find("image size is not 640 x 480"), std::string::npos) << text;
  // The tags of a format-3 file as the template.
  CameraJpeg old = CameraJpeg::Format3();
  old.model = "QX-3 template";
  const std::string template_file = dir.Write("old.jpg", old.Build());
  // With no second path, create changes the source file itself, which is why info reads the source
  // afterwards.
  text = Molva("create " + Quote(source) + " --template " + Quote(template_file), &status);
  ASSERT_EQ(status, 0) << text;
  text = Molva("info " + Quote(source), &status);
  EXPECT_NE(text.find("QX-3 template"), std::string::npos) << text;
}

// A card as the cameras leave it, with files the import must skip.
void MakeCard(const TempDir& card) {
  fs::create_directories(card.File("DCIM/100CAMER"));
  fs::create_directories(card.File("MISC"));
  card.Write("DCIM/100CAMER/KIMG0001.JPG", Dcf().Build());
  card.Write("DCIM/100CAMER/KIMG0001.WAV", riff::CameraWave().data());
  card.Write("DCIM/100CAMER/KIMG0002.JPG", [] {
    CameraJpeg j = Dcf();
    j.scan_bytes = 200;
    return j.Build();
  }());
  card.Write("DCIM/100CAMER/KIM00003.JPG", Jpeg4("KIM00003.WAV"));
  card.Write("DCIM/100CAMER/KIM00003.WAV", Wave4("KIM00003.JPG"));
  card.Write("DCIM/100CAMER/KMOV0004.AVI", riff::CameraAvi().data());
  card.Write("DCIM/100CAMER/MOV00005.MOV", test::KMetaMovie(Bytes()));
  card.Write(
      "DCIM/100CAMER/KXW00006.KXW",
      test::combined::File(Bytes(Padded(Dcf().Build())), Bytes(Padded(riff::CameraWave(99).data()))).data());
  // Another maker, thumbnail height and name pattern: the import still counts it as a picture and
  // copies its bytes as they are.
  CameraJpeg foreign = Dcf();
  foreign.make = "Other";
  foreign.thumbnail_height = 112;
  foreign.related_sound_file = false;
  card.Write("DCIM/100CAMER/IMG_0007.JPG", foreign.Build());
  card.Write("MISC/AUTPRINT.MRK", {'[', 'H', 'D', 'R', ']'});
}

TEST(CliFileOps, ImportTwiceCopiesOnce) {
  TempDir card, home;
  MakeCard(card);
  const std::string root = home.File("DCIM");
  int status = -1;
  std::string text = Molva("import " + Quote(card.path()) + " --to " + Quote(root) + " --dry-run", &status);
  ASSERT_EQ(status, 0) << text;
  EXPECT_NE(text.find("10 files would be copied"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(root));

  text = Molva("import " + Quote(card.path()) + " --to " + Quote(root), &status);
  ASSERT_EQ(status, 0) << text;
  // The nine files in 100CAMER give ten, because the KXW file is taken apart into a picture and a
  // sound. The pictures are IMG_0007, KIM00003, KIMG0001, KIMG0002 and the KXW part; the sounds
  // are the two WAV files and the KXW part. The MRK file is the one left out.
  EXPECT_NE(text.find("10 files copied into " + root + "/100KESTO (5 pictures, 3 sounds, 2 movies)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("1 left out"), std::string::npos) << text;
  const auto imported = Tree(root);
  ASSERT_EQ(imported.size(), 10u) << text;
  for (const auto& [name, bytes] : imported) EXPECT_EQ(name.rfind("100KESTO/", 0), 0u) << name;
  // Pairs keep one number; the format-4 pair records the new names.
  const std::string folder = root + "/100KESTO/";
  // One counter runs over pictures, pairs and movies in the order of the card's names: IMG_0007
  // gets 1, the KIM00003 pair 2, the KIMG0001 pair 3, KIMG0002 4, the AVI 5, the KXW parts 6 and
  // the MOV 7.
  for (const char* name : {"KIMG0001.JPG", "KIMG0002.WAV", "KIMG0003.JPG", "KMOV0005.AVI", "KMOV0007.MOV"}) {
    EXPECT_TRUE(imported.count(std::string("100KESTO/") + name)) << name << "\n" << text;
  }
  EXPECT_NE(RelatedOf(folder + "KIMG0002.JPG").find("\"KIMG0002.WAV\""), std::string::npos);
  EXPECT_NE(RelatedOf(folder + "KIMG0002.WAV").find("\"KIMG0002.JPG\""), std::string::npos);
  EXPECT_NE(RelatedOf(folder + "KIMG0003.JPG").find("\"KIMG0003.WAV\""), std::string::npos);
  // Files are copied as they are.
  EXPECT_EQ(imported.at("100KESTO/KIMG0001.JPG"), test::ReadFile(card.File("DCIM/100CAMER/IMG_0007.JPG")));
  EXPECT_EQ(imported.at("100KESTO/KIMG0004.JPG"), test::ReadFile(card.File("DCIM/100CAMER/KIMG0002.JPG")));

  // The second run finds everything there, and makes no new folder.
  text = Molva("import " + Quote(card.path()) + " --to " + Quote(root), &status);
  ASSERT_EQ(status, 0) << text;
  EXPECT_NE(text.find("0 files copied"), std::string::npos) << text;
  EXPECT_NE(text.find("10 already there"), std::string::npos) << text;
  EXPECT_EQ(Tree(root), imported);

  // A new picture on the card goes into the next folder.
  card.Write("DCIM/100CAMER/KIMG0008.JPG", [] {
    CameraJpeg j = Dcf();
    j.scan_bytes = 300;
    return j.Build();
  }());
  text = Molva("--json import " + Quote(card.path()) + " --to " + Quote(root), &status);
  ASSERT_EQ(status, 0) << text;
  // The ten known files stay in 100KESTO; the new one opens 101KESTO, where the counter starts
  // again at 1.
  EXPECT_NE(text.find("\"to\":\"" + root + "/101KESTO/KIMG0001.JPG\""), std::string::npos) << text;
  // One object per file, each saying what became of it.
  size_t already = 0;
  // A match leaves "at" on its first character, and ++at moves past that so the same match is not
  // found again; npos ends the loop. The new picture has another action and is not counted.
  for (size_t at = 0; (at = text.find("\"action\":\"already there\"", at)) != std::string::npos; ++at)
    ++already;
  EXPECT_EQ(already, 10u) << text;
}

}  // namespace
}  // namespace molva
