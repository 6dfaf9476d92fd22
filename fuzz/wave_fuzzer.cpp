// wave_fuzzer.cpp - libFuzzer entry point: the WAVE walk with on-demand loading from a file. The
// properties are those of CheckWaveFileInput (tests/support/fuzz_checks.h); a
// violated one aborts with its description.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = molva::test::CheckWaveFileInput(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "property violated: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
