// Tests of the command-line frame: help, version, result codes, exit status.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace molva {
namespace {

// Runs the command-line program as a child process and checks its exit status and printed text.
// The helper joins stderr to stdout, so usage and error messages land in the same string as normal
// output.
std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

TEST(Cli, HelpListsCommands) {
  int status = -1;
  std::string out = Molva("--help", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("commands:"), std::string::npos);
  EXPECT_NE(out.find("codes"), std::string::npos);
  EXPECT_NE(out.find("exit status"), std::string::npos);
}

TEST(Cli, Version) {
  int status = -1;
  std::string out = Molva("--version", &status);
  EXPECT_EQ(status, 0);
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  EXPECT_EQ(out.rfind("molva ", 0), 0u);
}

TEST(Cli, CodesShowNumberNameAndMeaning) {
  int status = -1;
  std::string out = Molva("codes", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("37 XIF_ERR_FORMAT: the file's structure is broken"), std::string::npos);
  out = Molva("--json codes", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("{\"code\":84,\"name\":\"XIF_ERR_UNSUPPORTED\""), std::string::npos);
}

// No command, an unknown command and an unknown option all end with status 2.
TEST(Cli, UsageErrors) {
  int status = -1;
  Molva("", &status);
  EXPECT_EQ(status, 2);
  Molva("no-such-command", &status);
  EXPECT_EQ(status, 2);
  Molva("codes --bogus", &status);
  EXPECT_EQ(status, 2);
}

}  // namespace
}  // namespace molva
