// Tests of the in-place RIFF updates: which items receive record bytes,
// how many, and that a refused update leaves the block as it was.
#include "write/riff_update.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/media_builders.h"
#include "support/test_support.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using test::Bytes;
using test::Join;
namespace riff = test::riff;

// The array reference gives the width of the field at compile time. A shorter text is followed by
// zeros up to the end; one that fills the field or is longer is cut to N bytes and has no zero
// behind it.
template <size_t N>
void Put(uint8_t (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

// A record whose fields hold recognisable texts, as full as their widths.
std::unique_ptr<WaveRecord> FilledRecord() {
  // The record starts out all zero, so a field not set below would write zeros.
  auto r = std::make_unique<WaveRecord>();
  *r = WaveRecord{};
  Put(r->Info.INAM, "NNNNNNNNNN");
  Put(r->Info.ICRD, "2003-01-05");  // and a zero byte
  Put(r->Exif.etim, "09:05:03");
  Put(r->Exif.erel, "KIMG0002.JPG");
  // Five letters and three zeros make the 8-byte code. The text behind it is filled to all 256
  // bytes, without a closing zero.
  std::memcpy(r->Exif.eucm.Code, "ASCII\0\0\0", 8);
  std::memset(r->Exif.eucm.Text, 'm', 256);
  return r;
}

// Update checks the result code itself and returns the bytes after a refusal too, so a test can
// show that nothing was written.
class RiffUpdate : public test::NoLeakTest {
 protected:
  // Runs the update on a block of the bytes; returns the block's bytes.
  std::vector<uint8_t> Update(const Bytes& wave, uint32_t info, uint32_t exif, const WaveRecord& record,
                              ResultCode expected) {
    test::BlockFree block(test::MakeBlock(wave));
    EXPECT_EQ(UpdateRiffChunks(block.get(), static_cast<uint32_t>(wave.size()), info, exif, record),
              expected);
    // Reads the whole block, without a size, so a block that had grown or shrunk would not compare
    // equal.
    return test::BlockBytes(block.get());
  }
};

// An item receives the smaller of its own length and the width of the field. Bytes of the item
// beyond the field keep their old value, and the chunk's size does not change.
TEST_F(RiffUpdate, EachItemReceivesAsMuchAsItsChunkHolds) {
  auto record = FilledRecord();
  struct Row {
    // info and exif are separate sets of selection bits, one for the items of each list type.
    const char* name;
    Bytes item;  // the item as it stands in the file
    uint32_t info, exif;
    std::string list;
    Bytes expected;  // the item afterwards
  };
  // The fields are 11 bytes for ICRD and 10 for INAM, so an INAM item of 14 keeps its last 4
  // bytes. For eucm the code comes first: an item of 12 takes 8 code bytes and 12 - 8 = 4 of text,
  // one of 270 takes 8 + 256 = 264 and keeps 6. An item of 5 cannot hold the code and receives
  // five text bytes.
  const Row rows[] = {
      // ICRD of 12 bytes: 11 from the record, the twelfth unchanged.
      {"ICRD of 12", riff::Chunk("ICRD", Bytes().Fill(12, 'x')), info_item::kICRD, 0, "INFO",
       riff::Chunk("ICRD", Bytes().Str("2003-01-05").U8(0).U8('x'))},
      {"ICRD of 4", riff::Chunk("ICRD", Bytes().Fill(4, 'x')), info_item::kICRD, 0, "INFO",
       riff::Chunk("ICRD", Bytes().Str("2003"))},
      {"INAM not selected", riff::Chunk("INAM", Bytes().Fill(6, 'x')), info_item::kICRD, 0, "INFO",
       riff::Chunk("INAM", Bytes().Fill(6, 'x'))},
      {"INAM longer than its field", riff::Chunk("INAM", Bytes().Fill(14, 'x')), info_item::kINAM, 0, "INFO",
       riff::Chunk("INAM", Bytes().Fill(10, 'N').Fill(4, 'x'))},
      {"etim of 9", riff::Chunk("etim", Bytes().Fill(9, 'x')), 0, exif_item::ketim, "exif",
       riff::Chunk("etim", Bytes().Str("09:05:03").U8(0))},
      {"erel of 13", riff::Chunk("erel", Bytes().Fill(13, 'x')), 0, exif_item::kerel, "exif",
       riff::Chunk("erel", Bytes().Cstr("KIMG0002.JPG"))},
      // An INFO bit does not select an exif item of the same bit.
      {"ever under an INFO bit", riff::Chunk("ever", Bytes().Fill(4, 'x')), 0x01, 0, "exif",
       riff::Chunk("ever", Bytes().Fill(4, 'x'))},
      {"eucm: code and the text that fits", riff::Chunk("eucm", Bytes().Fill(12, 'x')), 0, exif_item::keucm,
       "exif", riff::Chunk("eucm", Bytes().Str("ASCII").Zeros(3).Fill(4, 'm'))},
      {"eucm: at most 256 text bytes", riff::Chunk("eucm", Bytes().Fill(270, 'x')), 0, exif_item::keucm,
       "exif", riff::Chunk("eucm", Bytes().Str("ASCII").Zeros(3).Fill(256, 'm').Fill(6, 'x'))},
      {"eucm shorter than a code", riff::Chunk("eucm", Bytes().Fill(5, 'x')), 0, exif_item::keucm, "exif",
       riff::Chunk("eucm", Bytes().Fill(5, 'm'))},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The list stands between other chunks, and the complete file is compared, so a write outside
    // the item or into a chunk header would show.
    const Bytes wave = riff::File(
        "WAVE", Join({riff::WaveFmt(riff::kMuLaw8k), riff::List(r.list, r.item), riff::WaveData(4)}));
    const std::vector<uint8_t> after = Update(wave, r.info, r.exif, *record, XIF_OK);
    const Bytes expected = riff::File(
        "WAVE", Join({riff::WaveFmt(riff::kMuLaw8k), riff::List(r.list, r.expected), riff::WaveData(4)}));
    EXPECT_EQ(after, expected.data());
  }
}

TEST_F(RiffUpdate, EveryListBeforeDataAndNothingBehindIt) {
  auto record = FilledRecord();
  // 11 bytes is the full width of the date field, so a selected item is replaced completely. The
  // length is odd, which also makes the walk step over the pad byte that RIFF puts behind such a
  // chunk.
  const Bytes icrd = riff::Chunk("ICRD", Bytes().Fill(11, 'x'));
  // Two INFO lists stand before the data chunk and are both updated; the one behind it keeps its
  // old bytes. The list of unknown type is accepted here because it comes after data, while the
  // same list before data is refused in the next test.
  const Bytes wave = riff::File(
      "WAVE", Join({riff::List("INFO", icrd), riff::WaveFmt(riff::kMuLaw8k), riff::List("INFO", icrd),
                    riff::WaveData(4), riff::List("INFO", icrd), riff::List("odd!", Bytes())}));
  const std::vector<uint8_t> after = Update(wave, info_item::kICRD, 0, *record, XIF_OK);
  Bytes written = riff::Chunk("ICRD", Bytes().Str("2003-01-05").U8(0));
  const Bytes expected = riff::File(
      "WAVE", Join({riff::List("INFO", written), riff::WaveFmt(riff::kMuLaw8k), riff::List("INFO", written),
                    riff::WaveData(4), riff::List("INFO", icrd), riff::List("odd!", Bytes())}));
  EXPECT_EQ(after, expected.data());
}

// In the first four rows a valid INFO list with a selected ICRD item comes before the fault. As
// the date is unchanged afterwards, the update has to check the chunks up to data before it writes
// its first byte.
TEST_F(RiffUpdate, RefusedUpdatesLeaveTheBlockAsItWas) {
  auto record = FilledRecord();
  const Bytes icrd = riff::Chunk("ICRD", Bytes().Fill(11, 'x'));
  Bytes cut_item = riff::File("WAVE", Join({riff::List("INFO", icrd),
                                            riff::List("exif", riff::Chunk("etim", Bytes().Fill(10, 'x')))}));
  // The sizes in the headers still give the full length, so the item is announced as longer than
  // what is left of the image.
  cut_item.data().resize(cut_item.size() - 3);  // etim's last bytes are missing
  // etim claims 12 bytes but its list holds 4. The data chunk behind supplies more than the 8
  // others, so the item crosses the end of its list and not the end of the file.
  Bytes item_beyond_list = riff::File(
      "WAVE",
      Join({riff::List("INFO", icrd), riff::List("exif", riff::ChunkSized("etim", 12, Bytes().Fill(4, 'x'))),
            riff::WaveData(16)}));
  struct Row {
    const char* name;
    Bytes wave;
    ResultCode expected;
  };
  const Row rows[] = {
      {"a list of another type before data",
       riff::File("WAVE", Join({riff::List("INFO", icrd), riff::List("odd!", Bytes()), riff::WaveData(4)})),
       XIF_ERR_FORMAT},
      {"a list without a type",
       riff::File("WAVE", Join({riff::List("INFO", icrd), riff::ChunkSized("LIST", 2, Bytes().U16LE(0))})),
       XIF_ERR_FORMAT},
      {"an item cut by the end of the image", cut_item, XIF_ERR_FORMAT},
      {"an item reaching beyond its list", item_beyond_list, XIF_ERR_FORMAT},
      {"an AVI file", riff::CameraAvi(), XIF_ERR_FORMAT},
      {"not RIFF", Bytes().Str("RIFX").U32LE(4).Str("WAVE"), XIF_ERR_FORMAT},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Both the ICRD and the etim items are selected, so either could have been written.
    EXPECT_EQ(Update(r.wave, info_item::kICRD, exif_item::ketim, *record, r.expected), r.wave.data());
  }

  // The block checks.
  const Bytes wave = riff::CameraWave();
  test::BlockFree block(test::MakeBlock(wave));
  const uint32_t size = static_cast<uint32_t>(wave.size());
  // A size one byte above that of the block is a parameter error, found before any chunk is looked
  // at.
  EXPECT_EQ(UpdateRiffChunks(block.get(), size + 1, info_item::kICRD, 0, *record), XIF_ERR_PARAM);
  // The first lock after this call fails, which is reported as a memory error. The comparison
  // below covers both refusals.
  platform::inject::FailAt(platform::inject::Point::kLock, 1);
  EXPECT_EQ(UpdateRiffChunks(block.get(), size, info_item::kICRD, 0, *record), XIF_ERR_MEMORY);
  EXPECT_EQ(test::BlockBytes(block.get()), wave.data());
}

TEST_F(RiffUpdate, AviDateChunks) {
  auto record = std::make_unique<AviRecord>();
  *record = AviRecord{};
  // The date has 19 characters, 20 bytes with its zero. The rest of the field is filled with 'z'
  // to show that bytes behind the zero are written as well.
  std::memcpy(record->RecordingDate, "2004:12:31 23:59:58", 20);
  std::memset(record->RecordingDate + 20, 'z', sizeof record->RecordingDate - 20);

  // This IDIT lies one level deeper, inside the stream list, and must stay as it is.
  const Bytes strl =
      riff::AviStreamList(riff::Chunk("IDIT", Bytes().Fill(4, 'x')));  // not a header-list item
  // Both IDIT chunks directly in the header list are updated. The first holds 20 bytes, just the
  // date and its zero; the second is longer than the field.
  const Bytes hdrl =
      riff::List("hdrl", Join({riff::AviMainHeader(8, 8, 1), strl, riff::Chunk("IDIT", Bytes().Fill(20, 'x')),
                               riff::Chunk("IDIT", Bytes().Fill(200, 'x'))}));
  const Bytes avi = riff::File("AVI ", Join({riff::List("INFO", Bytes()), hdrl, riff::List("movi", Bytes()),
                                             riff::AviIdx1(), riff::List("odd!", Bytes())}));
  test::BlockFree block(test::MakeBlock(avi));
  ASSERT_EQ(UpdateAviDateChunk(block.get(), static_cast<uint32_t>(avi.size()), *record), XIF_OK);
  // The long chunk receives 20 + 176 = 196 bytes, the width of the field, and its last 200 - 196 =
  // 4 bytes stay 'x'.
  const Bytes expected_hdrl = riff::List(
      "hdrl",
      Join({riff::AviMainHeader(8, 8, 1), strl, riff::Chunk("IDIT", Bytes().Cstr("2004:12:31 23:59:58")),
            riff::Chunk("IDIT", Bytes().Cstr("2004:12:31 23:59:58").Fill(176, 'z').Fill(4, 'x'))}));
  const Bytes expected =
      riff::File("AVI ", Join({riff::List("INFO", Bytes()), expected_hdrl, riff::List("movi", Bytes()),
                               riff::AviIdx1(), riff::List("odd!", Bytes())}));
  EXPECT_EQ(test::BlockBytes(block.get()), expected.data());

  // A list of another type before "idx1", an IDIT reaching beyond its
  // list, a WAVE file: refused, unchanged.
  const Bytes odd = riff::File("AVI ", Join({hdrl, riff::List("odd!", Bytes()), riff::AviIdx1()}));
  // IDIT claims 30 bytes in a list that has 20 for it.
  const Bytes beyond = riff::File(
      "AVI ",
      Join({riff::List("hdrl", riff::ChunkSized("IDIT", 30, Bytes().Fill(20, 'x'))), riff::AviIdx1()}));
  for (const Bytes& bytes : {odd, beyond, riff::CameraWave()}) {
    test::BlockFree b(test::MakeBlock(bytes));
    EXPECT_EQ(UpdateAviDateChunk(b.get(), static_cast<uint32_t>(bytes.size()), *record), XIF_ERR_FORMAT);
    EXPECT_EQ(test::BlockBytes(b.get()), bytes.data());
  }
}

}  // namespace
}  // namespace molva
