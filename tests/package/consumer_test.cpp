// Installs the build into a temporary prefix and uses it the way a C
// developer would: checks the installed layout, then builds the documented
// example program (doc/example) against the installation, once through
// pkg-config and once through find_package(molva), and runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "molva.h"
#include "support/camera_files.h"
#include "support/test_support.h"

namespace molva {
namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Runs a shell command with its error output folded into the output.
std::string Shell(const std::string& command, int* status) {
  return test::RunCommand(command + " 2>&1", status);
}

std::string Version() {
  return std::to_string(MOLVA_VERSION_MAJOR) + "." + std::to_string(MOLVA_VERSION_MINOR) + "." +
         std::to_string(MOLVA_VERSION_PATCH);
}

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = test::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

std::string ExampleDir() { return std::string(MOLVA_SOURCE_DIR) + "/doc/example"; }

class InstalledTree : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = dir_.File("prefix");
    int status = -1;
    std::string out = Shell(
        Quote(MOLVA_CMAKE_COMMAND) + " --install " + Quote(MOLVA_BINARY_DIR) + " --prefix " + Quote(prefix_),
        &status);
    ASSERT_EQ(status, 0) << out;
  }

  std::string In(const std::string& dir, const std::string& name = "") const {
    return prefix_ + "/" + dir + (name.empty() ? "" : "/" + name);
  }

  // A sanitized library cannot be loaded by a program built without the
  // sanitizer, so the example programs are built only in plain builds.
  static bool PlainBuild() { return MOLVA_SANITIZED_BUILD == 0; }

  // Runs the example program on a camera JPEG, on a JPEG cut before its
  // scan, and on a missing file.
  void ExpectExampleRuns(const std::string& program, const std::string& environment) {
    struct Row {
      const char* what;
      std::vector<uint8_t> bytes;  // empty: no file
      int status;
      std::string output;
    };
    const Row rows[] = {
        {"camera JPEG", test::CameraJpeg().Build(), 0, "result 0, recorded 2004-03-07 09:05:02\n"},
        {"JPEG without a scan",
         {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xD9},  // SOI, DQT (length 4), EOI
         1,
         "result 2, recorded 0000-00-00 00:00:00\n"},
        {"missing file", {}, 1, "result 1, recorded 0000-00-00 00:00:00\n"},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      std::string file = dir_.File("KIMG0001.JPG");
      fs::remove(file);
      if (!row.bytes.empty()) test::WriteFile(file, row.bytes);
      int status = -1;
      std::string out = Shell(environment + " " + Quote(program) + " " + Quote(file), &status);
      EXPECT_EQ(status, row.status) << out;
      EXPECT_EQ(out.substr(0, row.output.size()), row.output);
    }
  }

  test::TempDir dir_;
  std::string prefix_;
};

TEST_F(InstalledTree, LaysOutTheFiles) {
  const std::string lib = MOLVA_INSTALL_LIBDIR;
  const std::string doc = MOLVA_INSTALL_DOCDIR;
  const std::string files[] = {
      In(MOLVA_INSTALL_BINDIR, "molva"),
      In(MOLVA_INSTALL_INCLUDEDIR, "molva.h"),
      In(lib, "libmolva.so." + Version()),
      In(lib, "pkgconfig/molva.pc"),
      In(lib, "cmake/molva/molva-config.cmake"),
      In(lib, "cmake/molva/molva-config-version.cmake"),
      In(lib, "cmake/molva/molva-targets.cmake"),
      In(MOLVA_INSTALL_MANDIR, "man1/molva.1"),
      In(doc, "README.md"),
      In(doc, "usage.md"),
      In(doc, "example/example.c"),
      In(doc, "example/CMakeLists.txt"),
  };
  for (const std::string& file : files) EXPECT_TRUE(fs::is_regular_file(file)) << file << " is not installed";

  // The development link leads to the soname, which leads to the library
  // file (whose name carries the version of molva.h).
  std::string soname = "libmolva.so." + std::to_string(MOLVA_VERSION_MAJOR);
  ASSERT_TRUE(fs::is_symlink(In(lib, "libmolva.so")));
  EXPECT_EQ(fs::read_symlink(In(lib, "libmolva.so")).string(), soname);
  ASSERT_TRUE(fs::is_symlink(In(lib, soname)));
  EXPECT_EQ(fs::read_symlink(In(lib, soname)).string(), "libmolva.so." + Version());

  // Files made for the installation name it and carry the version.
  std::string pc = ReadText(In(lib, "pkgconfig/molva.pc"));
  EXPECT_NE(pc.find("prefix=" + prefix_ + "\n"), std::string::npos) << pc;
  EXPECT_NE(pc.find("Version: " + Version() + "\n"), std::string::npos) << pc;
  std::string man = ReadText(In(MOLVA_INSTALL_MANDIR, "man1/molva.1"));
  EXPECT_NE(man.find("\"molva " + Version() + "\""), std::string::npos);
  EXPECT_EQ(man.find('@'), std::string::npos) << "a placeholder is left in the installed manual page";

  int status = -1;
  std::string out = Shell(Quote(In(MOLVA_INSTALL_BINDIR, "molva")) + " --version", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "molva " + Version() + "\n");
}

TEST_F(InstalledTree, ExampleBuildsWithPkgConfig) {
  if (!PlainBuild()) GTEST_SKIP() << "sanitized build";
  if (!test::HaveProgram("pkg-config")) GTEST_SKIP() << "pkg-config is not installed";
  // Only the installation's own folder is searched, so an installed system
  // copy cannot stand in for it.
  std::string pkg_config =
      "PKG_CONFIG_LIBDIR=" + Quote(In(MOLVA_INSTALL_LIBDIR, "pkgconfig")) + " pkg-config";
  int status = -1;
  std::string flags = Shell(pkg_config + " --cflags --libs molva", &status);
  ASSERT_EQ(status, 0) << flags;
  EXPECT_NE(flags.find("-I" + In(MOLVA_INSTALL_INCLUDEDIR)), std::string::npos) << flags;
  EXPECT_NE(flags.find("-lmolva"), std::string::npos) << flags;

  std::string program = dir_.File("example");
  std::string out = Shell(Quote(MOLVA_C_COMPILER) + " -std=c11 -Wall -Wextra -Werror -pedantic " +
                              Quote(ExampleDir() + "/example.c") + " $(" + pkg_config +
                              " --cflags --libs molva) -o " + Quote(program),
                          &status);
  ASSERT_EQ(status, 0) << out;
  ExpectExampleRuns(program, "LD_LIBRARY_PATH=" + Quote(In(MOLVA_INSTALL_LIBDIR)));
}

TEST_F(InstalledTree, ExampleBuildsWithFindPackage) {
  if (!PlainBuild()) GTEST_SKIP() << "sanitized build";
  std::string build = dir_.File("build");
  int status = -1;
  std::string out =
      Shell(Quote(MOLVA_CMAKE_COMMAND) + " -S " + Quote(ExampleDir()) + " -B " + Quote(build) + " -G " +
                Quote(MOLVA_CMAKE_GENERATOR) + " -DCMAKE_MAKE_PROGRAM=" + Quote(MOLVA_MAKE_PROGRAM) +
                " -DCMAKE_C_COMPILER=" + Quote(MOLVA_C_COMPILER) +
                " -DCMAKE_C_FLAGS='-Wall -Wextra -Werror' -DCMAKE_PREFIX_PATH=" + Quote(prefix_),
            &status);
  ASSERT_EQ(status, 0) << out;
  std::string cache = test::RunCommand("grep '^molva_DIR:' " + Quote(build + "/CMakeCache.txt"));
  EXPECT_EQ(cache, "molva_DIR:PATH=" + In(MOLVA_INSTALL_LIBDIR, "cmake/molva") + "\n");
  out = Shell(Quote(MOLVA_CMAKE_COMMAND) + " --build " + Quote(build), &status);
  ASSERT_EQ(status, 0) << out;
  // CMake links the program with the installed library's folder as its
  // run path.
  ExpectExampleRuns(build + "/example", "");
}

// The README and the usage guide show the example as it is built above.
TEST(Documents, ShowTheExampleThatIsBuilt) {
  struct Row {
    const char* document;
    const char* fence;
    const char* example;
  };
  const Row rows[] = {
      {"README.md", "```c\n", "doc/example/example.c"},
      {"doc/usage.md", "```cmake\n", "doc/example/CMakeLists.txt"},
  };
  const std::string source = MOLVA_SOURCE_DIR;
  for (const Row& row : rows) {
    std::string block = row.fence + ReadText(source + "/" + row.example) + "```\n";
    EXPECT_NE(ReadText(source + "/" + row.document).find(block), std::string::npos)
        << row.document << " must show " << row.example << " exactly as it stands, in a " << row.fence
        << "block";
  }
}

}  // namespace
}  // namespace molva
