// Tests of the KMETA exports as callers meet them: the file forms (loading,
// writing back only on success, QuickTime movies loaded whole for an edit),
// the relation writer that is not supported, and missing arguments.
#include <gtest/gtest.h>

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
using test::KMetaSegment;

// Gives the expected string the same type as the bytes read from a block, so the two can be
// compared directly.
std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The first segment holds the directory: one entry named "name" with the text "t", and a relation
// list pairing relation 1 with chunk 1. The second segment holds the bytes of chunk 1. The
// expected values in the tests below, such as a count of 1 and a names length of 5, come from this
// data.
Bytes Root() {
  return test::Join({KMetaSegment()
                         .Directory(1, "UNICODE")
                         .Entry(1, Bytes().Cstr("name"))
                         .Entry(2, Bytes().Str("t"))
                         .Relations({{1, 1}})
                         .End()
                         .Build(),
                     KMetaSegment().Header(1).Chunk(Bytes().Str("chunk bytes")).Build()});
}

// Everything a test compares after a read. The lengths start at 0, so a call that never sets them
// yields an empty text.
struct FileRoot {
  ResultCode result;
  uint16_t count = 0, charset = 0, names_length = 0, text_length = 0;
  std::string text;
};

// Runs either form of the reader with the same buffers, so a test row picks the form with one
// flag.
FileRoot GetRootFile(const std::string& name, bool ex) {
  FileRoot r{};
  std::vector<char> names(2560), text(2600);
  uint8_t relations[80];
  r.result = ex ? GetXIFKMetaRootFileEX(name.c_str(), &r.count, &r.charset, &r.names_length, names.data(),
                                        &r.text_length, text.data(), relations)
                : GetXIFKMetaRootFile(name.c_str(), &r.count, &r.charset, &r.names_length, names.data(),
                                      &r.text_length, text.data(), relations);
  // The text is taken by its reported length and needs no terminator in the buffer.
  r.text.assign(text.data(), r.text_length);
  return r;
}

// Writes with an ASCII charset and no names, so only the count and the text vary between calls.
// The text length is narrowed to 16 bits, so a text passed here must stay below 65536 characters:
// 65537 would be announced as 1.
ResultCode PutRootFile(const std::string& name, bool ex, uint16_t count, const std::string& text) {
  uint16_t charset = XIF_CHARSET_ASCII, names_length = 0;
  uint16_t text_length = static_cast<uint16_t>(text.size());
  return ex ? PutXIFKMetaRootFileEX(name.c_str(), &count, &charset, &names_length, "", &text_length,
                                    text.data())
            : PutXIFKMetaRootFile(name.c_str(), &count, &charset, &names_length, "", &text_length,
                                  text.data());
}

class KMetaExports : public test::NoLeakTest {};

// Each form gets its own copy of the JPEG and the TIFF because the edit changes the file. The
// movie appears only with the EX form, since the plain reader refuses it.
TEST_F(KMetaExports, FileFormsReadAndWrite) {
  test::TempDir dir;
  const std::vector<uint8_t> jpeg = test::KMetaJpeg(Root());
  const std::vector<uint8_t> tiff = test::KMetaTiff(Root());
  const std::vector<uint8_t> movie_bytes = test::KMetaMovie(Root());
  const std::string movie = dir.Write("k.mov", movie_bytes);
  const struct {
    std::string file;
    bool ex;
  } rows[] = {{dir.Write("plain.jpg", jpeg), false},
              {dir.Write("ex.jpg", jpeg), true},
              {dir.Write("plain.tif", tiff), false},
              {dir.Write("ex.tif", tiff), true},
              {movie, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file + (row.ex ? " EX" : ""));
    FileRoot before = GetRootFile(row.file, row.ex);
    ASSERT_EQ(before.result, XIF_OK);
    EXPECT_EQ(before.count, 1u);
    EXPECT_EQ(before.charset, XIF_CHARSET_UNICODE);
    // Four letters of "name" and its terminator.
    EXPECT_EQ(before.names_length, 5u);
    EXPECT_EQ(before.text, "t");

    // The text contains the row's own path, so it differs in every row and from the original "t";
    // reading back old content cannot pass.
    ASSERT_EQ(PutRootFile(row.file, row.ex, 1, "written " + row.file), XIF_OK);
    // A written file must be a multiple of 1024 bytes long: 3072 passes, 3000 does not.
    EXPECT_EQ(test::ReadFile(row.file).size() % 1024, 0u);
    const FileRoot after = GetRootFile(row.file, row.ex);
    ASSERT_EQ(after.result, XIF_OK);
    EXPECT_EQ(after.text, "written " + row.file);
    EXPECT_EQ(after.charset, XIF_CHARSET_ASCII);

    // The edit was given no relations and no chunk data, so finding the original chunk here shows
    // that replacing the root entries kept both.
    uint16_t relation = 1, chunk = 1;
    MemBlock out = 0;
    uint32_t out_size = 0;
    ASSERT_EQ(row.ex ? GetXIFKMetaRelationFileEX(row.file.c_str(), &relation, &chunk, &out, &out_size)
                     : GetXIFKMetaRelationFile(row.file.c_str(), &relation, &chunk, &out, &out_size),
              XIF_OK);
    EXPECT_EQ(test::BlockBytes(out, out_size), Text("chunk bytes"));
    // The block returned by a successful read belongs to the caller.
    MemBlockFree(out);
  }
  // The movie was loaded whole and written back whole: the movie data is
  // still there and the plain readers still refuse it.
  EXPECT_EQ(GetRootFile(movie, false).result, XIF_ERR_FORMAT);
  // The file may shrink a little through the edit, but by less than 100 bytes: a movie of 5000
  // bytes must still have at least 4901.
  EXPECT_GT(test::ReadFile(movie).size(), movie_bytes.size() - 100);
}

// A refused edit and a missing file leave the disk as it was.
TEST_F(KMetaExports, FailedEditsTouchNoFile) {
  test::TempDir dir;
  const std::vector<uint8_t> bytes = test::KMetaJpeg(Root());
  const std::string jpeg = dir.Write("k.jpg", bytes);
  // Each call breaks one limit only: here a count of 21 with an empty text, next a count of 0 with
  // a text of 2601 characters, one more than the read buffer in GetRootFile holds.
  EXPECT_EQ(PutRootFile(jpeg, false, 21, ""), XIF_ERR_PARAM);
  EXPECT_EQ(PutRootFile(jpeg, true, 0, std::string(2601, 'x')), XIF_ERR_PARAM);
  EXPECT_EQ(test::ReadFile(jpeg), bytes);
  // The listing also shows that a refused edit leaves no extra file beside the original.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"k.jpg"});
  const std::string missing = dir.File("none.jpg");
  // The arguments are acceptable here, so the result comes from the missing file alone, and the
  // attempt must not create it.
  EXPECT_EQ(PutRootFile(missing, false, 0, ""), XIF_ERR_OPEN);
  EXPECT_EQ(GetRootFile(missing, true).result, XIF_ERR_OPEN);
  EXPECT_FALSE(test::FileExists(missing));
}

// The file is opened before the refusal: a missing file or a null name gives XIF_ERR_OPEN, while a
// file that opens gives XIF_ERR_UNSUPPORTED even when every other pointer is null.
TEST_F(KMetaExports, RelationWriterIsNotSupported) {
  test::TempDir dir;
  const std::vector<uint8_t> bytes = test::KMetaJpeg(Root());
  const std::string jpeg = dir.Write("k.jpg", bytes);
  uint16_t relation = 1, chunk = 1;
  MemBlock data = 0;
  uint32_t size = 0;
  EXPECT_EQ(PutXIFKMetaRelationFile(dir.File("none.jpg").c_str(), &relation, &chunk, &data, &size),
            XIF_ERR_OPEN);
  EXPECT_EQ(PutXIFKMetaRelationFile(nullptr, &relation, &chunk, &data, &size), XIF_ERR_OPEN);
  EXPECT_EQ(PutXIFKMetaRelationFile(jpeg.c_str(), &relation, &chunk, &data, &size), XIF_ERR_UNSUPPORTED);
  EXPECT_EQ(PutXIFKMetaRelationFile(jpeg.c_str(), nullptr, nullptr, nullptr, nullptr), XIF_ERR_UNSUPPORTED);
  EXPECT_EQ(test::ReadFile(jpeg), bytes);
  // The memory form refuses plain numbers too, so its answer does not depend on a valid block.
  EXPECT_EQ(PutXIFKMetaRelationMem(1, 2, 3, 4, 5, 6), XIF_ERR_UNSUPPORTED);
}

// Every caller value comes by pointer; a missing one gives 21 with the
// outputs zeroed.
TEST_F(KMetaExports, MissingArguments) {
  const std::vector<uint8_t> bytes = test::KMetaJpeg(Root());
  MemBlock block = test::MakeBlock(bytes);
  // A valid pointer to a zero handle, a different case from a null pointer; both must be refused.
  MemBlock no_block = 0;
  uint32_t size = static_cast<uint32_t>(bytes.size());
  std::vector<char> names(2560), text(2600);
  uint8_t relations[80];
  uint16_t count = 9, charset = 9, names_length = 9, text_length = 9;
  // Takes only the pointers the calls vary. The outputs are set to 9 before each call, so a zero
  // afterwards must have been written by the export and not left by the call before.
  auto get = [&](MemBlock* b, uint32_t* s, uint16_t* c, char* n, char* t, uint8_t* r) {
    count = charset = names_length = text_length = 9;
    const ResultCode result = GetXIFKMetaRootMem(b, s, c, &charset, &names_length, n, &text_length, t, r);
    if (result != XIF_OK) {
      EXPECT_EQ(charset, 0u);
      EXPECT_EQ(names_length, 0u);
      EXPECT_EQ(text_length, 0u);
    }
    return result;
  };
  EXPECT_EQ(get(nullptr, &size, &count, names.data(), text.data(), relations), XIF_ERR_PARAM);
  EXPECT_EQ(get(&no_block, &size, &count, names.data(), text.data(), relations), XIF_ERR_PARAM);
  EXPECT_EQ(get(&block, nullptr, &count, names.data(), text.data(), relations), XIF_ERR_PARAM);
  EXPECT_EQ(get(&block, &size, nullptr, names.data(), text.data(), relations), XIF_ERR_PARAM);
  EXPECT_EQ(get(&block, &size, &count, nullptr, text.data(), relations), XIF_ERR_PARAM);
  EXPECT_EQ(get(&block, &size, &count, names.data(), nullptr, relations), XIF_ERR_PARAM);
  EXPECT_EQ(get(&block, &size, &count, names.data(), text.data(), nullptr), XIF_ERR_PARAM);
  // The same arguments with nothing missing succeed, so each failure above is due to its one
  // missing argument.
  EXPECT_EQ(get(&block, &size, &count, names.data(), text.data(), relations), XIF_OK);
  // The test creates no x.jpg, so XIF_ERR_PARAM instead of XIF_ERR_OPEN shows that the pointers
  // are checked before the file is opened.
  EXPECT_EQ(GetXIFKMetaRootFileEX("x.jpg", &count, &charset, &names_length, nullptr, &text_length,
                                  text.data(), relations),
            XIF_ERR_PARAM);

  uint16_t zero = 0, one = 1;
  EXPECT_EQ(PutXIFKMetaRootMem(&block, &size, nullptr, &zero, &zero, "", &zero, ""), XIF_ERR_PARAM);
  EXPECT_EQ(PutXIFKMetaRootMemEX(&block, &size, &zero, &zero, &zero, "", nullptr, ""), XIF_ERR_PARAM);
  EXPECT_EQ(PutXIFKMetaRootMem(&no_block, &size, &zero, &zero, &zero, "", &zero, ""), XIF_ERR_PARAM);
  // A null names buffer is refused because its length is 1; with a length of 0 it is accepted
  // below.
  EXPECT_EQ(PutXIFKMetaRootMem(&block, &size, &zero, &zero, &one, nullptr, &zero, ""), XIF_ERR_PARAM);
  EXPECT_EQ(PutXIFKMetaRootFile("x.jpg", &zero, nullptr, &zero, "", &zero, ""), XIF_ERR_PARAM);
  // Empty names and text may come without buffers.
  EXPECT_EQ(PutXIFKMetaRootMem(&block, &size, &zero, &zero, &zero, nullptr, &zero, nullptr), XIF_OK);

  uint16_t relation = 1, chunk = 1;
  // 5 is only a marker that the failing call has to overwrite with 0.
  MemBlock out = 5;
  uint32_t out_size = 5;
  EXPECT_EQ(GetXIFKMetaRelationMem(&block, &size, nullptr, &chunk, &out, &out_size), XIF_ERR_PARAM);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(out_size, 0u);
  EXPECT_EQ(GetXIFKMetaRelationMemEX(&block, &size, &relation, nullptr, &out, &out_size), XIF_ERR_PARAM);
  EXPECT_EQ(GetXIFKMetaRelationMem(&block, &size, &relation, &chunk, nullptr, &out_size), XIF_ERR_PARAM);
  EXPECT_EQ(GetXIFKMetaRelationFile("x.jpg", &relation, &chunk, &out, nullptr), XIF_ERR_PARAM);

  char name[40];
  // The length matches the literal "A\0BC": two names of one and two letters, each with its
  // terminator, 2 + 3 = 5.
  uint16_t length = 5, index = 1, name_length = 9;
  EXPECT_EQ(GetXIFKMetaStringInfo(nullptr, &length, &index, name, &name_length), XIF_ERR_PARAM);
  EXPECT_EQ(name_length, 0u);
  EXPECT_EQ(GetXIFKMetaStringInfo("A\0BC", &length, &index, nullptr, &name_length), XIF_ERR_PARAM);
  EXPECT_EQ(GetXIFKMetaStringInfo("A\0BC", &length, nullptr, name, &name_length), XIF_ERR_PARAM);
  uint16_t chunks = 9;
  EXPECT_EQ(GetXIFKMetaRelationInfo(relations, nullptr, &relation, &chunks), XIF_ERR_PARAM);
  EXPECT_EQ(chunks, 0u);
  EXPECT_EQ(GetXIFKMetaRelationInfo(nullptr, &length, &relation, &chunks), XIF_ERR_PARAM);
  EXPECT_EQ(GetXIFKMetaRelationInfo(relations, &length, &relation, nullptr), XIF_ERR_PARAM);
  // The edits received the address of this handle, so it is freed as it stands after them.
  MemBlockFree(block);
}

}  // namespace
}  // namespace molva
