// Tests of the related-file exports: the recorded name of JPEG, TIFF, WAVE
// and combined files; the partner found in the folder for format types 7
// and 8; and recording a name in format-4 files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "items/item_test_util.h"
#include "molva.h"
#include "support/media_builders.h"

namespace molva {
namespace {

using test::Bytes;
using test::CallerImage;
using test::CameraJpeg;
using test::CameraTiff;
namespace riff = test::riff;

const std::string kSpaces = "            ";  // 12

// Copies exactly 13 bytes, the 12 characters of the name and its terminating zero, so the result
// can be compared with a whole output buffer. The literal passed in must have at least 12
// characters; a shorter one would be read past its end.
std::string Name(const char* name) { return std::string(name, 13); }
// The 13 bytes expected when no name is delivered: twelve blanks and a zero. The rows below want
// them with error codes and, for a RIFF of another form, with XIF_OK too.
std::string Spaces() { return kSpaces + '\0'; }

std::vector<uint8_t> JpegWithoutRelated() {
  CameraJpeg jpeg;
  jpeg.related_sound_file = false;
  return jpeg.Build();
}

// The flag decides whether the exif list carries an erel item. Without it the sound has no name of
// its own, so a name reported for a file built from it must come from elsewhere.
Bytes WaveWith(bool erel) {
  return riff::File("WAVE",
                    test::Join({riff::WaveFmtExtended(riff::kMuLaw8k, 0), riff::WaveFact(64),
                                riff::CameraInfoList(), riff::CameraExifList(erel), riff::WaveData(64)}));
}

// A format-4 WAVE: the exif list with erel (of the given text) and "Md49"
// in its maker note.
Bytes Wave4(const std::string& erel = "KIMG0001.JPG", const riff::WaveFormat& format = riff::kMuLaw8k) {
  // The erel text sets the size of the item, which the in-place tests rely on: "KIMG0001.JPG"
  // gives 13 bytes with its terminator, "A.JPG" gives 6.
  const Bytes exif = riff::List("exif", test::Join({riff::TextItems({{"ever", "0100"},
                                                                     {"etim", "09:05:02"},
                                                                     {"ecor", "KESTO"},
                                                                     {"emdl", "QX-7"},
                                                                     {"emnt", "Ll2;Ld2;Md4920:"}}),
                                                    riff::CommentItem("eucm", "ASCII", "memo text"),
                                                    riff::TextItems({{"erel", erel}})}));
  return riff::File("WAVE", test::Join({riff::WaveFmtExtended(format, 0), riff::WaveFact(64),
                                        riff::CameraInfoList(), exif, riff::WaveData(64)}));
}

ResultCode GetRel(const std::vector<uint8_t>& bytes, std::string* name) {
  CallerImage image(bytes);
  char out[13];
  // The fill makes every byte the export leaves unwritten show up as '#', so the comparisons cover
  // all 13 bytes and not just the text before the first zero.
  std::memset(out, '#', sizeof out);
  const ResultCode result = GetXIFRelMem(image.block(), image.size(), out);
  *name = std::string(out, sizeof out);
  return result;
}

using Related = test::NoLeakTest;

TEST_F(Related, GetMemReadsTheRecordedName) {
  CameraJpeg short_count;  // RelatedSoundFile of 10 bytes: the tag is there, the value is not kept
  // The builder's own tag is switched off first, so that the short one added through extra is the
  // only RelatedSoundFile in the file.
  short_count.related_sound_file = false;
  short_count.extra = [](test::TiffBuilder& t) { t.Exif().Ascii(40964, "KIMG1.WAV"); };
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    ResultCode result;
    std::string related;
  };
  // The combined file holds a WAVE without erel, so its name can only come from the JPEG part. A
  // tag of the wrong count still gives XIF_OK, with 13 zeros, whereas a missing tag gives
  // XIF_ERR_NO_RELATED and blanks.
  const std::vector<Row> rows = {
      {"JPEG", CameraJpeg().Build(), XIF_OK, Name("KIMG0001.WAV")},
      {"JPEG without the tag", JpegWithoutRelated(), XIF_ERR_NO_RELATED, Spaces()},
      {"count other than 13", short_count.Build(), XIF_OK, std::string(13, '\0')},
      {"TIFF", CameraTiff().Build(), XIF_OK, Name("KIMG0001.WAV")},
      {"combined file", test::combined::File(test::AsBytes(CameraJpeg().Build()), WaveWith(false)), XIF_OK,
       Name("KIMG0001.WAV")},
      {"WAVE with erel", WaveWith(true), XIF_OK, Name("KIMG0001.JPG")},
      {"WAVE without erel", WaveWith(false), XIF_ERR_NO_RELATED, Spaces()},
      {"AVI", riff::CameraAvi(), XIF_ERR_FORMAT, Spaces()},
      {"RIFF of another form", riff::File("RMID", riff::Chunk("data", Bytes().Zeros(8))), XIF_OK, Spaces()},
      {"JPEG without Exif",
       [] {
         CameraJpeg j;
         j.exif = false;
         return j.Build();
       }(),
       XIF_ERR_FORMAT, Spaces()},
      {"unknown bytes", std::vector<uint8_t>(40, 0x20), XIF_ERR_FORMAT, Spaces()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string name;
    EXPECT_EQ(GetRel(row.bytes, &name), row.result);
    EXPECT_EQ(name, row.related);
  }
  char out[13];
  // Even with neither block nor size the output is blanked before the error is returned; out is
  // deliberately not filled beforehand.
  EXPECT_EQ(GetXIFRelMem(nullptr, nullptr, out), XIF_ERR_PARAM);
  EXPECT_EQ(std::string(out, 13), Spaces());
}

// A folder holding the files of one row.
struct FolderRow {
  const char* name;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  std::vector<std::string> folders;  // subfolders
  // The name is relative to the row's folder and need not be among files, as the missing-file row
  // shows.
  const char* asked;                 // the file passed to GetXIFRelFile
  ResultCode result;
  std::string related;
};

TEST_F(Related, GetFileFindsThePartnerOfType7And8Files) {
  // This picture records KIMG0001.WAV, but the rows store it under other numbers. An answer such
  // as KIMG0002.wav therefore proves that the folder was searched and the recorded name not used.
  const std::vector<uint8_t> picture = CameraJpeg().Build();  // format type 7
  const std::vector<uint8_t> sound = WaveWith(false).data();  // format type 7
  const std::vector<uint8_t> old_picture = CameraJpeg::Format4().Build();
  {
    CallerImage image(picture);
    uint16_t type = 0, kind = 0;
    uint32_t warnings = 0;
    ASSERT_EQ(CheckXIFMemEx(*image.block(), image.stated(), &type, &warnings, &kind), XIF_OK);
    // The rows below mean nothing unless the picture really is of type 7, so this is asserted
    // before they run.
    ASSERT_EQ(type, 7);
  }
  // A partner shares the name before the extension, compared without regard to case, and is
  // reported as spelled in the folder: KSOU0003.WAV finds ksou0003.tif. That file holds JPEG
  // bytes, so the extension decides and not the content. KIMG00005.WAV has 13 characters and would
  // need 14 bytes with its terminator, hence XIF_ERR_PARAM. In the type 4 row the recorded
  // KIMG0001.WAV wins over the KIMG0006.WAV lying beside the picture.
  const std::vector<FolderRow> rows = {
      {"picture beside its sound",
       {{"KIMG0002.JPG", picture}, {"KIMG0002.wav", sound}},
       {},
       "KIMG0002.JPG",
       XIF_OK,
       Name("KIMG0002.wav")},
      {"other extensions passed over",
       {{"KIMG0002.JPG", picture}, {"KIMG0002.THM", sound}, {"KIMG0002.WAV", sound}},
       {},
       "KIMG0002.JPG",
       XIF_OK,
       Name("KIMG0002.WAV")},
      {"sound alone", {{"KSOU0003.WAV", sound}}, {}, "KSOU0003.WAV", XIF_ERR_NO_RELATED, Spaces()},
      {"sound beside a picture",
       {{"KSOU0003.WAV", sound}, {"KSOU0003.JPG", picture}},
       {},
       "KSOU0003.WAV",
       XIF_OK,
       Name("KSOU0003.JPG")},
      {"sound beside a TIFF",
       {{"KSOU0003.WAV", sound}, {"ksou0003.tif", picture}},
       {},
       "KSOU0003.WAV",
       XIF_OK,
       Name("ksou0003.tif")},
      {"a folder is no partner",
       {{"KIMG0004.JPG", picture}},
       {"KIMG0004.WAV"},
       "KIMG0004.JPG",
       XIF_ERR_NO_RELATED,
       Spaces()},
      {"partner name too long for 13 bytes",
       {{"KIMG00005.JPG", picture}, {"KIMG00005.WAV", sound}},
       {},
       "KIMG00005.JPG",
       XIF_ERR_PARAM,
       Spaces()},
      {"type 4: the recorded name",
       {{"KIMG0006.JPG", old_picture}, {"KIMG0006.WAV", sound}},
       {},
       "KIMG0006.JPG",
       XIF_OK,
       Name("KIMG0001.WAV")},
      {"AVI of type 7",
       {{"KMOV0007.AVI", riff::CameraAvi().data()}, {"KMOV0007.WAV", sound}},
       {},
       "KMOV0007.AVI",
       XIF_ERR_FORMAT,
       Spaces()},
      {"missing file", {}, {}, "NONE0001.JPG", XIF_ERR_OPEN, Spaces()},
  };
  for (const FolderRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a folder of its own, so files of an earlier row can't turn up as partners.
    test::TempDir dir;
    for (const auto& [name, bytes] : row.files) dir.Write(name, bytes);
    for (const std::string& folder : row.folders) {
      // The folder must really exist, or the row would get XIF_ERR_NO_RELATED merely because
      // nothing of that name was there.
      ASSERT_EQ(test::RunCommand("mkdir '" + dir.File(folder) + "'"), "");
    }
    char out[13];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(GetXIFRelFile(dir.File(row.asked).c_str(), out), row.result);
    EXPECT_EQ(std::string(out, 13), row.related);
  }
}

TEST_F(Related, PutRecordsTheNameInFormat4Files) {
  CameraTiff tiff;
  // Both files already record KIMG0001.WAV, so reading back KSOU0042.WAV shows that the old value
  // was replaced.
  for (const std::vector<uint8_t>& bytes : {CameraJpeg::Format4().Build(), tiff.Build()}) {
    CallerImage image(bytes);
    ASSERT_EQ(PutXIFRelMem(image.block(), image.size(), "KSOU0042.WAV"), XIF_OK);
    std::string name;
    EXPECT_EQ(GetRel(image.Bytes(), &name), XIF_OK);
    EXPECT_EQ(name, Name("KSOU0042.WAV"));
  }
}

// A WAVE file is changed in place: the erel item keeps its size and
// receives at most 13 bytes.
TEST_F(Related, PutRewritesTheErelItemOfAFormat4Wave) {
  struct Row {
    const char* name;
    std::string old_erel;
    std::string expected;
  };
  // The 6-byte item takes only "KSOU00", with no room for a terminator. Reading it back must stop
  // at the item's end and fill the other 7 of the 13 bytes with zeros.
  const std::vector<Row> rows = {
      {"item of 13 bytes", "KIMG0001.JPG", Name("KSOU0042.WAV")},
      {"item of 6 bytes", "A.JPG", std::string("KSOU00") + std::string(7, '\0')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes wave = Wave4(row.old_erel);
    CallerImage image(wave);
    const MemBlock old = image.handle();
    ASSERT_EQ(PutXIFRelMem(image.block(), image.size(), "KSOU0042.WAV"), XIF_OK);
    // The same handle and the same size together show that the block was neither replaced nor
    // resized.
    EXPECT_EQ(image.handle(), old);
    EXPECT_EQ(image.stated(), wave.size());
    std::string name;
    EXPECT_EQ(GetRel(image.Bytes(), &name), XIF_OK);
    EXPECT_EQ(name, row.expected);
  }
  // Only the item's bytes changed.
  const Bytes wave = Wave4();
  CallerImage image(wave);
  ASSERT_EQ(PutXIFRelMem(image.block(), image.size(), "KSOU0042.WAV"), XIF_OK);
  std::vector<uint8_t> expected = wave.data();
  const size_t at = test::FindBytes(expected, test::Text("KIMG0001.JPG"));
  ASSERT_NE(at, std::string::npos);
  // Twelve bytes are enough, because the thirteenth byte of the item is a zero under both the old
  // and the new name.
  std::memcpy(expected.data() + at, "KSOU0042.WAV", 12);
  EXPECT_EQ(image.Bytes(), expected);
}

TEST_F(Related, PutRefusals) {
  CameraTiff type7;
  // Without "Md49" in the maker note the TIFF counts as format type 7, which this export refuses.
  type7.maker_note = "Ll2;Ld2;";
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    ResultCode result;
  };
  // The WAVE with a warning differs from an accepted one only in its sound format. The combined
  // file is refused although its JPEG is of format 4 and its WAVE has an erel item, so neither
  // part is edited on its own.
  const std::vector<Row> rows = {
      {"JPEG of format type 7", CameraJpeg().Build(), XIF_ERR_FORMAT},
      {"TIFF of format type 7", type7.Build(), XIF_ERR_FORMAT},
      {"WAVE of format type 7", WaveWith(false), XIF_ERR_FORMAT},
      {"WAVE with a warning", Wave4("KIMG0001.JPG", riff::kPcm16At11k), XIF_ERR_FORMAT},
      {"AVI", riff::CameraAvi(), XIF_ERR_FORMAT},
      {"RIFF of another form", riff::File("RMID", riff::Chunk("data", Bytes().Zeros(8))), XIF_ERR_FORMAT},
      {"combined file", test::combined::File(test::AsBytes(CameraJpeg::Format4().Build()), WaveWith(true)),
       XIF_ERR_FORMAT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CallerImage image(row.bytes);
    const MemBlock old = image.handle();
    EXPECT_EQ(PutXIFRelMem(image.block(), image.size(), "KSOU0042.WAV"), row.result);
    EXPECT_EQ(image.handle(), old);
    // A refusal must leave both the handle and every byte as they were, so a caller can go on
    // using the block after an error.
    EXPECT_EQ(image.Bytes(), row.bytes);
  }
  // A format-4 JPEG would be accepted with a valid name, so the null name is the only reason for
  // the error here.
  CallerImage image(CameraJpeg::Format4().Build());
  EXPECT_EQ(PutXIFRelMem(image.block(), image.size(), nullptr), XIF_ERR_PARAM);
}

TEST_F(Related, PutFileWritesBackOnlyOnSuccess) {
  test::TempDir dir;
  const std::vector<uint8_t> type7 = CameraJpeg().Build();
  const std::string refused = dir.Write("KIMG0001.JPG", type7);
  // The refused file is read back and compared in full, since an error must not touch what is on
  // disk.
  EXPECT_EQ(PutXIFRelFile(refused.c_str(), "KSOU0042.WAV"), XIF_ERR_FORMAT);
  EXPECT_EQ(test::ReadFile(refused), type7);
  const std::string file = dir.Write("KIMG0002.JPG", CameraJpeg::Format4().Build());
  ASSERT_EQ(PutXIFRelFile(file.c_str(), "KSOU0042.WAV"), XIF_OK);
  char out[13];
  // This picture is of format 4, so the name returned is the recorded one; no KSOU0042.WAV exists
  // in the folder.
  EXPECT_EQ(GetXIFRelFile(file.c_str(), out), XIF_OK);
  EXPECT_EQ(std::string(out, 13), Name("KSOU0042.WAV"));
}

}  // namespace
}  // namespace molva
