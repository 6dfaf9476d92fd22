// tool_run.h - running the molva tool in the tests, with its stdout and
// stderr apart.
#pragma once

#include <string>

namespace molva::test {

struct ToolRun {
  int status = -1;
  std::string out;  // stdout
  std::string err;  // stderr
};

// Runs the shell command with stdin from /dev/null (unless the command
// redirects it), stdout and stderr caught apart.
ToolRun RunProgram(const std::string& command);

#ifdef MOLVA_CLI
// Runs "molva ARGS" (ARGS quoted for the shell by the caller).
inline ToolRun RunTool(const std::string& args) { return RunProgram(std::string(MOLVA_CLI) + " " + args); }
#endif

// A path in single quotes for the shell.
std::string Quoted(const std::string& path);

}  // namespace molva::test
