// make_seeds.cpp - writes the seeds of the fuzz targets, built from the
// test fixtures, into OUT/read, OUT/edit, OUT/wave, OUT/jpeg, OUT/mmr and
// OUT/dib, and adds the real camera files of the shared corpus when it is
// there.
//
//   molva_fuzz_seeds OUT
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fuzz_checks.h"
#include "support/mmr_builder.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A small JPEG stream from the library's own encoder, behind the scale
// byte of the jpeg target.
std::vector<uint8_t> JpegSeed(uint32_t width, uint32_t height, uint8_t scale_byte) {
  const std::vector<uint8_t> stream = molva::test::JpegOfDib(molva::test::NaturalDib(width, height), 2000);
  if (stream.empty()) return {};
  std::vector<uint8_t> seed = {scale_byte};
  seed.insert(seed.end(), stream.begin(), stream.end());
  return seed;
}

// A T.6 page behind the mmr target's five bytes (width and height, the
// scale byte).
std::vector<uint8_t> MmrSeed(uint32_t width, uint32_t height, bool drawn, uint8_t scale_byte) {
  std::vector<uint8_t> seed = {static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                               static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8), scale_byte};
  const std::vector<uint8_t> page = molva::test::EncodeT6(width, height, [&](uint32_t x, uint32_t y) {
    return drawn && molva::test::DrawnPagePixel(x, y, width, height);
  });
  seed.insert(seed.end(), page.begin(), page.end());
  return seed;
}

}  // namespace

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
      {"jpeg", {{"natural-64x48", JpegSeed(64, 48, 0)}, {"natural-33x17-eighth", JpegSeed(33, 17, 8)}}},
      {"mmr",
       {{"white-full", MmrSeed(40, 12, false, 0)},
        {"white-eighth", MmrSeed(40, 12, false, 8)},
        {"drawn-full", MmrSeed(120, 64, true, 0)},
        {"drawn-quarter", MmrSeed(120, 64, true, 4)}}},
      {"dib", molva::test::DibSeeds()},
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
    if (std::string(target.folder) != "read" && std::string(target.folder) != "edit") continue;
    for (size_t i = 0; i < corpus.size(); ++i) {
      molva::test::WriteFile((folder / ("corpus-" + std::to_string(i))).string(),
                             molva::test::FuzzInput(static_cast<uint8_t>(i), corpus[i]));
      ++written;
    }
  }
  std::printf("%zu seeds in %s\n", written, out.string().c_str());
  return 0;
}
