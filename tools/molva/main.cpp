// main.cpp - entry of the molva command-line tool: global options and
// dispatch to the registered commands.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "core/loader.h"
#include "molva.h"
#include "number_args.h"
#include "platform/platform.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace molva::cli {
namespace {

// The default file size limit, in the largest unit that divides it.
std::string DefaultSizeText() {
  const uint64_t bytes = DefaultMaxFileSize();
  const char* units = "KMG";
  int unit = -1;
  uint64_t value = bytes;
  while (unit < 2 && value != 0 && value % 1024 == 0) {
    value /= 1024;
    ++unit;
  }
  return std::to_string(value) + (unit < 0 ? "" : std::string(1, units[unit]));
}

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: molva [--json] COMMAND [ARGS...]\n"
               "       molva --help | --version | help COMMAND\n"
               "\n"
               "Reads, checks and edits the files of the camera line: Exif JPEG and TIFF,\n"
               "RIFF WAVE and AVI, QuickTime and combined picture-and-sound files.\n"
               "\n"
               "commands:\n");
  for (const Command& c : Commands()) {
    std::fprintf(out, "  %-12s %s\n", c.name, c.summary);
  }
  std::fprintf(out,
               "\n"
               "options:\n"
               "  --json       machine-readable output (JSON) where a command has it\n"
               "  --max-file-size SIZE\n"
               "               refuse files larger than SIZE bytes (K, M, G: times 1024,\n"
               "               1024^2, 1024^3; default %s, at most 4294967295)\n"
               "  --help       this text\n"
               "  --version    the version of the tool and the library\n"
               "\n"
               "exit status: 0 when every operation succeeded, 1 when one returned a\n"
               "result code other than 0 (the code is shown by number, name and meaning),\n"
               "2 for a bad command line.\n",
               DefaultSizeText().c_str());
}

int RunHelp(Context& context, Args& args) {
  std::vector<std::string> names;
  if (!args.Finish(&names)) return kExitUsage;
  if (names.empty()) {
    PrintUsage(context.out);
    return kExitOk;
  }
  for (const std::string& name : names) {
    const Command* c = FindCommand(name);
    if (c == nullptr) {
      std::fprintf(context.err, "molva: no command %s\n", name.c_str());
      return kExitUsage;
    }
    std::fprintf(context.out, "usage: molva %s %s\n\n%s\n", c->name, c->usage, c->summary);
    if (c->details[0] != '\0') std::fprintf(context.out, "\n%s\n", c->details);
  }
  return kExitOk;
}

int RunCodes(Context& context, Args& args) {
  if (!args.Finish(nullptr)) return kExitUsage;
  if (context.json) {
    Json json(context.out);
    json.BeginArray();
#define MOLVA_CODE_JSON(value, name, meaning) json.Result(value);
    MOLVA_RESULT_CODES(MOLVA_CODE_JSON)
#undef MOLVA_CODE_JSON
    json.EndArray();
    json.Finish();
    return kExitOk;
  }
#define MOLVA_CODE_TEXT(value, name, meaning) \
  std::fprintf(context.out, "%s\n", DescribeResult(value).c_str());
  MOLVA_RESULT_CODES(MOLVA_CODE_TEXT)
#undef MOLVA_CODE_TEXT
  return kExitOk;
}

// The tool works through lists of files, each loaded whole into a block of
// its size and, for an edit, rebuilt into a second block of about that
// size. glibc serves such blocks from fresh pages of the system and gives
// them back when they are freed, so each file of a list paid a page fault
// for every 4 KB twice over, most of the time of an edit of a 5 MB picture.
// Blocks up to 32 MB (glibc's largest threshold) now stay in the heap and
// serve the next file.
void KeepLargeBlocksForTheNextFile() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

// An edit interrupted with Ctrl-C or killed with SIGTERM leaves no
// temporary file: where the file system has no unnamed files the
// temporary file has a name during the whole write, and it is removed
// before the signal takes its usual course.
void RemoveTempFilesAndStop(int signal_number) {
  molva::platform::RemovePendingTempFiles();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void RemoveTempFilesOnSignals() {
  for (int signal_number : {SIGINT, SIGTERM}) {
    if (std::signal(signal_number, RemoveTempFilesAndStop) == SIG_IGN) std::signal(signal_number, SIG_IGN);
  }
}

const Register kHelp{{"help", "[COMMAND...]", "show the commands, or the usage of one", "", &RunHelp}};
const Register kCodes{
    {"codes", "[--json]", "list the result codes with their names and meanings", "", &RunCodes}};

}  // namespace
}  // namespace molva::cli

int main(int argc, char** argv) {
  using namespace molva::cli;
  KeepLargeBlocksForTheNextFile();
  RemoveTempFilesOnSignals();
  Context context;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) rest.emplace_back(argv[i]);

  // Global options stand before the command.
  size_t i = 0;
  for (; i < rest.size(); ++i) {
    const std::string& a = rest[i];
    if (a == "--json") {
      context.json = true;
    } else if (a == "--max-file-size") {
      uint64_t limit = 0;
      if (i + 1 == rest.size() || !ParseByteSize(rest[i + 1], molva::kLargestFileSize, &limit)) {
        std::fprintf(stderr, "molva: --max-file-size needs a size of at most 4294967295 bytes (K, M or G)\n");
        return kExitUsage;
      }
      molva::SetMaxFileSize(limit);
      ++i;
    } else if (a == "--help" || a == "-h") {
      PrintUsage(stdout);
      return kExitOk;
    } else if (a == "--version") {
      std::printf("molva %d.%d.%d\n", MOLVA_VERSION_MAJOR, MOLVA_VERSION_MINOR, MOLVA_VERSION_PATCH);
      return kExitOk;
    } else {
      break;
    }
  }
  if (i == rest.size()) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const Command* command = FindCommand(rest[i]);
  if (command == nullptr) {
    std::fprintf(stderr, "molva: no command %s (see molva --help)\n", rest[i].c_str());
    return kExitUsage;
  }
  std::vector<std::string> command_args(rest.begin() + static_cast<long>(i) + 1, rest.end());
  Args args(command_args);
  if (args.Flag("json")) context.json = true;  // also accepted after the command
  if (args.Flag("help")) {
    std::fprintf(stdout, "usage: molva %s %s\n\n%s\n", command->name, command->usage, command->summary);
    if (command->details[0] != '\0') std::fprintf(stdout, "\n%s\n", command->details);
    return kExitOk;
  }
  return command->run(context, args);
}
