// Tests of the relation reader (GetXIFKMetaRelationMem(EX)) and of the two
// table helpers (GetXIFKMetaStringInfo, GetXIFKMetaRelationInfo).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "molva.h"
#include "support/kmeta_builder.h"
#include "support/kmeta_files.h"
#include "support/media_builders.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using test::Bytes;
using test::ChunkRead;
using test::GetChunk;
using test::KMetaSegment;

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Relation 1 follows the chain 3 -> 5; segment 4, of relation 2, stands
// between them. Relation 1's first chunk starts in segment 3 and ends in
// segment 5; relation 3 has no chunks.
Bytes Relations() {
  return test::Join({
      KMetaSegment().Directory(3).Relations({{3, 2}, {4, 1}, {0, 0}}).End().Build(),
      KMetaSegment(true).Header(3, 5).ChunkLength(10).Raw(Bytes().Str("0123")).Build(),
      KMetaSegment().Header(4, 0).Chunk(Bytes().Str("segment four")).Build(),
      KMetaSegment()
          .Header(5, 0)
          .Raw(Bytes().Str("456789"))
          .Chunk(Bytes().Str("second"))
          .ChunkLength(0)
          .Build(),
  });
}

class KMetaRelationRead : public test::NoLeakTest {};

TEST_F(KMetaRelationRead, GathersAcrossTheChainInFileOrder) {
  const std::vector<uint8_t> jpeg = test::KMetaJpeg(Relations());
  const std::vector<uint8_t> tiff = test::KMetaTiff(Relations(), ByteOrder::kBig);
  const std::vector<uint8_t> movie = test::KMetaMovie(Relations());
  const struct {
    uint16_t relation, chunk;
    std::string bytes;
  } rows[] = {
      {1, 1, "0123456789"},  // begins in segment 3, ends in segment 5
      {1, 2, "second"},      // behind a chunk that spans two segments
      {2, 1, "segment four"},
  };
  for (const auto& file : {jpeg, tiff}) {
    for (bool ex : {false, true}) {
      for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.relation) + "/" + std::to_string(row.chunk));
        const ChunkRead c = GetChunk(file, ex, row.relation, row.chunk);
        ASSERT_EQ(c.result, XIF_OK);
        EXPECT_EQ(c.bytes, Text(row.bytes));
        // The block is as large as the file; only the chunk is in its
        // first bytes.
        EXPECT_EQ(c.block_size, file.size());
      }
    }
  }
  EXPECT_EQ(GetChunk(movie, false, 1, 1).result, XIF_ERR_FORMAT);
  EXPECT_EQ(GetChunk(movie, true, 1, 1).bytes, Text("0123456789"));
}

TEST_F(KMetaRelationRead, RelationsAndChunksThatDoNotExist) {
  const std::vector<uint8_t> jpeg = test::KMetaJpeg(Relations());
  // A count above the relation table's entries (the file has none).
  const std::vector<uint8_t> no_table = test::KMetaJpeg(KMetaSegment().Directory(9).End().Build());
  const std::vector<uint8_t> no_kmeta = test::KMetaJpeg(Bytes());
  const std::vector<uint8_t> wave = test::riff::CameraWave().data();
  const struct {
    const char* name;
    const std::vector<uint8_t>& file;
    uint16_t relation, chunk;
    ResultCode result;
  } rows[] = {
      {"relation 0", jpeg, 0, 1, XIF_ERR_NO_ITEM},
      {"chunk 0", jpeg, 1, 0, XIF_ERR_NO_ITEM},
      {"relation beyond the count", jpeg, 4, 1, XIF_ERR_NO_ITEM},
      {"chunk beyond the chunk count", jpeg, 1, 3, XIF_ERR_NO_ITEM},
      {"a relation without chunks", jpeg, 3, 1, XIF_ERR_NO_ITEM},
      {"a count without a relation table", no_table, 2, 1, XIF_ERR_NO_ITEM},
      {"no KMETA at all", no_kmeta, 1, 1, XIF_ERR_NO_ITEM},
      {"a WAVE file", wave, 1, 1, XIF_ERR_FORMAT},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ChunkRead c = GetChunk(row.file, false, row.relation, row.chunk);
    EXPECT_EQ(c.result, row.result);
    EXPECT_FALSE(c.has_block);
  }
}

// A chain that ends before the chunk does: what was found, result 0.
TEST_F(KMetaRelationRead, AChainThatEndsEarly) {
  const std::vector<uint8_t> jpeg = test::KMetaJpeg(test::Join({
      KMetaSegment().Directory(1).Relations({{1, 2}}).End().Build(),
      KMetaSegment().Header(1, 7).ChunkLength(100).Raw(Bytes().Str("cut")).Build(),
  }));
  const ChunkRead first = GetChunk(jpeg, false, 1, 1);
  ASSERT_EQ(first.result, XIF_OK);
  EXPECT_EQ(first.bytes, Text("cut"));
  const ChunkRead second = GetChunk(jpeg, false, 1, 2);
  ASSERT_EQ(second.result, XIF_OK);
  EXPECT_TRUE(second.has_block);
  EXPECT_TRUE(second.bytes.empty());
}

TEST(GetXIFKMetaStringInfo, PicksOneName) {
  const std::string forty(40, 'f');
  const struct {
    const char* name;
    std::string names;
    uint16_t index;
    ResultCode result;
    std::string out;
  } rows[] = {
      {"first", std::string("A\0BC\0", 5), 1, XIF_OK, "A"},
      {"second", std::string("A\0BC\0", 5), 2, XIF_OK, "BC"},
      {"beyond the list", std::string("A\0BC\0", 5), 3, XIF_ERR_PARAM, ""},
      {"index 0", std::string("A\0BC\0", 5), 0, XIF_OK, ""},
      {"an empty name", std::string("A\0\0C\0", 5), 2, XIF_OK, ""},
      {"no zero byte within the list", std::string("A\0BC", 4), 2, XIF_ERR_PARAM, ""},
      {"the zero byte of an earlier name missing", std::string("AB", 2), 2, XIF_ERR_PARAM, ""},
      {"a name of 40 bytes", forty + std::string(1, '\0'), 1, XIF_OK, forty},
      {"a name of 41 bytes", forty + "g" + std::string(1, '\0'), 1, XIF_ERR_PARAM, ""},
      {"an empty list", "", 1, XIF_ERR_PARAM, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The list stands in a larger buffer whose next byte is a zero: the
    // search must not run beyond names_length.
    std::vector<char> buffer(row.names.begin(), row.names.end());
    buffer.push_back('\0');
    char name[48];
    std::memset(name, '#', sizeof name);
    uint16_t length = static_cast<uint16_t>(row.names.size());
    uint16_t index = row.index;
    uint16_t name_length = 0xEEEE;
    EXPECT_EQ(GetXIFKMetaStringInfo(buffer.data(), &length, &index, name, &name_length), row.result);
    EXPECT_EQ(name_length, row.out.size());
    EXPECT_EQ(std::string(name, row.out.size()), row.out);
    // The rest of the 40 bytes is zero; nothing is written beyond them.
    for (size_t i = row.out.size(); i < 40; ++i) EXPECT_EQ(name[i], '\0') << i;
    for (size_t i = 40; i < sizeof name; ++i) EXPECT_EQ(name[i], '#') << i;
  }
}

TEST(GetXIFKMetaRelationInfo, PicksOneChunkCount) {
  const uint16_t table[] = {3, 7, 4, 9};  // FirstSegment, ChunkCount of two relations, host order
  const auto* relations = reinterpret_cast<const uint8_t*>(table);
  const struct {
    uint16_t length, relation;
    ResultCode result;
    uint16_t chunks;
  } rows[] = {
      {8, 1, XIF_OK, 7},
      {8, 2, XIF_OK, 9},
      {8, 3, XIF_ERR_PARAM, 0},
      {8, 0, XIF_ERR_NO_ITEM, 0},
      {7, 2, XIF_ERR_PARAM, 0},
      {0, 0, XIF_ERR_NO_ITEM, 0},
      {8, 0xFFFF, XIF_ERR_PARAM, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.length) + "/" + std::to_string(row.relation));
    uint16_t length = row.length, relation = row.relation, chunks = 0xEEEE;
    EXPECT_EQ(GetXIFKMetaRelationInfo(relations, &length, &relation, &chunks), row.result);
    EXPECT_EQ(chunks, row.chunks);
  }
}

}  // namespace
}  // namespace molva
