// main.cpp - entry of the molva command-line tool: the global options, the
// command line parsed by CLI11 (each command declares its own options on a
// subcommand), help, and dispatch.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "molva.h"
#include "number_args.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace molva::cli {
namespace {

// The default file size limit, in the largest unit that divides it.
std::string DefaultSizeText() {
  // The loop divides by 1024 as long as nothing is lost: 104857600 becomes 102400 (K), then 100
  // (M), where it stops, giving "100M"; 1536 does not divide evenly and stays "1536".
  const uint64_t bytes = tool::DefaultMaxFileSize();
  const char* units = "KMG";
  int unit = -1;
  uint64_t value = bytes;
  // The bound on unit keeps the index inside "KMG", and the test for zero keeps a value of 0 from
  // being divided on up to "0G".
  while (unit < 2 && value != 0 && value % 1024 == 0) {
    value /= 1024;
    ++unit;
  }
  return std::to_string(value) + (unit < 0 ? "" : std::string(1, units[unit]));
}

// The stream is the caller's choice: help that was asked for goes to stdout, and the same text
// goes to stderr when the command is missing. The two values at the end fill %zu and %s in the
// order in which they stand in the text, so moving either line means moving its argument too.
void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: molva [options] COMMAND [ARGS...]\n"
               "       molva --help | --version | help COMMAND\n"
               "\n"
               "Reads, checks and edits the files of the camera line: Exif JPEG and TIFF,\n"
               "RIFF WAVE and AVI, QuickTime and combined picture-and-sound files.\n"
               "\n"
               "commands:\n");
  for (const CommandInfo& c : Commands()) std::fprintf(out, "  %-12s %s\n", c.name, c.summary);
  std::fprintf(out,
               "\n"
               "output options (before or after the command):\n"
               "  --json         an array of one JSON object per file (UTF-8; bytes that are\n"
               "                 not UTF-8 as \\udcXX)\n"
               "  --csv, --tsv   a header row, then one row per file\n"
               "  -p, --print TEMPLATE\n"
               "                 one line per file: $NAME or ${NAME} is a value of the file\n"
               "                 (a JSON member, \"outer.inner\" when nested; tags by name for\n"
               "                 molva tags; $FileName, $Directory), $$ a dollar sign\n"
               "  -q, --quiet    no progress line, no count of skipped files\n"
               "  --full         the read commands read every byte of every file, as the\n"
               "                 library's exports do (by default they read only the\n"
               "                 metadata, where it lies; see molva help tags)\n"
               "  -j, --jobs N   work on N files at once (default: the number of cores for\n"
               "                 lists of more than %zu files, else 1)\n"
               "  --max-file-size SIZE\n"
               "                 refuse files larger than SIZE bytes (K, M, G: times 1024,\n"
               "                 1024^2, 1024^3; default %s, at most 4294967295)\n"
               "  -h, --help     this text (molva help COMMAND: a command's options)\n"
               "  --version      the version of the tool and the library\n"
               "\n"
               "file lists (commands that take FILE...):\n"
               "  FILE           a file; a folder stands for its files of the camera's kinds\n"
               "                 (JPEG, TIFF, WAVE, AVI, QuickTime); - reads names from stdin\n"
               "  -r, --recursive  also the files in the folders' subfolders\n"
               "  --ext EXT      in folders, only files ending in .EXT (repeatable; * for all)\n"
               "  -@ LIST        the names in the file LIST, one a line (- for stdin)\n"
               "  Hidden files and, in folders, files of other kinds are skipped and counted.\n"
               "\n"
               "edits (commands that change files):\n"
               "  --force        accept what the edit would lose (see molva loss)\n"
               "  --dry-run      show what the edit would lose and write, and write nothing\n"
               "  --keep-time    the edited file keeps its modification time\n"
               "  --backup       keep the original as NAME_original\n"
               "\n"
               "conventions: a command's options follow its name, the output options may\n"
               "also stand before it; -- ends the options. A value follows its\n"
               "option as the next word or behind = (--set 6, --set=6). An option given\n"
               "twice is an error, except -t, --ext and -@, which collect.\n"
               "Results go to stdout, errors to stderr (FILE: code NAME: meaning: reason).\n"
               "\n"
               "exit status: 0 when every file succeeded, 1 when one failed (its result code\n"
               "is shown by number, name and meaning) or the output could not be written,\n"
               "2 for a bad command line.\n",
               kManyFiles, DefaultSizeText().c_str());
}

// Builds a second instance of the command on a CLI::App that never parses anything, because Define
// is the only place where the options are declared. The app and the command are created before
// options and so destroyed after it, which matters because the declarations point into both.
void PrintCommandHelp(const CommandInfo& info, FILE* out) {
  CLI::App app;
  std::unique_ptr<Command> command = info.make();
  Options options(&app, info.name);
  command->Define(options);
  std::fprintf(out, "usage: molva %s %s\n\n%s\n", info.name, options.UsageLine().c_str(), info.summary);
  const std::string help = options.OptionHelp();
  if (!help.empty()) std::fprintf(out, "\n%s", help.c_str());
  // An empty details string stands for no details and prints nothing; the pointer itself must not
  // be null.
  if (info.details[0] != '\0') std::fprintf(out, "\n%s\n", info.details);
}

class Help final : public Command {
  void Define(Options& o) override {
    o.OptionalArgument("COMMAND", &name_, "the command to describe", &given_);
  }
  int Run(Context& context) override {
    // Options::Finish has set given_ before Run is called, so a plain "molva help" is told apart
    // from one with a name without looking at the name's text.
    if (!given_) {
      PrintUsage(stdout);
      return kExitOk;
    }
    const CommandInfo* info = FindCommand(name_);
    if (info == nullptr) return Usage(context, "no command " + name_);
    PrintCommandHelp(*info, stdout);
    return kExitOk;
  }
  std::string name_;
  bool given_ = false;
};

class Codes final : public Command {
  void Define(Options&) override {}
  int Run(Context& context) override {
    std::vector<std::string> codes;
// The macro turns each entry of the result code list into its decimal text, so a code added to
// that list shows up here without a change. RunEach works on strings, which is why the callback
// turns the subject back into a number.
#define MOLVA_CODE_ITEM(value, name, meaning) codes.push_back(std::to_string(value));
    MOLVA_RESULT_CODES(MOLVA_CODE_ITEM)
#undef MOLVA_CODE_ITEM
    RunEach(context, codes, [](Report& report) {
      const auto code = static_cast<ResultCode>(std::stoul(report.subject()));
      // Text output is printed directly, while the other forms are built from the JSON value set
      // in the other branch.
      if (report.text()) {
        report.Print("%s\n", DescribeResult(code).c_str());
      } else {
        report.json() = ResultJson(code);
      }
    });
    return kExitOk;
  }
};

const Register<Help> kHelp{"help", "show the commands, or the usage of one", ""};
const Register<Codes> kCodes{"codes", "list the result codes with their names and meanings", ""};

// The tool works through lists of files, each loaded whole into a block of
// its size and, for an edit, rebuilt into a second block of about that
// size. glibc serves such blocks from fresh pages of the system and gives
// them back when they are freed, so each file of a list paid a page fault
// for every 4 KB twice over, most of the time of an edit of a 5 MB picture.
// Blocks up to 32 MB (glibc's largest threshold) now stay in the heap and
// serve the next file.
void KeepLargeBlocksForTheNextFile() {
#if defined(__GLIBC__)
  // Setting either threshold by hand also turns off glibc's own adjustment of both, so the two are
  // given together.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // Free memory at the top of the heap goes back to the system only once it exceeds 128 MB. With a
  // lower value the blocks kept by the line above could still be trimmed away between two files.
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

// An edit interrupted with Ctrl-C or killed with SIGTERM leaves no
// temporary file: where the file system has no unnamed files the
// temporary file has a name during the whole write, and it is removed
// before the signal takes its usual course.
void RemoveTempFilesAndStop(int signal_number) {
  // The files have to go first: once the default action runs, the process ends and nothing after
  // it is executed.
  tool::RemovePendingTempFiles();
  // With the default action restored, raise ends the process by the signal itself, so a calling
  // shell sees an interrupted command and not an ordinary exit status. Without this line raise
  // would lead back into this handler.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void RemoveTempFilesOnSignals() {
  for (int signal_number : {SIGINT, SIGTERM}) {
    // signal returns the previous setting. A signal that was ignored when the tool started, as
    // under nohup-like wrappers, is set back to ignored, so that the tool does not begin to die
    // from it.
    if (std::signal(signal_number, RemoveTempFilesAndStop) == SIG_IGN) std::signal(signal_number, SIG_IGN);
  }
}

// The global options, declared on the root of the command line.
struct Global {
  // Options::Finish writes these fields through the pointers given to DefineGlobal, so the object
  // must outlive the Options, and the values mean nothing before Finish has run.
  bool json = false, csv = false, tsv = false, quiet = false, full = false, help = false, version = false;
  std::string print_template;
  // Kept apart from the text because an empty template can be given too.
  bool has_template = false;
  // Stays 0 unless -j is given; a given value is at least 1.
  uint64_t jobs = 0;
  bool has_jobs = false;
  uint64_t max_file_size = 0;
  bool has_max_file_size = false;
};

// The help texts are empty because PrintUsage describes these options by hand; a new global option
// needs a line there as well.
void DefineGlobal(Options& o, Global* g) {
  o.Flag("--json", &g->json, "");
  o.Flag("--csv", &g->csv, "");
  o.Flag("--tsv", &g->tsv, "");
  o.Text("-p,--print", "TEMPLATE", &g->print_template, "", &g->has_template);
  o.Flag("-q,--quiet", &g->quiet, "");
  o.Flag("--full", &g->full, "");
  o.Number("-j,--jobs", "N", &g->jobs, 1, 256, "", &g->has_jobs);
  o.Value("--max-file-size", "SIZE", "", &g->has_max_file_size,
          [g](const std::string& option, const std::string& text) {
            // The limit applies after the unit is multiplied in: with 4294967295 as the largest
            // size, 3G and 4095M pass, while 4G is refused although its number is small.
            if (!ParseByteSize(text, tool::kLargestFileSize, &g->max_file_size)) {
              return option +
                     " takes a size of at most 4294967295 bytes (a number, or one with K, M or G), not \"" +
                     text + "\"";
            }
            // An empty string tells Finish that the value was accepted.
            return std::string();
          });
  o.Flag("-h,--help", &g->help, "");
  o.Flag("--version", &g->version, "");
  o.Check([g] {
    // Each bool counts as 0 or 1, so a sum above 1 means two output forms at once. The check runs
    // after all global options are stored, which makes their order on the line irrelevant.
    if (int{g->json} + int{g->csv} + int{g->tsv} + int{g->has_template} > 1)
      return std::string("--json, --csv, --tsv and --print exclude each other");
    return std::string();
  });
}

int Main(int argc, char** argv) {
  // "--" ends the options: what follows goes to the command as arguments
  // (CLI11 would hand it to the root of the line instead).
  std::vector<std::string> head, tail;
  bool after = false;
  for (int i = 1; i < argc; ++i) {
    // Only the first "--" is taken out; a later one is an argument like any other, so "-- -- x"
    // passes on "--" and "x".
    if (!after && std::strcmp(argv[i], "--") == 0) {
      after = true;
    } else {
      (after ? tail : head).emplace_back(argv[i]);
    }
  }

  CLI::App app("molva");
  // Without a name this removes CLI11's built-in help flag, which would otherwise claim --help
  // before the tool's own flag could.
  app.set_help_flag();
  // Unknown words are gathered in remaining() and do not raise an error, so the messages further
  // down can name them. This and the next setting are inherited by subcommands when they are
  // added, so they have to come before the loop.
  app.allow_extras();
  // An option that a command does not know is offered to the root, which lets --json and the other
  // global options stand behind the command.
  app.fallthrough();
  // One command; a later word that names a command is an argument.
  app.require_subcommand(0, 1);
  Global global;
  Options global_options(&app, "");
  DefineGlobal(global_options, &global);
  struct Entry {
    const CommandInfo* info;
    CLI::App* app;
    std::unique_ptr<Command> command;
    std::unique_ptr<Options> options;
    std::vector<std::string> positional;
  };
  std::vector<Entry> entries;
  // The reservation keeps the vector from growing in the loop. A reallocation would move the
  // entries and leave CLI11 with stale addresses of their positional lists.
  entries.reserve(Commands().size());
  for (const CommandInfo& info : Commands()) {
    // In place: CLI11 keeps the address of the positional list.
    Entry& e = entries.emplace_back(
        Entry{&info, app.add_subcommand(info.name, info.summary), info.make(), nullptr, {}});
    e.app->set_help_flag();
    // The options store into members of the command object, so both are kept in the entry until
    // Run has returned.
    e.options = std::make_unique<Options>(e.app, info.name);
    e.command->Define(*e.options);
    // Collects the bare words behind the command; Finish later assigns them to the arguments that
    // the command declared.
    e.app->add_option("arguments", e.positional);
  }

  Context context;
  // CLI11's parse for a vector takes the words from the back, so they are handed over reversed:
  // "tags -q a.jpg" goes in as a.jpg, -q, tags.
  std::vector<std::string> reversed(head.rbegin(), head.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    return Usage(context, e.what());
  }
  Entry* chosen = nullptr;
  for (Entry& e : entries) {
    if (e.app->parsed()) chosen = &e;
  }
  // The root declares no arguments of its own, hence the empty list. The fields of global are
  // filled in here, not by parse.
  std::string error = global_options.Finish({});
  if (!error.empty()) return Usage(context, error);
  if (chosen != nullptr) context.command = chosen->info->name;
  // Version and help come before the leftover words are looked at and before the command's own
  // Finish, so "molva tags --help" works without a FILE. With both flags given, the version wins.
  if (global.version) {
    std::printf("molva %d.%d.%d\n", MOLVA_VERSION_MAJOR, MOLVA_VERSION_MINOR, MOLVA_VERSION_PATCH);
    return OutputFailed() ? kExitFailed : kExitOk;
  }
  if (global.help) {
    if (chosen == nullptr) {
      PrintUsage(stdout);
    } else {
      PrintCommandHelp(*chosen->info, stdout);
    }
    return OutputFailed() ? kExitFailed : kExitOk;
  }
  // Because of fallthrough, words that a command did not recognize end up at the root as well.
  const std::vector<std::string> extras = app.remaining();
  if (chosen == nullptr) {
    if (extras.empty()) {
      PrintUsage(stderr);
      return kExitUsage;
    }
    const std::string& word = extras.front();
    // A lone "-" is not counted as an option, since commands take it as a name for stdin.
    return Usage(context, (word.size() > 1 && word[0] == '-' ? "unknown option " : "no command ") + word);
  }
  // Returns on its first pass, so only the first leftover is reported.
  for (const std::string& extra : extras) {
    if (extra.size() > 1 && extra[0] == '-') return Usage(context, "unknown option " + extra);
    return Usage(context, "unexpected argument \"" + extra + "\"");
  }
  // Words behind "--" follow those in front of it: "a.jpg -- -b.jpg" gives a.jpg and -b.jpg, and
  // the second is never read as an option.
  std::vector<std::string> positional = chosen->positional;
  positional.insert(positional.end(), tail.begin(), tail.end());
  error = chosen->options->Finish(positional);
  if (!error.empty()) return Usage(context, error);

  // The check in DefineGlobal lets at most one of these through, so the order of the tests decides
  // nothing.
  context.form = global.json           ? Form::kJson
                 : global.csv          ? Form::kCsv
                 : global.tsv          ? Form::kTsv
                 : global.has_template ? Form::kTemplate
                                       : Form::kText;
  context.print_template = global.print_template;
  context.quiet = global.quiet;
  context.full = global.full;
  // The cast loses nothing, as the option accepts at most 256.
  context.jobs = static_cast<unsigned>(global.jobs);
  context.jobs_given = global.has_jobs;
  // The limit is set outside the context and has to be in place before Run starts to read files.
  if (global.has_max_file_size) tool::SetMaxFileSize(global.max_file_size);

  int status = chosen->command->Run(context);
  // A failed write turns success into failure but leaves any other status as it is. EIO stands in
  // for the reason when errno holds none.
  if (OutputFailed()) {
    std::fprintf(stderr, "molva %s: the output cannot be written: %s\n", context.command,
                 std::strerror(errno != 0 ? errno : EIO));
    if (status == kExitOk) status = kExitFailed;
  }
  return status;
}

}  // namespace
}  // namespace molva::cli

int main(int argc, char** argv) {
  // Both settings come before Main, so that they are in force before the first file is loaded and
  // before an edit can create a temporary file.
  molva::cli::KeepLargeBlocksForTheNextFile();
  molva::cli::RemoveTempFilesOnSignals();
  return molva::cli::Main(argc, argv);
}
