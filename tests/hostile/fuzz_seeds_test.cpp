// The properties of the fuzz targets over their seeds (every export and
// edit on every sample file), over the real camera files, and over the
// inputs the fuzzers once failed on: so that the ordinary and the
// sanitized test runs check them without a fuzzer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fuzz_checks.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Seed;

void ExpectAllBehave(const std::vector<Seed>& seeds, std::string (*check)(const uint8_t*, size_t)) {
  ASSERT_FALSE(seeds.empty());
  for (const Seed& seed : seeds) {
    EXPECT_EQ(check(seed.bytes.data(), seed.bytes.size()), "") << seed.name;
  }
}

TEST(FuzzSeeds, ReadOnlyForms) { ExpectAllBehave(test::ReadSeeds(), &test::CheckReadInput); }
TEST(FuzzSeeds, Edits) { ExpectAllBehave(test::EditSeeds(), &test::CheckEditInput); }
TEST(FuzzSeeds, WaveFileWalk) { ExpectAllBehave(test::WaveSeeds(), &test::CheckWaveFileInput); }
TEST(FuzzSeeds, DibReaders) { ExpectAllBehave(test::DibSeeds(), &test::CheckDibInput); }

TEST(FuzzSeeds, CorpusFilesThroughEveryExportAndEdit) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  for (const char* name :
       {"Canon_40D.jpg", "Fujifilm_FinePix_E500.jpg", "Nikon_D70.jpg", "Olympus_C8080WZ.jpg",
        "Pentax_K10D.jpg", "gps_DSCN0010.jpg", "xmp_BlueSquare.jpg", "xmp_no_exif.jpg",
        "invalid_image01551.jpg", "tiff_Arbitro.tiff", "tiff_Tless0.tiff"}) {
    const std::vector<uint8_t> file = test::ReadFile(test::CorpusFile(name));
    for (int choice = 0; choice < 32; ++choice) {
      const std::vector<uint8_t> input = test::FuzzInput(static_cast<uint8_t>(choice), file);
      EXPECT_EQ(test::CheckReadInput(input.data(), input.size()), "") << name << " read " << choice;
      EXPECT_EQ(test::CheckEditInput(input.data(), input.size()), "") << name << " edit " << choice;
    }
  }
}

}  // namespace
}  // namespace molva
