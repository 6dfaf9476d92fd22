// Tests of loading files into blocks (whole, QuickTime skeletons, the
// selective loader), the truncation check, the file size limit, and writing
// blocks back (alone, and as the end of an edit under the edit lock).
#include "core/loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "molva.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;
using test::TempDir;

namespace inject = platform::inject;

// SOI, an APP1 with a few bytes, a DQT-like segment, SOS, scan data, EOI.
Bytes SmallJpeg() {
  Bytes b;
  b.U16BE(0xFFD8);
  b.U16BE(0xFFE1).U16BE(8).Str("Exif").U16BE(0);
  b.U16BE(0xFFDB).U16BE(4).U16BE(0);
  b.U16BE(0xFFDA).U16BE(12).Zeros(10);
  b.Fill(20, 0x55).U16BE(0xFFD9);
  return b;
}

// A little-endian TIFF header and one IFD of the given entry count with
// only `present` entries actually in the file.
Bytes TiffWithIfd(uint16_t count, uint16_t present, uint32_t next) {
  Bytes b;
  b.Str("II").U16LE(42).U32LE(8);
  b.U16LE(count);
  for (uint16_t i = 0; i < present; ++i) b.U16LE(256 + i).U16LE(3).U32LE(1).U32LE(1);
  b.U32LE(next);
  return b;
}

// A TIFF of `ifds` empty IFDs (6 bytes each) chained one after the other;
// the last one points to IFD number `last_next` (counted from 0), or to
// nothing when that is -1. With `cut_last` the last IFD claims an entry
// the file does not hold.
Bytes TiffWithIfdChain(uint32_t ifds, int64_t last_next, bool cut_last) {
  Bytes b;
  b.Str("II").U16LE(42).U32LE(8);
  for (uint32_t i = 0; i < ifds; ++i) {
    const bool last = i + 1 == ifds;
    uint32_t next = 8 + 6 * (i + 1);
    if (last) next = last_next < 0 ? 0 : 8 + 6 * static_cast<uint32_t>(last_next);
    b.U16LE(last && cut_last ? 1 : 0).U32LE(next);
  }
  return b;
}

Bytes Atom(const char* type, const Bytes& body) {
  Bytes b;
  b.U32BE(static_cast<uint32_t>(8 + body.size())).Str(type).Append(body);
  return b;
}

Bytes Chunk(const char* id, const Bytes& body) {
  Bytes b;
  b.Str(id).U32LE(static_cast<uint32_t>(body.size())).Append(body);
  if (body.size() % 2) b.U8(0);
  return b;
}

Bytes List(const char* type, const Bytes& chunks) {
  Bytes body;
  body.Str(type).Append(chunks);
  return Chunk("LIST", body);
}

Bytes Riff(const char* form, const Bytes& chunks) {
  Bytes b;
  b.Str("RIFF").U32LE(static_cast<uint32_t>(4 + chunks.size())).Str(form).Append(chunks);
  return b;
}

struct Loaded {
  ResultCode result;
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  uint32_t block_size = 0;
  uint32_t file_size = 0;
};

Loaded Load(const std::string& path) {
  Loaded l;
  MemBlock block = 7;
  l.result = LoadFile(path.c_str(), &block, &l.size);
  if (l.result == XIF_OK) {
    l.block_size = platform::MemSize(block);
    l.bytes = test::BlockBytes(block, l.size);
    platform::MemFree(block);
  } else {
    EXPECT_EQ(block, 0u);
    EXPECT_EQ(l.size, 0u);
  }
  return l;
}

Loaded LoadSel(const std::string& path) {
  Loaded l;
  MemBlock block = 7;
  l.result = LoadSelective(path.c_str(), &block, &l.size, &l.file_size);
  if (l.result == XIF_OK) {
    l.block_size = platform::MemSize(block);
    l.bytes = test::BlockBytes(block);
    platform::MemFree(block);
  } else {
    EXPECT_EQ(block, 0u);
  }
  return l;
}

TEST(Loader, WholeFilesAndTheirFailures) {
  TempDir dir;
  Bytes jpeg = SmallJpeg();
  Loaded l = Load(dir.Write("a.jpg", jpeg));
  ASSERT_EQ(l.result, XIF_OK);
  EXPECT_EQ(l.bytes, jpeg.data());
  EXPECT_EQ(l.size, jpeg.size());

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ResultCode expected;
  };
  std::vector<uint8_t> cut(jpeg.data().begin(), jpeg.data().begin() + 14);  // before SOS
  const Case cases[] = {
      {"JPEG cut before its start of scan", cut, XIF_ERR_READ},
      {"shorter than 8 bytes", {1, 2, 3, 4, 5, 6, 7}, XIF_ERR_READ},
      {"exactly 8 bytes", {1, 2, 3, 4, 5, 6, 7, 8}, XIF_ERR_FORMAT},
      {"empty", {}, XIF_ERR_READ},
      {"TIFF whose IFD claims more entries than the file holds", TiffWithIfd(10, 2, 0), XIF_ERR_READ},
      {"TIFF with complete IFD, next offset 0", TiffWithIfd(2, 2, 0), XIF_OK},
      {"TIFF whose next IFD offset lies beyond the end", TiffWithIfd(2, 2, 0x10000), XIF_OK},
      {"TIFF whose IFD chain loops", TiffWithIfd(2, 2, 8), XIF_OK},
      // Long chains are followed to their end, whatever their shape, and a
      // loop is ended without keeping every offset met.
      {"long chain ending in 0", TiffWithIfdChain(200000, -1, false), XIF_OK},
      {"long chain looping to its first IFD", TiffWithIfdChain(200000, 0, false), XIF_OK},
      {"long chain looping to its middle", TiffWithIfdChain(200000, 100001, false), XIF_OK},
      {"long chain looping to its last IFD", TiffWithIfdChain(200000, 199999, false), XIF_OK},
      {"long chain whose last IFD is cut", TiffWithIfdChain(200000, -1, true), XIF_ERR_READ},
      {"other content is not checked", std::vector<uint8_t>(100, 0x20), XIF_OK},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(dir.Write("f", c.bytes)).result, c.expected) << c.what;
  }
  EXPECT_EQ(Load(dir.File("missing")).result, XIF_ERR_OPEN);
  MemBlock block = 0;
  uint32_t size = 0;
  EXPECT_EQ(LoadFile(nullptr, &block, &size), XIF_ERR_OPEN);
}

TEST(Loader, EveryPrefixOfAJpegIsRefusedOrLoaded) {
  TempDir dir;
  Bytes jpeg = SmallJpeg();
  for (size_t n = 0; n < jpeg.size(); ++n) {
    std::vector<uint8_t> prefix(jpeg.data().begin(), jpeg.data().begin() + static_cast<long>(n));
    Loaded l = Load(dir.Write("p.jpg", prefix));
    // The check passes once the SOS marker (at 18) lies more than 4 bytes
    // before the end.
    if (n < 9) {
      EXPECT_NE(l.result, XIF_OK) << n;
    } else if (n < 23) {
      EXPECT_EQ(l.result, XIF_ERR_READ) << n;
    } else {
      EXPECT_EQ(l.result, XIF_OK) << n;
    }
  }
}

TEST(Loader, QuickTimeSkeleton) {
  TempDir dir;
  Bytes ftyp = Atom("ftyp", Bytes().Str("qt  ").U32BE(0));
  Bytes mdat = Atom("mdat", Bytes().Fill(5000, 0xAB));
  Bytes moov = Atom("moov", Atom("mvhd", Bytes().Zeros(100)));
  Bytes file;
  file.Append(ftyp).Append(mdat).Append(moov);
  Loaded l = Load(dir.Write("m.mov", file));
  ASSERT_EQ(l.result, XIF_OK);
  ASSERT_EQ(l.size, 8 + 8 + moov.size());
  Bytes expected;
  expected.Append(std::vector<uint8_t>(ftyp.data().begin(), ftyp.data().begin() + 8));
  expected.Append(std::vector<uint8_t>(mdat.data().begin(), mdat.data().begin() + 8));
  expected.Append(moov);
  EXPECT_EQ(l.bytes, expected.data());

  // The whole-file load keeps every byte of the movie.
  MemBlock whole = 0;
  uint32_t whole_size = 0;
  ASSERT_EQ(LoadWholeFile(dir.File("m.mov").c_str(), &whole, &whole_size), XIF_OK);
  EXPECT_EQ(test::BlockBytes(whole, whole_size), file.data());
  platform::MemFree(whole);

  // The selective loader gives the same skeleton and the real file size.
  Loaded s = LoadSel(dir.File("m.mov"));
  ASSERT_EQ(s.result, XIF_OK);
  EXPECT_EQ(s.size, l.size);
  EXPECT_EQ(s.file_size, file.size());

  // Atom sizes below 8 end the walk: the atoms before them are loaded.
  for (uint32_t bad : {0u, 1u, 7u}) {
    Bytes f;
    f.Append(ftyp).U32BE(bad).Str("mdat").Zeros(16).Append(moov);
    Loaded b = Load(dir.Write("b.mov", f));
    ASSERT_EQ(b.result, XIF_OK) << bad;
    EXPECT_EQ(b.size, 8u) << bad;
  }
  // A first atom that is not whole leaves nothing to load.
  Bytes first_bad;
  first_bad.U32BE(4).Str("ftyp").Zeros(8);
  EXPECT_EQ(Load(dir.Write("f.mov", first_bad)).result, XIF_ERR_READ);
  // A moov atom that reaches beyond the end is a truncated file.
  Bytes t;
  t.Append(ftyp).U32BE(1000).Str("moov").Zeros(20);
  EXPECT_EQ(Load(dir.Write("t.mov", t)).result, XIF_ERR_READ);
  // A header cut by the end of the file ends the walk.
  Bytes h;
  h.Append(ftyp).Append(moov).Str("abc");
  Loaded hl = Load(dir.Write("h.mov", h));
  ASSERT_EQ(hl.result, XIF_OK);
  EXPECT_EQ(hl.size, 8 + moov.size());
}

TEST(Loader, SelectiveWaveLoadsTheFirst7000Bytes) {
  TempDir dir;
  Bytes wave = Riff("WAVE", Chunk("data", Bytes().Fill(10000 - 20, 0x11)));
  ASSERT_EQ(wave.size(), 10000u);
  Loaded l = LoadSel(dir.Write("s.wav", wave));
  ASSERT_EQ(l.result, XIF_OK);
  EXPECT_EQ(l.size, 7000u);
  EXPECT_EQ(l.file_size, 10000u);
  EXPECT_EQ(l.block_size, 10000u);
  EXPECT_EQ(l.bytes[6999], 0x11);
  EXPECT_EQ(l.bytes[7000], 0);  // not loaded

  Bytes small = Riff("WAVE", Chunk("data", Bytes().Fill(100, 0x11)));
  Loaded s = LoadSel(dir.Write("small.wav", small));
  ASSERT_EQ(s.result, XIF_OK);
  EXPECT_EQ(s.size, small.size());
}

TEST(Loader, SelectiveAviLoadsHeadersAndTheFirstFrame) {
  TempDir dir;
  Bytes hdrl = List("hdrl", Chunk("avih", Bytes().Zeros(56)));
  Bytes movi = List("movi", Bytes()
                                .Append(Chunk("01wb", Bytes().Fill(3, 0x01)))
                                .Append(Chunk("00dc", Bytes().Fill(9000, 0x02)))
                                .Append(Chunk("00dc", Bytes().Fill(9000, 0x03))));
  Bytes junk = Chunk("JUNK", Bytes().Fill(8000, 0x04));
  Bytes avi =
      Riff("AVI ", Bytes().Append(hdrl).Append(junk).Append(movi).Append(Chunk("idx1", Bytes().Zeros(16))));
  Loaded l = LoadSel(dir.Write("a.avi", avi));
  ASSERT_EQ(l.result, XIF_OK);
  EXPECT_EQ(l.size, avi.size());
  ASSERT_EQ(l.bytes.size(), avi.size());
  size_t movi_at = 12 + hdrl.size() + junk.size();
  size_t first_frame = movi_at + 12 + 12;  // the 3-byte sound chunk is padded to 4
  size_t second_frame = first_frame + 8 + 9000;
  EXPECT_EQ(l.bytes[movi_at + 12 + 8], 0x01);  // the sound chunk
  EXPECT_EQ(l.bytes[first_frame + 8], 0x02);   // the first frame
  EXPECT_EQ(l.bytes[first_frame + 8 + 8999], 0x02);
  EXPECT_EQ(l.bytes[second_frame + 8], 0);                // nothing more of movi
  EXPECT_EQ(l.bytes[12 + hdrl.size() + 8 + 7999], 0x04);  // the whole JUNK chunk
  EXPECT_EQ(std::string(l.bytes.end() - 24, l.bytes.end() - 20), "idx1");

  // A list of an unknown type, and a chunk reaching past the end, fail.
  Bytes odd = Riff("AVI ", List("abcd", Bytes().Zeros(8000)));
  EXPECT_EQ(LoadSel(dir.Write("b.avi", odd)).result, XIF_ERR_READ);
  Bytes past = Riff("AVI ", Bytes().Append(junk).Str("JUNK").U32LE(0xFFFFFFF0u));
  EXPECT_EQ(LoadSel(dir.Write("c.avi", past)).result, XIF_ERR_READ);
}

// Files above the size limit are refused before anything is allocated, by
// every loader.
TEST(Loader, FilesAboveTheSizeLimitAreRefused) {
  TempDir dir;
  const uint32_t live = platform::MemLiveBlocks();
  const std::string at_limit = dir.Write("limit.jpg", Bytes(SmallJpeg()).Fill(100 - SmallJpeg().size(), 0));
  const std::string above = dir.Write("above.jpg", Bytes(SmallJpeg()).Fill(101 - SmallJpeg().size(), 0));
  SetMaxFileSize(100);
  for (LoadMode mode : {LoadMode::kFile, LoadMode::kWhole, LoadMode::kSelective}) {
    LoadedFile file;
    EXPECT_EQ(molva::Load(at_limit.c_str(), mode, &file), XIF_OK);
    EXPECT_EQ(molva::Load(above.c_str(), mode, &file), XIF_ERR_TOO_LARGE);
    EXPECT_NE(FileFailureReason().find("101 bytes"), std::string::npos) << FileFailureReason();
  }
  FileEdit edit;
  LoadedFile file;
  EXPECT_EQ(edit.Load(above.c_str(), &file), XIF_ERR_TOO_LARGE);
  SetMaxFileSize(1ull << 40);  // no more than a block can hold
  EXPECT_EQ(MaxFileSize(), kLargestFileSize);
  SetMaxFileSize(DefaultMaxFileSize());

  // Beyond 4 GiB a file is too large, not truncated; sparse, it costs
  // nothing to make.
  const std::string huge = dir.Write("huge.jpg", SmallJpeg());
  std::error_code error;
  std::filesystem::resize_file(huge, (uint64_t{1} << 32) + 1, error);
  if (!error) {
    EXPECT_EQ(Load(huge).result, XIF_ERR_TOO_LARGE);
    EXPECT_EQ(LoadSel(huge).result, XIF_ERR_TOO_LARGE);
  }
  EXPECT_EQ(platform::MemLiveBlocks(), live);
}

TEST(Loader, FailureReasons) {
  TempDir dir;
  EXPECT_EQ(Load(dir.File("missing")).result, XIF_ERR_OPEN);
  EXPECT_FALSE(FileFailureReason().empty());
  EXPECT_EQ(Load(dir.path()).result, XIF_ERR_OPEN);
  EXPECT_NE(FileFailureReason().find("folder"), std::string::npos) << FileFailureReason();
  // A truncated file has no system reason, and success clears it.
  EXPECT_EQ(Load(dir.Write("cut", {0xFF, 0xD8, 0xFF, 0xE1, 0, 100, 0, 0, 0, 0})).result, XIF_ERR_READ);
  EXPECT_EQ(FileFailureReason(), "");
  EXPECT_EQ(Load(dir.File("missing")).result, XIF_ERR_OPEN);
  EXPECT_EQ(Load(dir.Write("a.jpg", SmallJpeg())).result, XIF_OK);
  EXPECT_EQ(FileFailureReason(), "");
}

TEST(Loader, AllocationFailureLeavesNothingBehind) {
  TempDir dir;
  std::string path = dir.Write("a.jpg", SmallJpeg());
  uint32_t live = platform::MemLiveBlocks();
  inject::FailAt(inject::Point::kAlloc, 1);
  EXPECT_EQ(Load(path).result, XIF_ERR_MEMORY);
  inject::FailAt(inject::Point::kLock, 1);
  EXPECT_EQ(Load(path).result, XIF_ERR_MEMORY);
  inject::FailAt(inject::Point::kRead, 1);
  EXPECT_EQ(Load(path).result, XIF_ERR_READ);
  inject::Reset();
  EXPECT_EQ(platform::MemLiveBlocks(), live);
}

class WriteBack : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = dir_.Write("target.jpg", old_);
    block_ = test::MakeBlock(new_);
  }
  void TearDown() override {
    inject::Reset();
    platform::MemFree(block_);
  }
  // The folder holds only the target, with the given content.
  void ExpectOnlyTarget(const std::vector<uint8_t>& content) {
    EXPECT_EQ(dir_.List(), std::vector<std::string>{"target.jpg"});
    EXPECT_EQ(test::ReadFile(target_), content);
  }

  TempDir dir_;
  std::vector<uint8_t> old_ = {'o', 'l', 'd'};
  std::vector<uint8_t> new_ = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};
  std::string target_;
  MemBlock block_ = 0;
};

TEST_F(WriteBack, ReplacesTheTargetThroughATemporaryFile) {
  EXPECT_EQ(ReplaceFileFromBlock(block_, target_.c_str(), 9), XIF_OK);
  ExpectOnlyTarget(new_);
  // The Windows separator works too.
  std::string windows_name = dir_.path() + "\\target.jpg";
  EXPECT_EQ(ReplaceFileFromBlock(block_, windows_name.c_str(), 9), XIF_OK);
  ExpectOnlyTarget(new_);
}

TEST_F(WriteBack, FailuresLeaveTheTargetAndNoTemporaryFile) {
  struct Case {
    inject::Point point;
    ResultCode expected;
  };
  const Case cases[] = {
      {inject::Point::kWrite, XIF_ERR_WRITE},   {inject::Point::kDiskFull, XIF_ERR_DISK_FULL},
      {inject::Point::kRename, XIF_ERR_CREATE}, {inject::Point::kLock, XIF_ERR_MEMORY},
      {inject::Point::kCreate, XIF_ERR_CREATE},
  };
  for (const Case& c : cases) {
    inject::FailAt(c.point, 1);
    EXPECT_EQ(ReplaceFileFromBlock(block_, target_.c_str(), 9), c.expected) << static_cast<int>(c.point);
    inject::Reset();
    ExpectOnlyTarget(old_);
  }
}

TEST_F(WriteBack, AnEditReplacesTheFileItLoaded) {
  const Bytes jpeg = SmallJpeg();
  test::WriteFile(target_, jpeg);
  FileEdit edit;
  LoadedFile file;
  ASSERT_EQ(edit.Load(target_.c_str(), &file), XIF_OK);
  EXPECT_EQ(test::BlockBytes(file.block.get(), file.size), jpeg.data());
  EXPECT_EQ(edit.LinkCount(), 1u);
  EXPECT_TRUE(edit.IsFile(target_.c_str()));
  EXPECT_FALSE(edit.IsFile(dir_.File("other.jpg").c_str()));
  // Meanwhile, a second edit of the file waits and then gives up.
  SetEditLockWaitMs(20);
  FileEdit second;
  LoadedFile second_file;
  EXPECT_EQ(second.Load(target_.c_str(), &second_file), XIF_ERR_BUSY);
  EXPECT_EQ(ReplaceFileFromBlock(block_, target_.c_str(), 9), XIF_ERR_BUSY);
  SetEditLockWaitMs(kDefaultEditLockWaitMs);
  ASSERT_EQ(edit.Replace(block_), XIF_OK);
  ExpectOnlyTarget(new_);
  EXPECT_EQ(second.Replace(block_), XIF_ERR_CREATE);  // nothing was loaded
  EXPECT_EQ(second.Load(dir_.File("missing").c_str(), &second_file), XIF_ERR_OPEN);
}

TEST_F(WriteBack, NamesThatNameNoFile) {
  for (std::string name : {dir_.path() + "/", dir_.path() + "\\", std::string("C:"), std::string()}) {
    EXPECT_EQ(ReplaceFileFromBlock(block_, name.c_str(), 9), XIF_ERR_CREATE) << name;
  }
  EXPECT_EQ(ReplaceFileFromBlock(block_, nullptr, 9), XIF_ERR_CREATE);
  ExpectOnlyTarget(old_);
  EXPECT_EQ(ReplaceFileFromBlock(block_, dir_.File("no-such-folder/x.jpg").c_str(), 9), XIF_ERR_CREATE);
}

TEST_F(WriteBack, MemToFile) {
  std::string out = dir_.File("out.bin");
  EXPECT_EQ(WriteBlockToFile(block_, 3, out.c_str()), XIF_OK);
  EXPECT_EQ(test::ReadFile(out), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(WriteBlockToFile(block_, 10, out.c_str()), XIF_ERR_PARAM);  // more than the block
  EXPECT_EQ(WriteBlockToFile(block_, 3, nullptr), XIF_ERR_PARAM);
  EXPECT_EQ(WriteBlockToFile(block_, 3, dir_.File("none/x").c_str()), XIF_ERR_CREATE);
  inject::FailAt(inject::Point::kDiskFull, 1);
  EXPECT_EQ(WriteBlockToFile(block_, 3, out.c_str()), XIF_ERR_DISK_FULL);
  inject::FailAt(inject::Point::kWrite, 1);
  EXPECT_EQ(WriteBlockToFile(block_, 3, out.c_str()), XIF_ERR_WRITE);
}

TEST(LoadExports, ZeroOutputsAndRefuseNullPointers) {
  TempDir dir;
  std::string path = dir.Write("a.jpg", SmallJpeg());
  MemBlock block = 99;
  uint32_t size = 99;
  EXPECT_EQ(CreateMemFromFile(&block, path.c_str(), nullptr), XIF_ERR_PARAM);
  EXPECT_EQ(block, 0u);
  EXPECT_EQ(CreateMemFromFile(&block, dir.File("none").c_str(), &size), XIF_ERR_OPEN);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(CreateMemFromFile(&block, path.c_str(), &size), XIF_OK);
  std::string copy = dir.File("copy.jpg");
  EXPECT_EQ(MemToFile(block, size, copy.c_str()), XIF_OK);
  EXPECT_EQ(CreateFileFromMem(block, path.c_str(), size), XIF_OK);
  EXPECT_EQ(test::ReadFile(copy), test::ReadFile(path));
  platform::MemFree(block);
}

}  // namespace
}  // namespace molva
