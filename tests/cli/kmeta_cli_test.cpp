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

// Standard error is merged into the returned text, so a row can look for an error message in the
// same way as for normal output. The exit status comes back through the pointer.
std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

// Single quotes make the shell pass the path on unchanged. A path that itself holds a single quote
// would end the quoting early.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Builds a root with two names and two relations. Relation 1 points at segment 1, whose single
// chunk is the 9 bytes "chunk one"; relation 2 is {0, 0} and has no chunk. The text goes in as raw
// bytes, so the caller must encode it to suit the charset.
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

// Puts roots of several character sets into JPEG, TIFF and movie files and looks for the same text
// in UTF-8, whichever container and set it came from.
TEST(CliKMeta, ShowsTheRoot) {
  test::TempDir dir;
  const std::string ascii = Quoted(dir.Write("a.jpg", test::KMetaJpeg(Root("ASCII", Bytes().Str("hello")))));
  // 0xFC is u with diaeresis in 8859-1 and becomes the two bytes C3 BC in the output, while the
  // length stays at the 4 bytes stored.
  const std::string latin =
      Quoted(dir.Write("l.jpg", test::KMetaJpeg(Root("8859-1", Bytes().Str("Gr").U8(0xFC).Str("n")))));
  // Two 16-bit units, U+041F and U+20AC, without a byte order mark: they are expected to be read
  // high byte first.
  const std::string utf16 =
      Quoted(dir.Write("u.tif", test::KMetaTiff(Root("UNICODE", Bytes().U16BE(0x041F).U16BE(0x20AC)))));
  // The mark FF FE switches the reading to low byte first. It counts in the length, so 4 bytes are
  // reported, but it is not shown: the text is the single character U+00E9.
  const std::string bom =
      Quoted(dir.Write("b.jpg", test::KMetaJpeg(Root("UNICODE", Bytes().U16LE(0xFEFF).U16LE(0x00E9)))));
  // The pair 82 A0 is the one character U+3042, E3 81 82 in UTF-8. The JSON row checks both the
  // decoded form and the hex.
  const std::string sjis =
      Quoted(dir.Write("s.jpg", test::KMetaJpeg(Root("S-JIS", Bytes().U8(0x82).U8(0xA0)))));
  const std::string movie = Quoted(dir.Write("m.mov", test::KMetaMovie(Root("ASCII", Bytes().Str("movie")))));
  // Empty content stands for a picture without a root, which ends in status 1 and code 34, as text
  // and as JSON.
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
      {"kmeta " + sjis, 0,
       "character set: S-JIS (4)\nnames: 2\n  Alpha\n  Beta\ntext: 2 bytes: \xE3\x81\x82\n"},
      {"kmeta " + movie, 0, "text: 5 bytes: movie\n"},
      {"kmeta " + none, 1, "34 XIF_ERR_NO_ITEM"},
      {"kmeta " + Quoted(dir.File("missing.jpg")), 1, "1 XIF_ERR_OPEN"},
      {"--json kmeta " + latin, 0,
       "\"count\":2,\"charset\":{\"code\":5,\"name\":\"8859-1\"},\"names\":[\"Alpha\",\"Beta\"],"
       "\"text\":{\"length\":4,\"decoded\":\"Gr\xC3\xBCn\",\"hex\":\"47 72 fc 6e\"},"
       "\"relations\":[{\"first_segment\":1,\"chunks\":1},{\"first_segment\":0,\"chunks\":0}]"},
      {"--json kmeta " + sjis, 0, "\"decoded\":\"\xE3\x81\x82\",\"hex\":\"82 a0\""},
      {"--json kmeta " + none, 1, "\"result\":{\"code\":34"},
  };
  for (const auto& row : rows) {
    // Starts at a value that no row expects, so a status that was never filled in cannot pass for
    // success.
    int status = -1;
    const std::string out = Molva(row.args, &status);
    EXPECT_EQ(status, row.status) << row.args << "\n" << out;
    // A row gives just a piece of the output, so lines it does not quote may change without
    // breaking it.
    EXPECT_NE(out.find(row.output), std::string::npos) << row.args << "\n" << out;
  }
}

// The texts of the double-byte sets decoded from the bytes a file holds,
// and shown in hex when they are not text in their set.
TEST(CliKMeta, ShowsTheTextOfEachCharacterSet) {
  // The length counts stored bytes, not characters. The first JIS row has 1 for "a", 3 for the
  // escape into the double-byte set, 2 for the character and 3 for the escape back to ASCII, 9 in
  // all.
  const struct {
    const char* charset;
    Bytes text;
    std::string shown;  // the text line
  } rows[] = {
      // Code page 932: ASCII bytes as ASCII (0x5C a backslash, shown
      // escaped), and its own row 13 (a circled one).
      {"S-JIS", Bytes().U8(0x83).U8(0x65).U8(0x5C).U8(0x87).U8(0x40),
       "text: 5 bytes: \xE3\x83\x86\\\\\xE2\x91\xA0\n"},
      {"S-JIS", Bytes().U8(0x82), "text: 1 bytes, hex: 82\n"},  // a lead byte without its trail byte
      {"JIS", Bytes().Str("a\x1B$B%F\x1B(B"), "text: 9 bytes: a\xE3\x83\x86\n"},
      {"JIS", Bytes().U8(0x83).U8(0x65), "text: 2 bytes, hex: 83 65\n"},  // 8-bit bytes
      {"Big5", Bytes().U8(0xBA).U8(0x7E).U8(0xA6).U8(0x72), "text: 4 bytes: \xE6\xBC\xA2\xE5\xAD\x97\n"},
      {"GB2312", Bytes().U8(0xBA).U8(0xBA).U8(0xD7).U8(0xD6), "text: 4 bytes: \xE6\xB1\x89\xE5\xAD\x97\n"},
      {"KSC5601", Bytes().U8(0xC7).U8(0xD1).U8(0xB1).U8(0xB9), "text: 4 bytes: \xED\x95\x9C\xEA\xB5\xAD\n"},
      {"ASCII", Bytes().U8(0xE9), "text: 1 bytes, hex: e9\n"},
  };
  test::TempDir dir;
  for (const auto& row : rows) {
    // The parentheses make a std::string first; without them two character pointers would be
    // added, which does not compile. The trace tells apart the rows that share a charset.
    SCOPED_TRACE(row.charset + (" " + row.shown));
    // The same file name is written again for each row, so a row sees no more than its own root.
    const std::string file = Quoted(dir.Write("t.jpg", test::KMetaJpeg(Root(row.charset, row.text))));
    int status = -1;
    const std::string out = Molva("kmeta " + file, &status);
    // Text that cannot be decoded is not an error: the hex rows expect status 0 as well.
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find(row.shown), std::string::npos) << out;
  }
}

// The command line's UTF-8 stored in the character set asked for, and
// shown again as it was given; a text the set cannot hold is refused with
// the file left byte for byte.
TEST(CliKMeta, ConvertsTheTextIntoItsCharacterSet) {
  // In the S-JIS row the three katakana take two bytes each (83 65, 83 58, 83 67), the backslash
  // is the single byte 5c and the circled one is 87 40, 9 bytes together.
  const struct {
    const char* charset;
    std::string text;  // UTF-8
    std::string hex;   // the bytes stored
  } stored[] = {
      {"S-JIS", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\\\xE2\x91\xA0", "83 65 83 58 83 67 5c 87 40"},
      // The 7-bit form: back in ASCII at the end.
      {"JIS", "a\xE3\x83\x86", "61 1b 24 42 25 46 1b 28 42"},
      {"Big5", "\xE6\xBC\xA2\xE5\xAD\x97", "ba 7e a6 72"},
      {"GB2312", "\xE6\xB1\x89\xE5\xAD\x97", "ba ba d7 d6"},
      {"KSC5601", "\xED\x95\x9C\xEA\xB5\xAD", "c7 d1 b1 b9"},
      {"ASCII", "plain", "70 6c 61 69 6e"},
  };
  test::TempDir dir;
  // One file takes all the rows in turn, so each write after the first replaces a root that may be
  // in another character set.
  const std::string jpeg = dir.Write("a.jpg", test::KMetaJpeg(Root("ASCII", Bytes().Str("old"))));
  for (const auto& row : stored) {
    SCOPED_TRACE(row.charset);
    int status = -1;
    // The text stands in single quotes, so the backslash of the S-JIS row reaches the tool as it
    // is. A text with a single quote in it would not work here.
    std::string out =
        Molva("kmeta " + Quoted(jpeg) + " --set --names x --text '" + row.text + "' --charset " + row.charset,
              &status);
    EXPECT_EQ(status, 0) << out;
    out = Molva("--json kmeta " + Quoted(jpeg), &status);
    // Checks the stored bytes themselves. The round trip below would not notice an encoder and a
    // decoder that are wrong in the same way.
    EXPECT_NE(out.find("\"hex\":\"" + row.hex + "\""), std::string::npos) << out;
    out = Molva("kmeta " + Quoted(jpeg), &status);
    std::string shown;  // as the text line escapes a backslash
    // The plain output doubles a backslash, so the expected text must do the same before it is
    // compared.
    for (char c : row.text) shown += c == '\\' ? std::string("\\\\") : std::string(1, c);
    // The ": " in front and the line end behind make this match the whole text, not a part of a
    // longer one.
    EXPECT_NE(out.find(": " + shown + "\n"), std::string::npos) << out;
  }

  const struct {
    const char* charset;
    std::string text;
  } refused[] = {
      {"ASCII", "caf\xC3\xA9"},    {"S-JIS", "\xED\x95\x9C"},  // Hangul
      {"JIS", "\xEF\xBD\xB1"},                                 // half-width katakana: not in the 7-bit form
      {"Big5", "\xE3\x83\x86"},                                // katakana
      {"GB2312", "\xE6\xBC\xA2"},                              // a traditional form
      {"KSC5601", "\xE0\xB8\x81"},                             // Thai
      {"S-JIS", "\xFF"},                                       // not UTF-8
  };
  // Read after the loop above, so it holds the root of the last stored row, the ASCII text
  // "plain". A refused edit must leave exactly that.
  const std::vector<uint8_t> before = test::ReadFile(jpeg);
  for (const auto& row : refused) {
    SCOPED_TRACE(row.charset);
    // Both ways of writing the root are tried, the default one and --long, since either must
    // refuse before the file is touched.
    for (const char* form : {"", " --long"}) {
      int status = -1;
      const std::string out = Molva("kmeta " + Quoted(jpeg) + " --set --names x --text '" + row.text +
                                        "' --charset " + row.charset + form,
                                    &status);
      // Status 2, as for a wrong command line, and not the 1 that goes with a library error such
      // as XIF_ERR_PARAM.
      EXPECT_EQ(status, 2) << out;
      EXPECT_NE(out.find(std::string("the text has characters that ") + row.charset + " cannot hold"),
                std::string::npos)
          << out;
      EXPECT_EQ(test::ReadFile(jpeg), before);
    }
  }
}

// The rows run in order on one file and build on each other: the --json row without --set reads
// back the S-JIS names that the row before it stored.
TEST(CliKMeta, WritesARootAndExtractsAChunk) {
  test::TempDir dir;
  const std::string jpeg = dir.Write("a.jpg", test::KMetaJpeg(Root("ASCII", Bytes().Str("old"))));
  // The path is just named here; the first --extract row is the one that creates the file.
  const std::string out = dir.File("chunk.bin");
  // Status 2 marks what the command refuses by itself, such as options that do not go together or
  // text that does not fit the set. Status 1 comes with a library code: 21 for the name of 2561
  // characters, 34 for the chunk that relation 2 does not have.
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
      // Names are converted into the character set as the text is,
      // and kept as given under UNICODE, whose 16-bit units would hold the
      // zero byte that ends a name.
      {"kmeta " + Quoted(jpeg) + " --set --names '\xE3\x81\x82,B' --text t --charset S-JIS", 0,
       "character set: S-JIS (4)\nnames: 2\n  \xE3\x81\x82\n  B\n"},
      {"--json kmeta " + Quoted(jpeg), 0, "\"names\":[\"\xE3\x81\x82\",\"B\"]"},
      {"kmeta " + Quoted(jpeg) + " --set --names '\xC3\xA9' --text t --charset unicode", 0,
       "names: 1\n  \\xc3\\xa9\n"},
      {"kmeta " + Quoted(jpeg) + " --set --names '\xC3\xA9' --text t --charset ASCII", 2,
       "a name has characters that ASCII cannot hold"},
      {"kmeta " + Quoted(jpeg) + " --set --names x --text y --charset EBCDIC", 2,
       "molva kmeta: --charset is ASCII, JIS"},
      {"kmeta " + Quoted(jpeg) + " --set --text y", 2, "molva kmeta: --set needs --names and --text"},
      {"kmeta " + Quoted(jpeg) + " --set --names " + std::string(2561, 'n') + " --text y", 1,
       "21 XIF_ERR_PARAM"},
      {"kmeta " + Quoted(jpeg) + " --relation 1 --chunk 1 --extract " + Quoted(out), 0,
       "relation 1, chunk 1: 9 bytes written to " + out},
      {"--json kmeta " + Quoted(jpeg) + " --relation 2 --chunk 1 --extract " + Quoted(out), 1,
       "\"relation\":2,\"chunk\":1,\"result\":{\"code\":34"},
      {"kmeta " + Quoted(jpeg) + " --relation 1 --chunk 1", 2,
       "molva kmeta: --relation, --chunk and --extract go together"},
      {"kmeta " + Quoted(jpeg) + " --relation x --chunk 1 --extract " + Quoted(out), 2,
       "molva kmeta: --relation takes a number from 1 to 65535, not \"x\""},
      {"kmeta " + Quoted(jpeg) + " --set --names a --text b --relation 1 --chunk 1 --extract o", 2,
       "molva kmeta: --set and --extract cannot be given together"},
      {"kmeta " + Quoted(jpeg) + " --names a", 2,
       "molva kmeta: --names, --text, --charset, --long and the edit options go with --set"},
      {"kmeta", 2, "molva kmeta: missing FILE"},
  };
  // The extraction comes after several --set rows and still finds the 9 bytes of relation 1, so
  // writing a root has to keep the relations and chunks already in the file.
  for (const auto& row : rows) {
    int status = -1;
    const std::string output = Molva(row.args, &status);
    EXPECT_EQ(status, row.status) << row.args << "\n" << output;
    EXPECT_NE(output.find(row.output), std::string::npos) << row.args << "\n" << output;
  }
  // Read after all rows, so this also shows that the failed extractions to the same path, with
  // relation 2 and relation x, left the earlier result alone.
  EXPECT_EQ(test::ReadFile(out), std::vector<uint8_t>({'c', 'h', 'u', 'n', 'k', ' ', 'o', 'n', 'e'}));
}

}  // namespace
}  // namespace molva
