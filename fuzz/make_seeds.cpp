// make_seeds.cpp - writes the seeds of the fuzz targets, built from the
// test fixtures, into OUT/read, OUT/edit and OUT/wave, and adds the real
// camera files of the shared corpus when it is there.
//
//   molva_fuzz_seeds OUT
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fuzz_checks.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: molva_fuzz_seeds OUT\n");
    return 2;
  }
  const fs::path out = argv[1];
  using molva::test::Seed;
  const struct {
    const char* folder;
    std::vector<Seed> seeds;
  } targets[] = {
      {"read", molva::test::ReadSeeds()},
      {"edit", molva::test::EditSeeds()},
      {"wave", molva::test::WaveSeeds()},
  };
  // The corpus files go to the read and edit targets behind a choice byte
  // and zero argument bytes, one seed per export or edit (the fuzzer
  // mutates the choice byte anyway).
  std::vector<std::vector<uint8_t>> corpus;
  if (molva::test::HaveCorpus()) {
    for (const auto& entry : fs::directory_iterator(fs::path(molva::test::CorpusFile("")))) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".jpg" || ext == ".tiff") corpus.push_back(molva::test::ReadFile(entry.path().string()));
    }
  }
  size_t written = 0;
  for (const auto& target : targets) {
    const fs::path folder = out / target.folder;
    fs::create_directories(folder);
    for (const Seed& seed : target.seeds) {
      molva::test::WriteFile((folder / seed.name).string(), seed.bytes);
      ++written;
    }
    if (std::string(target.folder) == "wave") continue;
    for (size_t i = 0; i < corpus.size(); ++i) {
      molva::test::WriteFile((folder / ("corpus-" + std::to_string(i))).string(),
                             molva::test::FuzzInput(static_cast<uint8_t>(i), corpus[i]));
      ++written;
    }
  }
  std::printf("%zu seeds in %s\n", written, out.string().c_str());
  return 0;
}
