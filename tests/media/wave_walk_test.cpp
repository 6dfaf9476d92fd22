// Tests of the WAVE walker: the chunks and item lists it keeps, the flags
// that flip, the bounds of chunks and items, and the file walk that loads
// more of a selectively loaded file as it goes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/blocks.h"
#include "core/loader.h"
#include "media/wave.h"
#include "platform/platform.h"
#include "support/media_builders.h"

namespace molva {
namespace {

using test::Bytes;
using test::Join;
namespace riff = test::riff;
namespace inject = platform::inject;

struct Walked {
  ResultCode result;
  WaveFlags flags;
  WaveRecord record;
};

Walked Walk(const Bytes& image) {
  Walked w{};
  w.result = WalkWave(ByteView(image.data().data(), image.size()), w.flags, w.record);
  return w;
}

template <size_t N>
bool AllZero(const uint8_t (&field)[N]) {
  for (uint8_t b : field) {
    if (b != 0) return false;
  }
  return true;
}

std::string CodeBytes(const RiffComment& comment) {
  char code[8];
  std::memcpy(code, comment.Code, 8);
  return std::string(code, 8);
}

Bytes Wave(const Bytes& chunks) { return riff::File("WAVE", chunks); }

TEST(WalkWave, CameraFileFillsEveryField) {
  Walked w = Walk(riff::CameraWave(100));
  ASSERT_EQ(w.result, XIF_OK);
  const WaveRecord& r = w.record;
  EXPECT_EQ(r.FormatTag, 7);
  EXPECT_EQ(r.Channels, 1);
  EXPECT_EQ(r.SamplesPerSec, 8000u);
  EXPECT_EQ(r.AvgBytesPerSec, 8000u);
  EXPECT_EQ(r.BlockAlign, 1);
  EXPECT_EQ(r.BitsPerSample, 8);
  EXPECT_EQ(r.ExtraFormatSize, 0);
  EXPECT_EQ(r.SampleLength, 100u);
  EXPECT_EQ(test::FieldText(r.Info.INAM), "Sound 1");
  EXPECT_EQ(test::FieldText(r.Info.IGNR), "Memo");
  EXPECT_EQ(test::FieldText(r.Info.ICRD), "2004-03-07");
  EXPECT_EQ(test::FieldText(r.Info.ICMT), "A comment");
  EXPECT_EQ(test::FieldText(r.Info.IART), "Camera owner");
  EXPECT_EQ(test::FieldText(r.Info.ICOP), "Copyright 2004");
  EXPECT_TRUE(AllZero(r.Info.ISFT));
  EXPECT_EQ(test::FieldText(r.Exif.ever), "0100");
  EXPECT_EQ(test::FieldText(r.Exif.etim), "09:05:02");
  EXPECT_EQ(test::FieldText(r.Exif.ecor), "KESTO");
  EXPECT_EQ(test::FieldText(r.Exif.emdl), "QX-7");
  EXPECT_EQ(test::FieldText(r.Exif.emnt), "Ll2;Ld2:");
  EXPECT_EQ(CodeBytes(r.Exif.eucm), std::string("ASCII\0\0\0", 8));
  EXPECT_EQ(test::FieldText(r.Exif.eucm.Text), "memo text");
  EXPECT_TRUE(AllZero(r.Exif.erel));

  const WaveFlags& f = w.flags;
  EXPECT_EQ(f.FmtFlip, 1u);
  EXPECT_EQ(f.FactFlip, 1u);
  EXPECT_EQ(f.InfoFlip, 1u);
  EXPECT_EQ(f.ExifFlip, 1u);
  EXPECT_EQ(f.DataFound, 1u);
  EXPECT_EQ(f.FactBits, 1u);
  EXPECT_EQ(f.InfoItems, info_item::kINAM | info_item::kIGNR | info_item::kICRD | info_item::kICMT |
                             info_item::kIART | info_item::kICOP);
  EXPECT_EQ(f.ExifItems, exif_item::kever | exif_item::ketim | exif_item::kecor | exif_item::kemdl |
                             exif_item::kemnt | exif_item::keucm);
}

TEST(WalkWave, FormatChunkFillsTheFieldsItsDataCovers) {
  // Behind "fmt " comes a "fact" chunk whose bytes must never be taken for
  // format fields.
  struct Case {
    const char* name;
    uint32_t size;
    uint16_t block_align, bits, extra;
  };
  const Case cases[] = {
      {"plain PCM, 16 bytes", 16, 2, 16, 0},
      {"18 bytes", 18, 2, 16, 0x1234},
      {"17 bytes: the extra size is not covered", 17, 2, 16, 0},
      {"14 bytes", 14, 2, 0, 0},
      {"40 bytes: only 18 are read", 40, 2, 16, 0x1234},
  };
  for (const Case& c : cases) {
    Bytes body;
    body.U16LE(1).U16LE(1).U32LE(11025).U32LE(22050).U16LE(2).U16LE(16).U16LE(0x1234).Fill(22, 0xEE);
    body.data().resize(c.size);
    Walked w = Walk(Wave(Join({riff::Chunk("fmt ", body), riff::WaveFact(0xABCD), riff::WaveData(4)})));
    ASSERT_EQ(w.result, XIF_OK) << c.name;
    EXPECT_EQ(w.record.FormatTag, 1) << c.name;
    EXPECT_EQ(w.record.SamplesPerSec, 11025u) << c.name;
    EXPECT_EQ(w.record.AvgBytesPerSec, 22050u) << c.name;
    EXPECT_EQ(w.record.BlockAlign, c.block_align) << c.name;
    EXPECT_EQ(w.record.BitsPerSample, c.bits) << c.name;
    EXPECT_EQ(w.record.ExtraFormatSize, c.extra) << c.name;
    EXPECT_EQ(w.record.SampleLength, 0xABCDu) << c.name;
    EXPECT_EQ(w.flags.FmtFlip, 1u) << c.name;
  }
}

TEST(WalkWave, RepeatedChunksAndListsFlipBack) {
  Bytes info1 = riff::List("INFO", riff::TextItems({{"INAM", "first"}, {"ICRD", "2004-03-07"}}));
  Bytes info2 = riff::List("INFO", riff::TextItems({{"INAM", "second"}, {"IART", "artist"}}));
  Walked w = Walk(Wave(Join({riff::WaveFmt(riff::kMuLaw8k), riff::WaveFmt(riff::kPcm16At11k), info1,
                             riff::WaveFact(1), riff::WaveFact(2), info2, riff::WaveData(2)})));
  ASSERT_EQ(w.result, XIF_OK);
  EXPECT_EQ(w.flags.FmtFlip, 0u);
  EXPECT_EQ(w.flags.FactFlip, 0u);
  EXPECT_EQ(w.flags.FactBits, 1u);  // set, not flipped
  EXPECT_EQ(w.flags.InfoFlip, 0u);
  // INAM met in both lists reads as absent; ICRD and IART, met once, as present.
  EXPECT_EQ(w.flags.InfoItems, info_item::kICRD | info_item::kIART);
  // The fields hold the last values met.
  EXPECT_EQ(w.record.FormatTag, 1);
  EXPECT_EQ(w.record.SampleLength, 2u);
  EXPECT_EQ(test::FieldText(w.record.Info.INAM), "second");
}

TEST(WalkWave, UnknownItemsSetTheirBitAndArePassedOver) {
  // A nested list is an item like any other.
  Bytes info = riff::List("INFO", Join({riff::TextItems({{"IXYZ", "odd"}}),
                                        riff::List("INFO", riff::TextItems({{"INAM", "nested"}})),
                                        riff::TextItems({{"ISFT", "sw"}})}));
  Bytes exif = riff::List(
      "exif", Join({riff::Chunk("eabc", Bytes().Str("12345")), riff::TextItems({{"erel", "KIMG0001.JPG"}})}));
  Walked w = Walk(Wave(Join({info, exif, riff::WaveData(2)})));
  ASSERT_EQ(w.result, XIF_OK);
  EXPECT_EQ(w.flags.InfoItems, info_item::kOther | info_item::kISFT);
  EXPECT_EQ(w.flags.ExifItems, exif_item::kOther | exif_item::kerel);
  EXPECT_EQ(test::FieldText(w.record.Info.ISFT), "sw");
  EXPECT_EQ(test::FieldText(w.record.Info.INAM), "");
  EXPECT_EQ(test::FieldText(w.record.Exif.erel), "KIMG0001.JPG");
}

TEST(WalkWave, TextsAreCutAtTheirWidthAndOddItemsPadded) {
  const std::string long_comment(200, 'c');
  Bytes info = riff::List("INFO", Join({riff::Chunk("ICMT", Bytes().Str(long_comment)),
                                        riff::Chunk("INAM", Bytes().Str("abc")),  // odd: a pad byte follows
                                        riff::Chunk("IGNR", Bytes().Str("0123456789ABC"))}));
  Walked w = Walk(Wave(Join({info, riff::WaveData(2)})));
  ASSERT_EQ(w.result, XIF_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.record.Info.ICMT), 128), long_comment.substr(0, 128));
  EXPECT_EQ(test::FieldText(w.record.Info.INAM), "abc");
  // A text as long as its field is not terminated inside it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.record.Info.IGNR), 10), "0123456789");
  EXPECT_EQ(test::FieldText(w.record.Info.IART), "");  // the next field is untouched
}

TEST(WalkWave, LaterShorterTextLeavesNothingOfTheEarlierOne) {
  Bytes info = riff::List("INFO", riff::TextItems({{"INAM", "a long one"}}));
  Bytes again = riff::List("INFO", riff::TextItems({{"INAM", "ab"}}));
  Bytes third = riff::List("INFO", Bytes());
  Walked w = Walk(Wave(Join({info, again, third, riff::WaveData(2)})));
  ASSERT_EQ(w.result, XIF_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.record.Info.INAM), 10),
            std::string("ab\0\0\0\0\0\0\0\0", 10));
}

TEST(WalkWave, UserCommentItemHasCodeAndText) {
  struct Case {
    const char* name;
    Bytes body;
    std::string code;
    std::string text;
  };
  const std::string long_text(300, 't');
  const Case cases[] = {
      {"code and text", Bytes().Str("ASCII").Zeros(3).Str("hello"), std::string("ASCII\0\0\0", 8), "hello"},
      {"exactly the code", Bytes().Str("UNICODE").Zeros(1), std::string("UNICODE\0", 8), ""},
      {"shorter than a code: text alone", Bytes().Str("short"), std::string(8, '\0'), "short"},
      {"text cut at 256", Bytes().Zeros(8).Str(long_text), std::string(8, '\0'), long_text.substr(0, 256)},
  };
  for (const Case& c : cases) {
    Walked w = Walk(Wave(Join({riff::List("exif", riff::Chunk("eucm", c.body)), riff::WaveData(2)})));
    ASSERT_EQ(w.result, XIF_OK) << c.name;
    EXPECT_EQ(CodeBytes(w.record.Exif.eucm), c.code) << c.name;
    EXPECT_EQ(test::FieldText(w.record.Exif.eucm.Text), c.text) << c.name;
    EXPECT_EQ(w.record.Exif.eucm.Text[256], 0) << c.name;
    EXPECT_EQ(w.flags.ExifItems, exif_item::keucm) << c.name;
  }
}

TEST(WalkWave, DataChunkEndsTheWalk) {
  Bytes wave =
      Wave(Join({riff::WaveFmt(riff::kMuLaw8k), riff::WaveData(10),
                 riff::List("INFO", riff::TextItems({{"INAM", "late"}})), riff::List("junk", Bytes())}));
  Walked w = Walk(wave);
  ASSERT_EQ(w.result, XIF_OK);
  EXPECT_EQ(w.flags.DataFound, 1u);
  EXPECT_EQ(w.flags.InfoFlip, 0u);
  EXPECT_EQ(w.flags.InfoItems, 0u);

  // A walk after the data chunk was found does nothing.
  WaveFlags flags{};
  flags.DataFound = 1;
  WaveRecord record{};
  EXPECT_EQ(WalkWave(ByteView(wave.data().data(), wave.size()), flags, record), XIF_OK);
  EXPECT_EQ(flags.FmtFlip, 0u);
}

TEST(WalkWave, EmptyDataChunkAtTheVeryEndIsFound) {
  Walked w = Walk(Wave(Join({riff::WaveFmt(riff::kPcm16At11k), riff::WaveData(0)})));
  ASSERT_EQ(w.result, XIF_OK);
  EXPECT_EQ(w.flags.DataFound, 1u);
}

TEST(WalkWave, RefusedImages) {
  struct Case {
    const char* name;
    Bytes image;
  };
  const Case cases[] = {
      {"not RIFF", Bytes().Str("RIFX").U32LE(4).Str("WAVE")},
      {"another form", riff::File("AVI ", riff::WaveData(2))},
      {"too short for the form", Bytes().Str("RIFF").U32LE(4).Str("WAV")},
      {"a list of another type",
       Wave(Join({riff::WaveFmt(riff::kMuLaw8k), riff::List("adtl", Bytes()), riff::WaveData(2)}))},
      {"a list too small for a type",
       Wave(Join({riff::Chunk("LIST", Bytes().Str("IN")), riff::WaveData(2)}))},
  };
  for (const Case& c : cases) EXPECT_EQ(Walk(c.image).result, XIF_ERR_FORMAT) << c.name;

  // What was walked before the bad list stays in the records.
  Walked w = Walk(cases[3].image);
  EXPECT_EQ(w.flags.FmtFlip, 1u);
  EXPECT_EQ(w.record.FormatTag, 7);
}

TEST(WalkWave, OtherChunksArePassedOver) {
  Walked w =
      Walk(Wave(Join({riff::Chunk("JUNK", Bytes().Fill(33, 0xFF)), riff::Chunk("cue ", Bytes().Zeros(4)),
                      riff::WaveFmt(riff::kMuLaw8k), riff::WaveData(2)})));
  ASSERT_EQ(w.result, XIF_OK);
  EXPECT_EQ(w.record.FormatTag, 7);
  EXPECT_EQ(w.flags.DataFound, 1u);
}

// Sizes that reach beyond the image or the list: the part inside is read,
// nothing outside, and the walk over that container stops.
TEST(WalkWave, SizesBeyondTheContainerAreReadOnlyAsFarAsTheyLieInside) {
  {
    // "fmt " claiming 0xFFFFFFFF bytes, of which 8 are in the image.
    Bytes image = Wave(riff::ChunkSized("fmt ", 0xFFFFFFFF, Bytes().U16LE(7).U16LE(1).U32LE(8000)));
    Walked w = Walk(image);
    ASSERT_EQ(w.result, XIF_OK);
    EXPECT_EQ(w.record.FormatTag, 7);
    EXPECT_EQ(w.record.SamplesPerSec, 8000u);
    EXPECT_EQ(w.record.AvgBytesPerSec, 0u);
    EXPECT_EQ(w.flags.FmtFlip, 1u);
    EXPECT_EQ(w.flags.DataFound, 0u);
  }
  {
    // A list whose size reaches beyond the image: the items inside count.
    Bytes list_body = Bytes().Str("INFO").Append(riff::TextItems({{"INAM", "inside"}}));
    Walked w = Walk(Wave(riff::ChunkSized("LIST", 5000, list_body)));
    ASSERT_EQ(w.result, XIF_OK);
    EXPECT_EQ(w.flags.InfoFlip, 1u);
    EXPECT_EQ(test::FieldText(w.record.Info.INAM), "inside");
  }
  {
    // An item whose size reaches beyond its list takes nothing of the
    // chunk behind the list, and ends the list's walk.
    Bytes list_body = Bytes().Str("INFO").Append(riff::ChunkSized("ICMT", 100, Bytes().Str("abc")));
    Bytes image = Wave(Join(
        {riff::Chunk("LIST", list_body), riff::Chunk("zzzz", Bytes().Str("BEHIND")), riff::WaveData(2)}));
    Walked w = Walk(image);
    ASSERT_EQ(w.result, XIF_OK);
    EXPECT_EQ(test::FieldText(w.record.Info.ICMT), "abc");
    EXPECT_EQ(w.flags.InfoItems, info_item::kICMT);
    EXPECT_EQ(w.flags.DataFound, 1u);  // the top-level walk goes on behind the list
  }
  {
    // A list type cut by the image end: the walk stops.
    Bytes image = Wave(riff::WaveFmt(riff::kMuLaw8k));
    image.Str("LIST").U32LE(100).Str("IN");
    Walked w = Walk(image);
    EXPECT_EQ(w.result, XIF_OK);
    EXPECT_EQ(w.flags.InfoFlip, 0u);
  }
}

TEST(WalkWave, EveryPrefixOfAFileWalksSafely) {
  const Bytes whole = riff::CameraWave(20);
  for (size_t size = 0; size <= whole.size(); ++size) {
    std::vector<uint8_t> prefix(whole.data().begin(),
                                whole.data().begin() + static_cast<std::ptrdiff_t>(size));
    WaveFlags flags{};
    WaveRecord record{};
    ResultCode r = WalkWave(ByteView(prefix.data(), prefix.size()), flags, record);
    EXPECT_EQ(r, size < 12 ? XIF_ERR_FORMAT : XIF_OK) << size;
  }
}

// ---------------------------------------------------------------------------
// The file walk.
// ---------------------------------------------------------------------------

// A selectively loaded WAVE file: the block of the file's size, locked, and
// the number of bytes loaded.
class SelectiveWave {
 public:
  explicit SelectiveWave(const std::string& path) {
    result_ = LoadSelective(path.c_str(), &block_, &loaded_, &file_size_);
    if (result_ == XIF_OK) locked_ = LockedBlock(block_);
  }
  ~SelectiveWave() {
    locked_.Unlock();
    if (block_ != 0) platform::MemFree(block_);
  }
  ResultCode load_result() const { return result_; }
  LockedBlock& block() { return locked_; }
  uint32_t* loaded() { return &loaded_; }
  std::vector<uint8_t> Bytes() const {
    ByteView v = locked_.View();
    std::vector<uint8_t> out(v.size());
    v.CopyIfInside(0, v.size(), out.data());
    return out;
  }

 private:
  MemBlock block_ = 0;
  uint32_t loaded_ = 0;
  uint32_t file_size_ = 0;
  ResultCode result_ = XIF_OK;
  LockedBlock locked_;
};

// Filler chunks before the lists put them beyond the first 7000 bytes.
Bytes LateListsWave(size_t filler, size_t data_bytes) {
  return Wave(Join({riff::WaveFmtExtended(riff::kMuLaw8k, 0), riff::WaveFact(77),
                    riff::Chunk("JUNK", Bytes().Fill(filler, 0x11)), riff::CameraInfoList(),
                    riff::Chunk("PAD ", Bytes().Fill(filler / 2 + 1, 0x22)), riff::CameraExifList(true),
                    riff::WaveData(data_bytes, 0xDD)}));
}

void ExpectSameWalk(const Walked& file, const Walked& memory) {
  EXPECT_EQ(std::memcmp(&file.flags, &memory.flags, sizeof file.flags), 0);
  EXPECT_EQ(std::memcmp(&file.record, &memory.record, sizeof file.record), 0);
}

TEST(WalkWaveFile, ListsBeyondTheFirstBytesAreLoadedAndReadAsInMemory) {
  struct Case {
    size_t filler;
  };
  // The lists 7 KB, 9 KB and 40 KB in (one, two and several loads; a load
  // longer than the step when a chunk is longer than it).
  for (const Case& c : {Case{7000}, Case{9000}, Case{40000}}) {
    test::TempDir dir;
    const Bytes whole = LateListsWave(c.filler, 30000);
    const std::string path = dir.Write("late.wav", whole);
    SelectiveWave wave(path);
    ASSERT_EQ(wave.load_result(), XIF_OK);
    ASSERT_EQ(*wave.loaded(), kWaveLoadStep);

    Walked file{};
    file.result = WalkWaveFile(path.c_str(), wave.block(), wave.loaded(), file.flags, file.record);
    ASSERT_EQ(file.result, XIF_OK) << c.filler;
    Walked memory = Walk(whole);
    ASSERT_EQ(memory.result, XIF_OK);
    ExpectSameWalk(file, memory);
    EXPECT_EQ(test::FieldText(file.record.Exif.erel), "KIMG0001.JPG");
    EXPECT_EQ(file.flags.DataFound, 1u);

    // What was loaded is the file's bytes; the sound behind the read-ahead
    // of the data header was never loaded.
    const std::vector<uint8_t> block = wave.Bytes();
    const uint32_t loaded = *wave.loaded();
    EXPECT_GT(loaded, kWaveLoadStep);
    EXPECT_LT(loaded, whole.size() - 20000);
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + loaded, whole.data().begin()));
    EXPECT_TRUE(std::all_of(block.begin() + loaded, block.end(), [](uint8_t b) { return b == 0; }));
  }
}

TEST(WalkWaveFile, LoadsTheStepOrTheDistanceToTheNextHeader) {
  // RIFF header 12, "fmt " 8 + 16, then a filler chunk at 36 and "data"
  // behind it: the filler's end plus the data header must be loaded.
  struct Case {
    uint32_t filler;
    uint32_t loaded;
  };
  const Case cases[] = {
      {6900, 7000},                 // the data header lies inside the first bytes
      {9000, 14000},                // one step of 7000 bytes
      {20000, 36 + 8 + 20000 + 8},  // the distance to the end of the data header
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const Bytes whole = Wave(Join({riff::WaveFmt(riff::kPcm16At11k),
                                   riff::Chunk("JUNK", Bytes().Fill(c.filler, 3)), riff::WaveData(50000)}));
    const std::string path = dir.Write("sound.wav", whole);
    SelectiveWave wave(path);
    Walked file{};
    ASSERT_EQ(WalkWaveFile(path.c_str(), wave.block(), wave.loaded(), file.flags, file.record), XIF_OK);
    EXPECT_EQ(file.flags.DataFound, 1u) << c.filler;
    EXPECT_EQ(*wave.loaded(), c.loaded) << c.filler;
  }
}

TEST(WalkWaveFile, ASmallFileNeedsNoLoadingAndNoName) {
  test::TempDir dir;
  const Bytes whole = riff::CameraWave(64);
  const std::string path = dir.Write("small.wav", whole);
  SelectiveWave wave(path);
  ASSERT_EQ(wave.load_result(), XIF_OK);
  Walked file{};
  file.result = WalkWaveFile(nullptr, wave.block(), wave.loaded(), file.flags, file.record);
  ASSERT_EQ(file.result, XIF_OK);
  ExpectSameWalk(file, Walk(whole));
}

TEST(WalkWaveFile, AFileShorterThanItsChunksClaimGivesReadError) {
  test::TempDir dir;
  // A list 8 KB in that claims 20000 bytes in a file of about 9 KB.
  Bytes whole = Wave(
      Join({riff::WaveFmt(riff::kMuLaw8k), riff::Chunk("JUNK", Bytes().Fill(8000, 1)),
            riff::ChunkSized("LIST", 20000, Bytes().Str("INFO").Append(riff::TextItems({{"INAM", "x"}})))}));
  whole.Fill(900, 0);
  const std::string path = dir.Write("short.wav", whole);
  SelectiveWave wave(path);
  ASSERT_EQ(wave.load_result(), XIF_OK);
  Walked file{};
  EXPECT_EQ(WalkWaveFile(path.c_str(), wave.block(), wave.loaded(), file.flags, file.record), XIF_ERR_READ);
  EXPECT_EQ(file.flags.FmtFlip, 1u);  // what was walked before stays
  EXPECT_EQ(file.flags.InfoFlip, 0u);
}

TEST(WalkWaveFile, TheLastChunkMayEndAtTheFileEnd) {
  // No data chunk; the exif list is the last chunk, beyond 7000 bytes and
  // ending exactly at the end of the file.
  test::TempDir dir;
  const Bytes whole = Wave(Join(
      {riff::WaveFmt(riff::kMuLaw8k), riff::Chunk("JUNK", Bytes().Fill(7100, 1)), riff::CameraExifList()}));
  const std::string path = dir.Write("nodata.wav", whole);
  SelectiveWave wave(path);
  Walked file{};
  ASSERT_EQ(WalkWaveFile(path.c_str(), wave.block(), wave.loaded(), file.flags, file.record), XIF_OK);
  EXPECT_EQ(*wave.loaded(), whole.size());
  ExpectSameWalk(file, Walk(whole));
}

TEST(WalkWaveFile, OpenAndReadFailures) {
  test::TempDir dir;
  const Bytes whole = LateListsWave(9000, 100);
  const std::string path = dir.Write("late.wav", whole);
  struct Case {
    const char* name;
    const char* file;
    inject::Point point;
    ResultCode expected;
  };
  const std::string missing = dir.File("missing.wav");
  const Case cases[] = {
      {"no name", nullptr, inject::Point::kCount, XIF_ERR_OPEN},
      {"no such file", missing.c_str(), inject::Point::kCount, XIF_ERR_OPEN},
      {"open fails", path.c_str(), inject::Point::kOpen, XIF_ERR_OPEN},
      {"read fails", path.c_str(), inject::Point::kRead, XIF_ERR_READ},
  };
  for (const Case& c : cases) {
    SelectiveWave wave(path);
    ASSERT_EQ(wave.load_result(), XIF_OK);
    const uint32_t before = *wave.loaded();
    if (c.point != inject::Point::kCount) inject::FailAt(c.point, 1);
    Walked file{};
    EXPECT_EQ(WalkWaveFile(c.file, wave.block(), wave.loaded(), file.flags, file.record), c.expected)
        << c.name;
    inject::Reset();
    EXPECT_EQ(*wave.loaded(), before) << c.name;
  }
}

TEST(WalkWaveFile, ANotLoadedBlockIsRefused) {
  LockedBlock none;
  uint32_t loaded = 0;
  WaveFlags flags{};
  WaveRecord record{};
  EXPECT_EQ(WalkWaveFile("x.wav", none, &loaded, flags, record), XIF_ERR_FORMAT);
}

}  // namespace
}  // namespace molva
