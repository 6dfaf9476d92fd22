// tool_run.cpp - running a program with stdout and stderr apart.
#include "support/tool_run.h"

#include <fstream>
#include <iterator>

#include "support/test_support.h"

namespace molva::test {

ToolRun RunProgram(const std::string& command) {
  TempDir dir;
  const std::string err = dir.File("stderr");
  ToolRun run;
  // stdin first, so that a redirection in the command wins.
  run.out = RunCommand("exec </dev/null 2>" + Quoted(err) + "; " + command, &run.status);
  std::ifstream in(err, std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

std::string Quoted(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace molva::test
