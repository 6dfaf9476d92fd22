// Tests of the memo accessors: the character codes, reading in every
// container, the setters of JPEG, TIFF and WAVE files with their cuts, the
// refusals, the file forms and failure injection.
#include "items/memo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "items/item_test_util.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/jpeg_builder.h"
#include "support/media_builders.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using test::Bytes;
using test::CameraJpeg;
using test::CameraTiff;
using test::CameraTiffKind;
using test::Join;
namespace riff = test::riff;
namespace qt = test::qt;
namespace combined = test::combined;

// The length comes from the string object, not from a search for a zero, so values built with an
// explicit length, such as the 13 bytes of "ASCII\0\0\0movie", keep the zeros inside them.
std::vector<uint8_t> V(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A camera JPEG whose UserComment is the given value (none when empty).
Bytes JpegWithComment(const std::string& value) {
  CameraJpeg j;
  // The builder's own comment is switched off first. Tag 37510 (0x9286) then comes from the given
  // value alone, and an empty value leaves a file without the item.
  j.user_comment = false;
  if (!value.empty()) j.extra = [value](test::TiffBuilder& t) { t.Exif().Undefined(37510, V(value)); };
  return Bytes(j.Build());
}

Bytes Tiff4() { return Bytes(CameraTiff().Build()); }  // UserComment "ASCII", "m"

// A format type 8 TIFF with a memo item ("ucmt" chunk) in its free area.
Bytes Tiff8(bool memo) {
  CameraTiff t;
  t.kind = CameraTiffKind::kRgb;
  if (memo) {
    // The size field counts code and text together: 3 + 5 bytes for "JIS" with its zeros and 4 for
    // "area" make 12.
    const Bytes ucmt = Bytes().Str("ucmt").U32LE(12).Str("JIS").Zeros(5).Str("area");
    t.extra = [ucmt](test::TiffBuilder& b) { b.Ifd0().FreeArea(ucmt.data()); };
  }
  return Bytes(t.Build());
}

// The WAVE of the cameras with its eucm item replaced.
Bytes WaveWithComment(const Bytes& eucm, bool with_erel = false) {
  // Everything except the eucm bytes is fixed, so two files built with the same with_erel differ
  // in the comment alone. WaveCommentItem relies on this when it compares a whole edited file with
  // a freshly built one. Empty eucm bytes give a file without the item.
  Bytes items = Join({riff::TextItems({{"ever", "0100"},
                                       {"etim", "09:05:02"},
                                       {"ecor", "KESTO"},
                                       {"emdl", "QX-7"},
                                       {"emnt", with_erel ? "Ll2;Md4920:" : "Ll2;Ld2:"}}),
                      eucm});
  // The flag changes two things together: the emnt text above and this erel item behind the
  // comment. The WAVE test uses the pair as its format type 4 file.
  if (with_erel) items.Append(riff::TextItems({{"erel", "KIMG0001.JPG"}}));
  return riff::File("WAVE", Join({riff::WaveFmtExtended(riff::kMuLaw8k, 0), riff::WaveFact(64),
                                  riff::CameraInfoList(), riff::List("exif", items), riff::WaveData(64)}));
}

// The outcome of one read. Code and text are kept for a failed read too, because the tests also
// check what a failure leaves in the caller's variables.
struct Memo {
  ResultCode result;
  uint16_t code;
  std::vector<uint8_t> text;  // the 257 bytes

  // Stops at the first zero byte, so it needs one among the 257 and would cut a text that holds
  // zeros inside. Tests that care about every byte compare the vector instead.
  std::string Text() const { return std::string(reinterpret_cast<const char*>(text.data())); }
};

Memo ReadMem(const std::vector<uint8_t>& bytes) {
  MemBlock block = test::MakeBlock(bytes);
  uint32_t size = static_cast<uint32_t>(bytes.size());
  Memo m;
  // Eight spare bytes lie behind the size the accessor may use. They are filled with 0x55 like the
  // rest, and the loop below fails if one of them has changed.
  char text[kMemoBufferSize + 8];
  std::memset(text, 0x55, sizeof text);
  // A value that is neither zero nor a known code: a read that returns without setting the code
  // cannot pass for one that cleared it.
  m.code = 0x5555;
  m.result = GetXIFMemoMem(&block, &size, &m.code, text);
  m.text.assign(text, text + kMemoBufferSize);
  for (size_t i = kMemoBufferSize; i < sizeof text; ++i) EXPECT_EQ(text[i], 0x55) << "wrote past the buffer";
  platform::MemFree(block);
  return m;
}

bool AllZero(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

// The returned edit owns a copy of the text and does not depend on the caller's string. For code 3
// the string must bring its own zero unit, because c_str() adds a single zero byte, which is half
// a unit.
test::MemEdit Put(uint16_t code, const std::string& text) {
  return [code, text](MemBlock* block, uint32_t* size) {
    return PutXIFMemoMem0(block, size, code, text.c_str());
  };
}

// A code 3 text: the units in host order and a zero unit.
std::vector<uint16_t> Units(size_t count, uint16_t first = 0x3042) {
  std::vector<uint16_t> units;
  // Each unit differs from the one before it, so a text that was shifted or cut at the wrong place
  // does not compare equal by accident.
  for (size_t i = 0; i < count; ++i) units.push_back(static_cast<uint16_t>(first + i));
  units.push_back(0);
  return units;
}

size_t Find(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& what) {
  // Adding on the left keeps the unsigned arithmetic from wrapping when the pattern is longer than
  // the data; the loop then does not run and npos is returned.
  for (size_t i = 0; i + what.size() <= bytes.size(); ++i) {
    if (std::memcmp(bytes.data() + i, what.data(), what.size()) == 0) return i;
  }
  return std::string::npos;
}

// The 264 bytes of the UserComment value in a rebuilt (big-endian) JPEG.
std::vector<uint8_t> UserCommentValue(const std::vector<uint8_t>& jpeg) {
  // The entry: tag 0x9286, type 7, count 264, offset from the TIFF header
  // (which starts at 12 behind SOI and the APP1 header).
  const std::vector<uint8_t> entry = {0x92, 0x86, 0x00, 0x07, 0x00, 0x00, 0x01, 0x08};
  const size_t at = Find(jpeg, entry);
  // A missing entry gives an empty vector, which no comparison with a 264-byte value can match.
  if (at == std::string::npos) return {};
  // The value offset is the last field of the entry, behind tag (2), type (2) and count (4), hence
  // at + 8. It counts from the TIFF header, which lies behind SOI (2), marker (2), length (2) and
  // "Exif\0\0" (6), hence 12.
  return test::Slice(jpeg, 12 + test::Be32(jpeg, at + 8), 264);
}

class MemoTest : public test::NoLeakTest {};

TEST_F(MemoTest, Codes) {
  struct Row {
    std::string bytes;
    uint16_t code;
  };
  // The code is recognized by all eight bytes: "ASCII" followed by two zeros and an 'x' gives 0,
  // as do "S-JIS" and eight zeros.
  const Row rows[] = {
      {std::string("ASCII\0\0\0", 8), 1}, {std::string("JIS\0\0\0\0\0", 8), 2},
      {std::string("UNICODE\0", 8), 3},   {std::string("S-JIS\0\0\0", 8), 0},
      {std::string("ASCII\0\0x", 8), 0},  {std::string("\0\0\0\0\0\0\0\0", 8), 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(MemoCodeOf(reinterpret_cast<const uint8_t*>(r.bytes.data())), r.code) << r.code;
    uint8_t written[8];
    MemoCodeBytes(r.code, written);
    // Several byte patterns map to code 0, so the way back to the same bytes is checked for codes
    // 1 to 3 alone.
    if (r.code != 0) {
      EXPECT_EQ(std::memcmp(written, r.bytes.data(), 8), 0) << r.code;
    }
  }
  for (uint16_t other : {0, 4, 0xFFFF}) {
    // Starting from ones shows that the zeros for an unknown code are really written and not just
    // left over.
    uint8_t written[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    MemoCodeBytes(other, written);
    EXPECT_EQ(std::vector<uint8_t>(written, written + 8), std::vector<uint8_t>(8, 0)) << other;
  }
  EXPECT_EQ(MemoTextLength(1, std::string(300, 'x').c_str()), 256u);
  EXPECT_EQ(MemoTextLength(0, "abc"), 3u);
  // The limit is in bytes for both kinds of text: 200 units are 400 bytes and are cut to 256,
  // which is 128 whole units. The next line shows a short text: 5 units give 10, without the zero
  // unit.
  EXPECT_EQ(MemoTextLength(3, reinterpret_cast<const char*>(Units(200).data())), 256u);
  EXPECT_EQ(MemoTextLength(3, reinterpret_cast<const char*>(Units(5).data())), 10u);
  // A unit whose high or low byte is zero does not end a code 3 text.
  const uint16_t units[] = {0x0041, 0x4100, 0};
  // Two units make 4 bytes. A search for a single zero byte would stop after 1 byte on a
  // little-endian host, inside the first unit.
  EXPECT_EQ(MemoTextLength(3, reinterpret_cast<const char*>(units)), 4u);
}

TEST_F(MemoTest, ReadEveryContainer) {
  struct Row {
    const char* name;
    Bytes bytes;
    ResultCode result;
    uint16_t code;
    std::string text;
  };
  // Three outcomes without text are kept apart: XIF_ERR_NO_ITEM for a known container that lacks
  // the memo, XIF_ERR_NO_EXIF for a JPEG without Exif, and XIF_OK with code 0 for a RIFF form that
  // is neither WAVE nor AVI. A value shorter than the eight code bytes is taken as text from its
  // first byte.
  const Row rows[] = {
      {"JPEG", Bytes(CameraJpeg().Build()), XIF_OK, 1, "memo text"},
      {"JPEG, code S-JIS", JpegWithComment(std::string("S-JIS\0\0\0", 8) + "sjis text"), XIF_OK, 0,
       "sjis text"},
      {"JPEG, comment shorter than a code", JpegWithComment("abc"), XIF_OK, 0, "abc"},
      {"JPEG without UserComment", JpegWithComment(""), XIF_ERR_NO_ITEM, 0, ""},
      {"JPEG without Exif", Bytes([] {
         CameraJpeg j;
         j.exif = false;
         return j.Build();
       }()),
       XIF_ERR_NO_EXIF, 0, ""},
      {"TIFF of format type 4", Tiff4(), XIF_OK, 1, "m"},
      {"TIFF of format type 8: the free-area memo", Tiff8(true), XIF_OK, 2, "area"},
      {"TIFF of format type 8 without one", Tiff8(false), XIF_ERR_NO_ITEM, 0, ""},
      {"combined file: its image",
       combined::File(combined::PadTo1024(Bytes(CameraJpeg().Build())),
                      combined::PadTo1024(riff::CameraWave())),
       XIF_OK, 1, "memo text"},
      {"WAVE", riff::CameraWave(), XIF_OK, 1, "memo text"},
      {"WAVE without eucm", WaveWithComment(Bytes()), XIF_ERR_NO_ITEM, 0, ""},
      {"AVI: the JUNK comment", riff::CameraAvi(), XIF_OK, 1, "movie memo"},
      {"another RIFF form", riff::File("RMID", riff::Chunk("data", Bytes().Zeros(8))), XIF_OK, 0, ""},
      {"QuickTime (memory form)", qt::CameraMovie(Bytes()), XIF_ERR_FORMAT, 0, ""},
      {"unknown", Bytes().Str("GIF89a").Zeros(32), XIF_ERR_FORMAT, 0, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Memo m = ReadMem(r.bytes);
    EXPECT_EQ(m.result, r.result);
    EXPECT_EQ(m.code, r.code);
    EXPECT_EQ(m.Text(), r.text);
    if (r.result != XIF_OK) {
      // An empty Text() shows just that the first byte is zero; after a failure the whole buffer
      // has to be cleared.
      EXPECT_TRUE(AllZero(m.text));
    }
  }
}

TEST_F(MemoTest, ReadArguments) {
  const Bytes jpeg = Bytes(CameraJpeg().Build());
  MemBlock block = test::MakeBlock(jpeg);
  uint32_t size = static_cast<uint32_t>(jpeg.size());
  uint16_t code = 9;
  char text[kMemoBufferSize];
  std::memset(text, 1, sizeof text);
  EXPECT_EQ(GetXIFMemoMem(nullptr, &size, &code, text), XIF_ERR_PARAM);
  // The outputs are cleared even though the block pointer is null: code was 9 and the text was
  // filled with ones before the call.
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(AllZero(std::vector<uint8_t>(text, text + sizeof text)));
  EXPECT_EQ(GetXIFMemoMem(&block, nullptr, &code, text), XIF_ERR_PARAM);
  EXPECT_EQ(GetXIFMemoMem(&block, &size, nullptr, text), XIF_ERR_PARAM);
  EXPECT_EQ(GetXIFMemoMem(&block, &size, &code, nullptr), XIF_ERR_PARAM);
  // A size one byte larger than the block is refused as a bad argument, before the image is looked
  // at as a JPEG.
  uint32_t too_big = size + 1;
  EXPECT_EQ(GetXIFMemoMem(&block, &too_big, &code, text), XIF_ERR_PARAM);
  platform::inject::FailAt(platform::inject::Point::kLock, 1);
  EXPECT_EQ(GetXIFMemoMem(&block, &size, &code, text), XIF_ERR_MEMORY);
  EXPECT_EQ(GetXIFMemoFile("/no/such/file.jpg", &code, text), XIF_ERR_OPEN);
  EXPECT_EQ(GetXIFMemoFile(nullptr, &code, text), XIF_ERR_OPEN);
  EXPECT_EQ(PutXIFMemoMem0(&block, &size, 1, nullptr), XIF_ERR_PARAM);
  EXPECT_EQ(PutXIFMemoMem(nullptr, &size, "x"), XIF_ERR_PARAM);
  EXPECT_EQ(PutXIFMemoFile(nullptr, "x"), XIF_ERR_OPEN);
  // The file does not exist either, so this result shows that the null text is refused before the
  // file is opened. With a valid text, a path that cannot be opened gives XIF_ERR_OPEN, as in the
  // line above.
  EXPECT_EQ(PutXIFMemoFile0("/no/such/file.jpg", 1, nullptr), XIF_ERR_PARAM);
  platform::MemFree(block);
}

TEST_F(MemoTest, JpegUserComment) {
  const Bytes jpeg = JpegWithComment("");  // no UserComment yet
  const test::Edited e = test::RunEdit(jpeg, Put(1, "abc"));
  ASSERT_EQ(e.result, XIF_OK);
  // Adding the entry gives the caller a new block. The WAVE edits further down expect the
  // opposite, since they overwrite an item in its own size.
  EXPECT_TRUE(e.replaced);
  // Count 264: the code, "abc" and 253 zero bytes.
  EXPECT_EQ(UserCommentValue(e.bytes), Bytes().Str("ASCII").Zeros(3).Str("abc").Zeros(253).data());
  Memo m = ReadMem(e.bytes);
  EXPECT_EQ(m.result, XIF_OK);
  EXPECT_EQ(m.code, 1);
  EXPECT_EQ(m.Text(), "abc");

  // PutXIFMemoMem writes code 0: eight zero code bytes.
  MemBlock block = test::MakeBlock(e.bytes);
  uint32_t size = static_cast<uint32_t>(e.bytes.size());
  // This edit starts from the image that already holds "abc", so it also covers replacing an
  // existing value. The old code must go as well: 8 zero bytes, 5 of "plain" and 251 zeros make
  // 264.
  ASSERT_EQ(PutXIFMemoMem(&block, &size, "plain"), XIF_OK);
  const std::vector<uint8_t> plain = test::BlockBytes(block, size);
  platform::MemFree(block);
  EXPECT_EQ(UserCommentValue(plain), Bytes().Zeros(8).Str("plain").Zeros(251).data());
  EXPECT_EQ(ReadMem(plain).code, 0);

  struct Row {
    const char* name;
    uint16_t code;
    std::string text;    // as the caller passes it
    std::string stored;  // the 256 text bytes expected, zero-filled behind
    uint16_t read_code;
  };
  std::vector<uint16_t> units = Units(200);
  // 200 units and the zero unit are 402 bytes. The stored part is the first 256 of them, so the
  // zero unit is not in the file and the end of the text follows from the fixed size.
  const std::string code3(reinterpret_cast<const char*>(units.data()), units.size() * 2);
  // A code without a byte pattern, here 7, is stored as zeros and so reads back as 0. An empty
  // text still creates the item: the read succeeds with code 1 and 256 zero bytes.
  const Row rows[] = {
      {"300 characters: the first 256", 1, std::string(300, 'x'), std::string(256, 'x'), 1},
      {"code 2", 2, "jis", "jis", 2},
      {"another code: zero code bytes", 7, "seven", "seven", 0},
      {"code 3: 200 units cut to 128", 3, code3, code3.substr(0, 256), 3},
      {"empty text", 1, "", "", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Every row edits the same image without a comment, so no row depends on what an earlier one
    // wrote.
    const test::Edited w = test::RunEdit(
        jpeg, [&](MemBlock* b, uint32_t* s) { return PutXIFMemoMem0(b, s, r.code, r.text.c_str()); });
    ASSERT_EQ(w.result, XIF_OK);
    std::string expected = r.stored;
    expected.resize(256, '\0');
    const std::vector<uint8_t> value = UserCommentValue(w.bytes);
    ASSERT_EQ(value.size(), 264u);
    EXPECT_EQ(std::string(value.begin() + 8, value.end()), expected);
    m = ReadMem(w.bytes);
    EXPECT_EQ(m.result, XIF_OK);
    EXPECT_EQ(m.code, r.read_code);
    EXPECT_EQ(std::string(m.text.begin(), m.text.begin() + 256), expected);
    // The 257th byte is the terminator for a text that fills all 256 bytes; without it, Text()
    // would run past the buffer.
    EXPECT_EQ(m.text[256], 0);
  }
}

TEST_F(MemoTest, TiffOnlyOfFormatType4) {
  const test::Edited e = test::RunEdit(Tiff4(), Put(1, "tiff memo"));
  ASSERT_EQ(e.result, XIF_OK);
  const Memo m = ReadMem(e.bytes);
  EXPECT_EQ(m.code, 1);
  EXPECT_EQ(m.Text(), "tiff memo");
  CameraTiff seven;
  seven.maker_note = "Ll2;Ld2:";
  // Reading and writing differ here: the memo in the free area of the type 8 file can be read, as
  // ReadEveryContainer shows, but the setter refuses the file and must leave its bytes alone.
  for (const Bytes& refused : {Bytes(seven.Build()), Tiff8(true)}) {
    test::ExpectUnchanged(test::RunEdit(refused, Put(1, "x")), refused, XIF_ERR_FORMAT);
  }
}

TEST_F(MemoTest, WaveCommentItem) {
  // Written with code 1, read back with code 0: the item's code bytes are
  // zero. The chunk keeps its size (8 + 12 bytes here): the text is cut.
  const Bytes wave = WaveWithComment(riff::CommentItem("eucm", "ASCII", "old comment!"));
  const test::Edited e = test::RunEdit(wave, Put(1, "a new comment that is longer"));
  ASSERT_EQ(e.result, XIF_OK);
  EXPECT_FALSE(e.replaced);
  // Comparing the complete file shows that no byte outside the item moved. The old text had 12
  // characters, so "a new comment that is longer" is cut to the 12 of "a new commen".
  EXPECT_EQ(e.bytes, WaveWithComment(riff::CommentItem("eucm", "", "a new commen")).data());
  Memo m = ReadMem(e.bytes);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(m.Text(), "a new commen");
  // A shorter text: the rest of the item is cleared.
  const test::Edited shorter = test::RunEdit(wave, Put(1, "ab"));
  ASSERT_EQ(shorter.result, XIF_OK);
  // 8 code bytes, 2 of text and 10 zeros keep the item at 20 bytes; nothing of "old comment!" may
  // remain behind "ab".
  EXPECT_EQ(shorter.bytes, WaveWithComment(riff::Chunk("eucm", Bytes().Zeros(8).Str("ab").Zeros(10))).data());
  // A format type 4 file takes it too.
  const Bytes four = WaveWithComment(riff::CommentItem("eucm", "ASCII", "old"), true);
  const test::Edited four_edit = test::RunEdit(four, Put(0, "new"));
  ASSERT_EQ(four_edit.result, XIF_OK);
  EXPECT_EQ(ReadMem(four_edit.bytes).Text(), "new");

  // Refused, nothing changed: a code 3 text, a format type 8 file, an AVI
  // file; another RIFF form gives 0.
  const std::vector<uint16_t> units = Units(3);
  const std::string code3(reinterpret_cast<const char*>(units.data()), units.size() * 2);
  test::ExpectUnchanged(test::RunEdit(wave, Put(3, code3)), wave, XIF_ERR_FORMAT);
  // This is the format type 8 case: the sound format is PCM instead of mu-law, and the exif list
  // it carries does not make it writable.
  const Bytes pcm =
      riff::File("WAVE", Join({riff::WaveFmt(riff::kPcm16At11k), riff::CameraExifList(), riff::WaveData(8)}));
  test::ExpectUnchanged(test::RunEdit(pcm, Put(0, "x")), pcm, XIF_ERR_FORMAT);
  test::ExpectUnchanged(test::RunEdit(riff::CameraAvi(), Put(0, "x")), riff::CameraAvi(), XIF_ERR_FORMAT);
  const Bytes midi = riff::File("RMID", riff::Chunk("data", Bytes().Zeros(8)));
  // XIF_OK does not prove that a memo was stored: for this form the setter reports success and
  // changes nothing.
  test::ExpectUnchanged(test::RunEdit(midi, Put(0, "x")), midi, XIF_OK);
  const Bytes both =
      combined::File(combined::PadTo1024(Bytes(CameraJpeg().Build())), combined::PadTo1024(wave));
  // A combined file is refused as a whole, although the camera JPEG and this WAVE each take a memo
  // when they stand alone.
  test::ExpectUnchanged(test::RunEdit(both, Put(0, "x")), both, XIF_ERR_FORMAT);
}

TEST_F(MemoTest, FailuresLeaveTheCallerImage) {
  struct Row {
    const char* name;
    Bytes bytes;
  };
  const Row rows[] = {{"JPEG", Bytes(CameraJpeg().Build())}, {"TIFF", Tiff4()}, {"WAVE", riff::CameraWave()}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A run without injected failures comes first; its bytes are handed on as the result of a
    // successful edit.
    const test::Edited ok = test::RunEdit(r.bytes, Put(1, "memo"));
    ASSERT_EQ(ok.result, XIF_OK);
    test::ExpectCleanFailures(r.bytes, Put(1, "memo"), ok.bytes);
  }
}

TEST_F(MemoTest, EveryTruncatedPrefix) {
  for (const Bytes& bytes :
       {Bytes(CameraJpeg().Build()), Tiff8(true), riff::CameraWave(), riff::CameraAvi()}) {
    // Starts with an empty image and stops one byte short of the whole file. A cut file may still
    // succeed, for instance when the missing part is not needed, so the loop checks just the rules
    // for failures: outputs cleared, caller's block and bytes unchanged.
    for (size_t n = 0; n < bytes.size(); ++n) {
      const std::vector<uint8_t> prefix(bytes.data().begin(),
                                        bytes.data().begin() + static_cast<ptrdiff_t>(n));
      const Memo m = ReadMem(prefix);
      if (m.result != XIF_OK) {
        EXPECT_EQ(m.code, 0) << n;
        EXPECT_TRUE(AllZero(m.text)) << n;
      }
      const test::Edited e = test::RunEdit(prefix, Put(1, "x"));
      if (e.result != XIF_OK) {
        EXPECT_FALSE(e.replaced) << n;
        EXPECT_EQ(e.bytes, prefix) << n;
      }
    }
  }
}

TEST_F(MemoTest, FileForms) {
  test::TempDir dir;
  const std::string jpeg = dir.Write("KIMG0001.JPG", CameraJpeg().Build());
  ASSERT_EQ(PutXIFMemoFile0(jpeg.c_str(), 2, "file memo"), XIF_OK);
  uint16_t code = 0;
  char text[kMemoBufferSize];
  ASSERT_EQ(GetXIFMemoFile(jpeg.c_str(), &code, text), XIF_OK);
  EXPECT_EQ(code, 2);
  EXPECT_STREQ(text, "file memo");
  // The second edit replaces text and code together: the file held code 2 and must now read back
  // as 0.
  ASSERT_EQ(PutXIFMemoFile(jpeg.c_str(), "no code"), XIF_OK);
  ASSERT_EQ(GetXIFMemoFile(jpeg.c_str(), &code, text), XIF_OK);
  EXPECT_EQ(code, 0);
  EXPECT_STREQ(text, "no code");

  // Refused edits leave the file alone.
  const std::string avi = dir.Write("KMOV0001.AVI", riff::CameraAvi().data());
  EXPECT_EQ(PutXIFMemoFile0(avi.c_str(), 1, "x"), XIF_ERR_FORMAT);
  EXPECT_EQ(test::ReadFile(avi), riff::CameraAvi().data());
  // Taken after the successful edits. The failed write below must leave exactly these bytes, so
  // the old contents must not be given up before the new ones are stored.
  const std::vector<uint8_t> written = test::ReadFile(jpeg);
  platform::inject::FailAt(platform::inject::Point::kWrite, 1);
  EXPECT_EQ(PutXIFMemoFile(jpeg.c_str(), "lost"), XIF_ERR_WRITE);
  platform::inject::Reset();
  EXPECT_EQ(test::ReadFile(jpeg), written);

  // The file form reads a WAVE file whose exif list lies beyond the first
  // 7000 bytes, and the memo of a QuickTime movie's KEST atom.
  const Bytes far = riff::File("WAVE", Join({riff::WaveFmtExtended(riff::kMuLaw8k, 0), riff::WaveFact(64),
                                             riff::Chunk("JUNK", Bytes().Zeros(9000)), riff::CameraInfoList(),
                                             riff::CameraExifList(), riff::WaveData(64)}));
  ASSERT_EQ(GetXIFMemoFile(dir.Write("far.wav", far.data()).c_str(), &code, text), XIF_OK);
  EXPECT_EQ(code, 1);
  EXPECT_STREQ(text, "memo text");
  test::JpegBuilder kest;
  kest.App1(test::TiffBuilder(test::kBig)
                .Ifd0()
                .Ascii(271, "KESTO")
                .Exif()
                .Undefined(37510, V(std::string("ASCII\0\0\0movie", 13)))
                .Build());
  // The file form finds the memo in a movie, while the memory form answers XIF_ERR_FORMAT for one,
  // as ReadEveryContainer shows.
  const std::string movie = dir.Write("KMOV0002.MOV", qt::CameraMovie(Bytes(kest.Build())).data());
  EXPECT_EQ(GetXIFMemoFile(movie.c_str(), &code, text), XIF_OK);
  EXPECT_EQ(code, 1);
  EXPECT_STREQ(text, "movie");
  // A movie whose KEST atom has no UserComment.
  test::JpegBuilder bare;
  // There is an IFD0 with tag 271 but no Exif tag at all. The result is still XIF_ERR_NO_ITEM, not
  // the XIF_ERR_NO_EXIF of a JPEG without Exif.
  bare.App1(test::TiffBuilder(test::kBig).Ifd0().Ascii(271, "KESTO").Build());
  const std::string no_memo = dir.Write("KMOV0003.MOV", qt::CameraMovie(Bytes(bare.Build())).data());
  EXPECT_EQ(GetXIFMemoFile(no_memo.c_str(), &code, text), XIF_ERR_NO_ITEM);
  // Setters do not write QuickTime files.
  EXPECT_EQ(PutXIFMemoFile(movie.c_str(), "x"), XIF_ERR_FORMAT);
}

}  // namespace
}  // namespace molva
