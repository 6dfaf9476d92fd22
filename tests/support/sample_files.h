// sample_files.h - one well-formed file of every container the library
// reads, built with the fixture builders: the starting points of the
// hostile-input, failure-injection and thread tests and the seeds of the
// fuzz targets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace molva::test {

enum class SampleKind { kJpeg, kTiff, kWave, kAvi, kQuickTime, kCombined };

struct SampleFile {
  std::string name;  // a DCF-style file name with the usual extension
  SampleKind kind;
  std::vector<uint8_t> bytes;  // the whole file
  // The image the memory forms get: the file itself, or for QuickTime the
  // loader's skeleton image.
  std::vector<uint8_t> image;
};

// A camera JPEG in both byte orders, one with KMETA and MPF segments, a
// YCbCr and an RGB TIFF, a WAVE, an AVI, a QuickTime movie and a combined
// picture-and-sound file.
const std::vector<SampleFile>& SampleFiles();

// Writes a sample's bytes to the named file and gives it one fixed
// last-write time, the same for every copy: the WAVE, AVI and date file
// forms report the file's time when the file has no date of its own.
void WriteSampleFile(const std::string& name, const std::vector<uint8_t>& bytes);

}  // namespace molva::test
