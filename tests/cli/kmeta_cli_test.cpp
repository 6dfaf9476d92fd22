// Tests of the "kmeta" command: the root shown as text and JSON with its
// text decoded, a root written and shown again, a chunk extracted, and the
// command-line errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kmeta_builder.h"
#include "support/kmeta_files.h"
#include "support/media_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;
using test::KMetaSegment;

std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

Bytes Root(const std::string& charset, const Bytes& text) {
  return test::Join({KMetaSegment()
                         .Directory(2, charset)
                         .Entry(1, Bytes().Cstr("Alpha").Cstr("Beta"))
                         .Entry(2, text)
                         .Relations({{1, 1}, {0, 0}})
                         .End()
                         .Build(),
                     KMetaSegment().Header(1).Chunk(Bytes().Str("chunk one")).Build()});
}

TEST(CliKMeta, ShowsTheRoot) {
  test::TempDir dir;
  const std::string ascii = Quoted(dir.Write("a.jpg", test::KMetaJpeg(Root("ASCII", Bytes().Str("hello")))));
  const std::string latin =
      Quoted(dir.Write("l.jpg", test::KMetaJpeg(Root("8859-1", Bytes().Str("Gr").U8(0xFC).Str("n")))));
  const std::string utf16 =
      Quoted(dir.Write("u.tif", test::KMetaTiff(Root("UNICODE", Bytes().U16BE(0x041F).U16BE(0x20AC)))));
  const std::string bom =
      Quoted(dir.Write("b.jpg", test::KMetaJpeg(Root("UNICODE", Bytes().U16LE(0xFEFF).U16LE(0x00E9)))));
  const std::string sjis =
      Quoted(dir.Write("s.jpg", test::KMetaJpeg(Root("S-JIS", Bytes().U8(0x82).U8(0xA0)))));
  const std::string movie = Quoted(dir.Write("m.mov", test::KMetaMovie(Root("ASCII", Bytes().Str("movie")))));
  const std::string none = Quoted(dir.Write("n.jpg", test::KMetaJpeg(Bytes())));
  const struct {
    std::string args;
    int status;
    std::string output;  // a part of the output
  } rows[] = {
      {"kmeta " + ascii, 0,
       "count: 2\ncharacter set: ASCII (1)\nnames: 2\n  Alpha\n  Beta\ntext: 5 bytes: hello\nrelations: 2\n"
       "  1: first segment 1, 1 chunks\n  2: first segment 0, 0 chunks\n"},
      {"kmeta " + latin, 0, "text: 4 bytes: Gr\xC3\xBCn\n"},
      {"kmeta " + utf16, 0,
       "character set: UNICODE (3)\nnames: 2\n  Alpha\n  Beta\ntext: 4 bytes: \xD0\x9F\xE2\x82\xAC\n"},
      {"kmeta " + bom, 0, "text: 4 bytes: \xC3\xA9\n"},
      {"kmeta " + sjis, 0, "text: 2 bytes, hex: 82 a0\n"},
      {"kmeta " + movie, 0, "text: 5 bytes: movie\n"},
      {"kmeta " + none, 1, "34 XIF_ERR_NO_ITEM"},
      {"kmeta " + Quoted(dir.File("missing.jpg")), 1, "1 XIF_ERR_OPEN"},
      {"--json kmeta " + latin, 0,
       "\"count\":2,\"charset\":{\"code\":5,\"name\":\"8859-1\"},\"names\":[\"Alpha\",\"Beta\"],"
       "\"text\":{\"length\":4,\"decoded\":\"Gr\\u00fcn\",\"hex\":\"47 72 fc 6e\"},"
       "\"relations\":[{\"first_segment\":1,\"chunks\":1},{\"first_segment\":0,\"chunks\":0}]"},
      {"--json kmeta " + sjis, 0, "\"decoded\":null,\"hex\":\"82 a0\""},
      {"--json kmeta " + none, 1, "\"result\":{\"code\":34"},
  };
  for (const auto& row : rows) {
    int status = -1;
    const std::string out = Molva(row.args, &status);
    EXPECT_EQ(status, row.status) << row.args << "\n" << out;
    EXPECT_NE(out.find(row.output), std::string::npos) << row.args << "\n" << out;
  }
}

TEST(CliKMeta, WritesARootAndExtractsAChunk) {
  test::TempDir dir;
  const std::string jpeg = dir.Write("a.jpg", test::KMetaJpeg(Root("ASCII", Bytes().Str("old"))));
  const std::string out = dir.File("chunk.bin");
  const struct {
    std::string args;
    int status;
    std::string output;
  } rows[] = {
      {"kmeta " + Quoted(jpeg) + " --set --names One,Two,Three --text 'new text'", 0,
       "0 XIF_OK: success\ncount: 2\ncharacter set: ASCII (1)\nnames: 3\n  One\n  Two\n  Three\ntext: 8 "
       "bytes: new text\n"},
      // The text encoded into the character set asked for, and decoded again.
      {"kmeta " + Quoted(jpeg) + " --set --names x --text '\xC3\xA9t\xC3\xA9' --charset 8859-1", 0,
       "character set: 8859-1 (5)\nnames: 1\n  x\ntext: 3 bytes: \xC3\xA9t\xC3\xA9\n"},
      {"kmeta " + Quoted(jpeg) + " --set --names x --text '\xE2\x82\xAC' --charset unicode --long", 0,
       "character set: UNICODE (3)\nnames: 1\n  x\ntext: 2 bytes: \xE2\x82\xAC\n"},
      {"--json kmeta " + Quoted(jpeg) + " --set --names x --text y --charset ASCII --long", 0,
       "\"written\":{\"code\":0,\"name\":\"XIF_OK\",\"meaning\":\"success\"},\"form\":\"EX\",\"root\":"},
      {"kmeta " + Quoted(jpeg) + " --set --names x --text '\xE2\x82\xAC' --charset 8859-1", 2, "cannot hold"},
      {"kmeta " + Quoted(jpeg) + " --set --names x --text y --charset EBCDIC", 2, "usage: molva kmeta"},
      {"kmeta " + Quoted(jpeg) + " --set --text y", 2, "usage: molva kmeta"},
      {"kmeta " + Quoted(jpeg) + " --set --names " + std::string(2561, 'n') + " --text y", 1,
       "21 XIF_ERR_PARAM"},
      {"kmeta " + Quoted(jpeg) + " --relation 1 --chunk 1 --extract " + Quoted(out), 0,
       "relation 1, chunk 1: 9 bytes written to " + out},
      {"--json kmeta " + Quoted(jpeg) + " --relation 2 --chunk 1 --extract " + Quoted(out), 1,
       "\"relation\":2,\"chunk\":1,\"result\":{\"code\":34"},
      {"kmeta " + Quoted(jpeg) + " --relation 1 --chunk 1", 2, "usage: molva kmeta"},
      {"kmeta " + Quoted(jpeg) + " --relation x --chunk 1 --extract " + Quoted(out), 2, "usage: molva kmeta"},
      {"kmeta " + Quoted(jpeg) + " --set --names a --text b --relation 1 --chunk 1 --extract o", 2,
       "usage: molva kmeta"},
      {"kmeta " + Quoted(jpeg) + " --names a", 2, "usage: molva kmeta"},
      {"kmeta", 2, "usage: molva kmeta"},
  };
  for (const auto& row : rows) {
    int status = -1;
    const std::string output = Molva(row.args, &status);
    EXPECT_EQ(status, row.status) << row.args << "\n" << output;
    EXPECT_NE(output.find(row.output), std::string::npos) << row.args << "\n" << output;
  }
  EXPECT_EQ(test::ReadFile(out), std::vector<uint8_t>({'c', 'h', 'u', 'n', 'k', ' ', 'o', 'n', 'e'}));
}

}  // namespace
}  // namespace molva
