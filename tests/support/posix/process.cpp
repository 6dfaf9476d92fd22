// process.cpp - running other programs from the tests (POSIX shells only).
#include <stdio.h>
#include <sys/wait.h>

#include <string>

#include "support/test_support.h"

namespace molva::test {

bool HaveProgram(const std::string& name) {
  int status = 0;
  // The answer is the exit status alone, as command -v exits with zero for a name the shell can
  // resolve. A shell that cannot be started leaves -1 and so also counts as absent.
  RunCommand("command -v " + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

std::string RunCommand(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status != nullptr) *status = -1;
    return output;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int rc = pclose(pipe);
  // pclose returns a wait status, not an exit code: exit 3 is reported as 3, death by a signal as
  // -1.
  if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return output;
}

}  // namespace molva::test
