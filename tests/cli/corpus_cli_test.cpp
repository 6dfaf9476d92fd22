// The read commands over the folder of real camera files, through the real
// binary: each reports every camera file of the folder once, in JSON as in
// text; every file that fails is told on stderr, and the exit status says
// whether any did; and none of these well-formed files is answered with a
// bare "broken or not handled" result.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "support/test_support.h"
#include "support/tool_run.h"

namespace molva {
namespace {

using test::Quoted;
using test::RunTool;

TEST(CorpusCli, ReadCommandsReportEveryFileOnce) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  const std::string corpus = MOLVA_CORPUS_DIR;
  // The folder's camera files, by the extensions the tool takes from
  // folders.
  std::set<std::string> expected;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".jpg" || ext == ".tiff" || ext == ".tif") expected.insert(entry.path().filename().string());
  }
  ASSERT_FALSE(expected.empty());
  for (const char* command : {"tags", "info", "date", "check", "gps", "rotate", "memo", "serial", "makernote",
                              "related", "head", "kmeta", "loss", "distortion"}) {
    SCOPED_TRACE(command);
    const test::ToolRun run = RunTool(std::string("-q --json ") + command + " " + Quoted(corpus));
    ASSERT_LE(run.status, 1) << run.err;
    const nlohmann::json files = nlohmann::json::parse(run.out);
    ASSERT_TRUE(files.is_array());
    std::set<std::string> named;
    size_t failed = 0;
    for (const nlohmann::json& file : files) {
      const std::string name = std::filesystem::path(file["file"].get<std::string>()).filename().string();
      EXPECT_TRUE(named.insert(name).second) << name << " twice";
      const int code = file["result"]["code"].get<int>();
      if (code != 0) {
        ++failed;
        // check's verdict, whatever it is, is its result on stdout.
        if (std::string(command) != "check") {
          EXPECT_NE(run.err.find(file["file"].get<std::string>() + ": "), std::string::npos) << name;
        }
      }
    }
    EXPECT_EQ(named, expected);
    EXPECT_EQ(run.status, failed > 0 ? 1 : 0);
    size_t bare = 0;
    for (size_t from = 0, to; (to = run.err.find('\n', from)) != std::string::npos; from = to + 1) {
      const std::string line = run.err.substr(from, to - from);
      const bool format = line.find(": 37 XIF_ERR_FORMAT") != std::string::npos ||
                          line.find(": 42 XIF_ERR_NO_EXIF") != std::string::npos ||
                          line.find(": 44 XIF_WARN_TIFF") != std::string::npos;
      if (format) ++bare;
    }
    EXPECT_EQ(bare, 0u) << run.err;
    // The text form fails the same files.
    const test::ToolRun text = RunTool(std::string("-q ") + command + " " + Quoted(corpus));
    EXPECT_EQ(text.status, run.status);
    EXPECT_EQ(text.err, run.err);
  }
}

}  // namespace
}  // namespace molva
