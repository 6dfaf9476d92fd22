// What independent programs see in files whose KMETA root the library
// rewrote: exiftool reads the kept Exif values and gives the validation
// warnings that the Exif rewrite alone (molva rewrite) gives, and no other,
// it finds the multi-picture dependent image where the rewritten MPF
// segment says it is, and djpeg decodes the same picture as before. Files: the real camera
// files of the corpus and small fixtures. Skips itself when a peer is not
// installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "molva.h"
#include "support/exiftool.h"
#include "support/jpeg_builder.h"
#include "support/kmeta_builder.h"
#include "support/kmeta_files.h"
#include "support/media_builders.h"
#include "support/plain_rewrite.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace molva {
namespace {

using test::Bytes;
using test::KMetaSegment;

std::string Quote(const std::string& path) { return "'" + path + "'"; }

// The kept Exif values exiftool reads.
test::ExiftoolValues KeptValues(const std::string& file) {
  test::ExiftoolValues kept;
  for (const auto& [tag, value] : test::Exiftool(file)) {
    if (test::KeptTags().count(tag) != 0) kept.emplace(tag, value);
  }
  return kept;
}

// exiftool's validation warnings but the one that every KMETA segment
// gives (exiftool does not know the maker's APP5 segments).
std::vector<std::string> Warnings(const std::string& file) {
  std::vector<std::string> warnings;
  for (const std::string& w : test::ExiftoolWarnings(file)) {
    if (w.find("Unknown APP5 'KMETA' segment") == std::string::npos) warnings.push_back(w);
  }
  return warnings;
}

std::string Decoded(const std::string& file) {
  int status = -1;
  const std::string pixels = test::RunCommand("djpeg -pnm " + Quote(file) + " 2>/dev/null", &status);
  return status == 0 ? pixels : "djpeg failed";
}

// The camera files that djpeg decodes (the damaged one is left out).
std::vector<std::string> CorpusJpegs() {
  return {"Canon_40D.jpg",   "Fujifilm_FinePix_E500.jpg", "Nikon_D70.jpg",      "Olympus_C8080WZ.jpg",
          "Pentax_K10D.jpg", "gps_DSCN0010.jpg",          "xmp_BlueSquare.jpg", "xmp_no_exif.jpg"};
}

test::RootWrite Root() {
  return test::RootWrite{2, XIF_CHARSET_ASCII, std::string("A\0BC\0", 5), std::string(700, 't')};
}

TEST(KMetaInterop, RewrittenFilesStayReadable) {
  if (!test::HaveProgram("exiftool") || !test::HaveProgram("djpeg"))
    GTEST_SKIP() << "exiftool or djpeg missing";
  test::TempDir dir;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"fixture.jpg",
       test::KMetaJpeg(test::Join({KMetaSegment(true).Directory(1).Relations({{1, 1}}).End().Build(),
                                   KMetaSegment(true).Header(1).Chunk(Bytes().Str("odd")).Build()}))},
  };
  if (test::HaveCorpus()) {
    for (const std::string& name : CorpusJpegs())
      files.emplace_back(name, test::ReadFile(test::CorpusFile(name)));
  }
  for (const auto& [name, bytes] : files) {
    const std::string original = dir.Write("original-" + name, bytes);
    // Rewriting the Exif data alone moves other makers' notes and drops the
    // tags the record does not keep, which exiftool may warn about; the
    // KMETA writer must add nothing to that.
    const std::string baseline = dir.File("rewritten-" + name);
    ASSERT_EQ(test::PlainRewrite(original, baseline), XIF_OK) << name;
    for (bool ex : {false, true}) {
      SCOPED_TRACE(name + (ex ? " EX" : " plain"));
      std::vector<uint8_t> edited = bytes;
      ASSERT_EQ(test::PutRoot(&edited, ex, Root()), XIF_OK);
      const std::string written = dir.Write(std::string(ex ? "ex-" : "plain-") + name, edited);
      EXPECT_EQ(Warnings(written), Warnings(baseline));
      EXPECT_EQ(KeptValues(written), KeptValues(baseline));
      EXPECT_EQ(Decoded(written), Decoded(original));
      EXPECT_EQ(test::GetRoot(edited, ex).text, Root().text);
    }
  }
}

// A picture with a dependent image (MPF) and a KMETA segment behind the
// MPF segment: after a rewrite that changes the KMETA size, exiftool still
// extracts the dependent image from where the MP entry says it is.
TEST(KMetaInterop, TheDependentImageStaysWhereTheMpfSegmentSays) {
  if (!test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool missing";
  const std::vector<uint8_t> dependent = test::MinimalJpeg(8, 8);
  auto build = [&](uint32_t offset) {
    Bytes entries;
    entries.U32BE(0x20030000).U32BE(1000).U32BE(0).U16BE(2).U16BE(0);
    entries.U32BE(0x00020002).U32BE(static_cast<uint32_t>(dependent.size())).U32BE(offset).U16BE(0).U16BE(0);
    test::TiffBuilder mpf(ByteOrder::kBig);
    mpf.Ifd0().Undefined(45056, {'0', '1', '0', '0'}).Long(45057, 2).Undefined(45058, entries.data());
    test::JpegBuilder j;
    j.Soi().App1(test::SmallExif());
    const size_t mpf_at = j.size();
    j.Mpf(mpf.Build()).Raw(KMetaSegment().Directory(0).Entry(2, Bytes().Str("short")).End().Build().data());
    j.StandardDqt().Sof0(16, 16).StandardDht().Sos().GrayScan(16, 16).Eoi();
    const uint32_t at = static_cast<uint32_t>(j.size() - (mpf_at + 8));
    j.Raw(dependent);
    return std::make_pair(j.Build(), at);
  };
  const std::vector<uint8_t> original = build(build(0).second).first;
  test::TempDir dir;
  auto extracted = [&](const std::vector<uint8_t>& file, const std::string& name) {
    const std::string path = dir.Write(name, file);
    return test::RunCommand("exiftool -q -q -b -MPImage2 " + Quote(path) + " 2>/dev/null");
  };
  const std::string expected(dependent.begin(), dependent.end());
  ASSERT_EQ(extracted(original, "original.jpg"), expected);
  for (bool ex : {false, true}) {
    SCOPED_TRACE(ex ? "EX" : "plain");
    std::vector<uint8_t> edited = original;
    ASSERT_EQ(test::PutRoot(&edited, ex, Root()), XIF_OK);
    EXPECT_EQ(extracted(edited, ex ? "ex.jpg" : "plain.jpg"), expected);
  }
}

}  // namespace
}  // namespace molva
