// cli.h - the frame of the molva command-line tool: the command registry,
// the declaration and parsing of options (CLI11), and the reports of the
// items a command works on (files, folders), written in the order of the
// command line as text, JSON or rows.
//
// A command is a class with its options as members:
//
//   class Rotate final : public Command {
//     void Define(Options& o) override {
//       o.Number("--set", "N", &set_, 1, 8, "write N into every file", &has_set_);
//       o.Edits(&edit_);
//       o.Inputs(&inputs_);
//     }
//     int Run(Context& context) override {
//       return RunEach(context, inputs_, [&](Report& report) { ... });
//     }
//   };
//   const Register<Rotate> kRotate{"rotate", "show or set the orientation of pictures", "details"};
//
// The conventions every command follows (the frame enforces them):
//  - "--" ends the options; "--opt=value" and "--opt value" both work; an
//    option given twice is a usage error, except the options that collect
//    (-t, --ext, -@); an unknown option or argument is named;
//  - exit status 0 when every item succeeded, 1 when one failed (or stdout
//    could not be written), 2 for a bad command line;
//  - stdout holds only results; per-item errors go to stderr by result
//    code, name and meaning, with the item's name and the system's reason;
//  - the items' output comes in the order of the command line, also when
//    they run on several threads (-j).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "library.h"
#include "molva.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace molva::cli {

// The JSON of one item: members in the order they are set.
using Json = nlohmann::ordered_json;

// Exit status of the tool.
inline constexpr int kExitOk = 0;      // every item succeeded
inline constexpr int kExitFailed = 1;  // some item failed, or the output could not be written
inline constexpr int kExitUsage = 2;   // bad command line

// How the items are written.
enum class Form {
  kText,      // lines for people
  kJson,      // --json: an array of one object per item
  kCsv,       // --csv: a header row, then one row per item
  kTsv,       // --tsv: the same with tabs
  kTemplate,  // -p TEMPLATE: one line per item from the template
};

// The options of the whole run, given before or after the command.
struct Context {
  const char* command = "";  // the command's name, for messages
  Form form = Form::kText;
  std::string print_template;  // -p
  bool quiet = false;          // -q: no progress line, no count of skipped files
  unsigned jobs = 0;           // -j: threads for a list; 0: chosen by its length
  bool jobs_given = false;
  bool full = false;  // --full: the read commands read whole files, as the library's exports do

  // Text lines are wanted (otherwise each item's JSON object, from which
  // the rows are also made).
  bool text() const { return form == Form::kText; }
  bool json() const { return form == Form::kJson; }
};

// A usage error: "molva CMD: message (see molva help CMD)" on stderr, and
// the exit status for it.
int Usage(const Context& context, const std::string& message);

// The file-list arguments of a command that works on files: names, folders
// (their files; with -r their subfolders' too), "-" (names read from
// stdin, one per line), -@ LIST (names read from the file LIST, or "-").
struct Inputs {
  std::vector<std::string> arguments;   // as given
  std::vector<std::string> lists;       // -@
  std::vector<std::string> extensions;  // --ext, lower case without the point; "*" for every file
  bool recursive = false;
};

// The options of every editing command.
struct EditOptions {
  bool force = false;      // --force: accept the losses the report lists
  bool dry_run = false;    // --dry-run: show the report and the new value, write nothing
  bool keep_time = false;  // --keep-time: the file keeps its modification time
  bool backup = false;     // --backup: the original is kept as NAME_original
};

// The declaration of a command's options and arguments. Names are given
// as CLI11 takes them: "--set", "-t,--tag". Each value is checked when the
// command line is parsed; a bad one is a usage error that says what is
// allowed.
class Options {
 public:
  Options(CLI::App* app, std::string command);
  ~Options();
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;

  void Flag(const char* names, bool* value, const char* help);
  void Text(const char* names, const char* meta, std::string* value, const char* help, bool* given = nullptr);
  // A decimal number (or 0x hexadecimal) from min to max.
  template <class T>
  void Number(const char* names, const char* meta, T* value, uint64_t min, uint64_t max, const char* help,
              bool* given = nullptr) {
    Value(names, meta, help, given, [=](const std::string& option, const std::string& text) {
      uint64_t number = 0;
      std::string error = NumberValue(option, text, min, max, &number);
      if (error.empty()) *value = static_cast<T>(number);
      return error;
    });
  }
  // An option with one value, stored by store(option name, text), which
  // answers "" or what is wrong with the value.
  using Store = std::function<std::string(const std::string& option, const std::string& text)>;
  void Value(const char* names, const char* meta, const char* help, bool* given, Store store);
  // One of the words (compared without regard to case; the value is the
  // word as listed).
  void Choice(const char* names, const char* meta, std::string* value, std::vector<std::string> words,
              const char* help, bool* given = nullptr);
  // A number from the list.
  template <class T>
  void OneOf(const char* names, const char* meta, T* value, std::vector<uint64_t> allowed, const char* help,
             bool* given = nullptr) {
    Value(names, meta, help, given, [=](const std::string& option, const std::string& text) {
      uint64_t number = 0;
      std::string error = NumberValue(option, text, 0, UINT64_MAX, &number);
      for (uint64_t a : allowed) {
        if (error.empty() && a == number) {
          *value = static_cast<T>(number);
          return std::string();
        }
      }
      return option + " is " + ListOf(allowed) + ", not \"" + text + "\"";
    });
  }
  // An option that may be given several times: every value, in order.
  void Collect(const char* names, const char* meta, std::vector<std::string>* values, const char* help);
  // A check made after parsing: an empty answer, or the usage error.
  void Check(std::function<std::string()> check);
  // At most one of the options (by name and whether it was given).
  void Exclusive(std::vector<std::pair<const char*, const bool*>> options);
  // The option `needing` only with `needed`.
  void Needs(const char* needing, const bool* given, const char* needed, const bool* needed_given);

  // Positional arguments, in the order they are declared: required ones,
  // then optional ones, then at most one list.
  void Argument(const char* meta, std::string* value, const char* help);
  void OptionalArgument(const char* meta, std::string* value, const char* help, bool* given = nullptr);
  // One or more names, taken as they stand.
  void Names(const char* meta, std::vector<std::string>* values, const char* help);
  // FILE... with folders, "-", -r, --ext and -@ (see Inputs).
  void Inputs(struct Inputs* inputs);
  // --force, --dry-run, --keep-time, --backup.
  void Edits(EditOptions* edit);

  // After CLI11 has parsed the line: the values checked and stored, the
  // positional arguments distributed. "" or the usage error.
  std::string Finish(const std::vector<std::string>& positional);

  // For "molva help NAME": the usage line's arguments and the option list.
  std::string UsageLine() const;
  std::string OptionHelp() const;

 private:
  struct Declared;
  struct Positional;
  static std::string ListOf(const std::vector<uint64_t>& numbers);
  static std::string NumberValue(const std::string& option, const std::string& text, uint64_t min,
                                 uint64_t max, uint64_t* value);
  Declared& Add(const char* names, const char* meta, const char* help, bool flag, bool collect);

  CLI::App* app_;
  std::string command_;
  std::vector<std::unique_ptr<Declared>> declared_;
  std::vector<Positional> positional_;
  std::vector<std::function<std::string()>> checks_;
};

class Command {
 public:
  virtual ~Command() = default;
  // Declares the options and arguments.
  virtual void Define(Options& options) = 0;
  // Runs with the parsed values: the exit status.
  virtual int Run(Context& context) = 0;
};

struct CommandInfo {
  const char* name;
  const char* summary;  // one line
  const char* details;  // more lines for "molva help NAME", or ""
  std::unique_ptr<Command> (*make)();
};

void RegisterCommand(const CommandInfo& info);
const std::vector<CommandInfo>& Commands();  // sorted by name
const CommandInfo* FindCommand(const std::string& name);

// Adds a command to the registry at static-initialisation time.
template <class C>
struct Register {
  Register(const char* name, const char* summary, const char* details) {
    RegisterCommand(
        {name, summary, details, []() -> std::unique_ptr<Command> { return std::make_unique<C>(); }});
  }
};

// ---------------------------------------------------------------------------
// Results in words.
// ---------------------------------------------------------------------------

// "37 XIF_ERR_FORMAT: the file's structure is broken, ..."
std::string DescribeResult(ResultCode code);
// The system's reason for a failed load or write on this thread that gave
// the code ("No space left on device"), or "" when the code has none.
std::string FailureReason(ResultCode code);
// DescribeResult with the reason behind it.
std::string DescribeFailure(ResultCode code);
// {"code": n, "name": "...", "meaning": "..."}, with "reason" where
// FailureReason has one.
Json ResultJson(ResultCode code);

// ---------------------------------------------------------------------------
// The report of one item.
// ---------------------------------------------------------------------------
class Report {
 public:
  Report(const Context& context, std::string subject);

  const std::string& subject() const { return subject_; }
  // The run has more than this one item (so text without the item's name
  // on each line needs a heading).
  bool many() const { return many_; }
  void set_many(bool many) { many_ = many; }
  const Context& context() const { return *context_; }
  // Text lines are wanted; otherwise the JSON object.
  bool text() const { return context_->text(); }

  // A line (or lines) of the result for stdout, in the text form.
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Append(const std::string& text) { out_ += text; }
  // A message for stderr (a newline is added).
  void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The item failed without a message of its own.
  void Failed() { ok_ = false; }
  bool ok() const { return ok_; }
  // A failed result: "SUBJECT: 37 XIF_ERR_FORMAT: ...: reason" on stderr
  // (the reason taken now, on this thread), and the item failed. 0 does
  // nothing.
  void Fail(ResultCode code);
  void Fail(const std::string& name, ResultCode code);  // about another file than the subject

  // The item's JSON object.
  Json& json() { return json_; }
  // A named value for --csv, --tsv and -p. Without any, the rows are made
  // from the JSON object (nested members as "outer.inner").
  void Field(const std::string& name, const std::string& value) { fields_.emplace_back(name, value); }

  // For the frame.
  std::string& out() { return out_; }
  std::string& err() { return err_; }
  std::vector<std::pair<std::string, std::string>>& fields() { return fields_; }
  // Why the item's file is one the command does not handle, when Fail
  // found that out ("" otherwise); the writer adds it to the JSON result.
  const std::string& not_handled() const { return not_handled_; }

 private:
  const Context* context_;
  std::string subject_;
  std::string not_handled_;
  std::string out_;
  std::string err_;
  Json json_ = Json::object();
  std::vector<std::pair<std::string, std::string>> fields_;
  bool ok_ = true;
  bool many_ = false;
};

// Writes the reports of a run in the order given, in the form the context
// asks for, with the progress line on a terminal: for commands that run
// their items themselves (in worker processes). RunEach uses it.
class ReportWriter {
 public:
  ReportWriter(const Context& context, size_t items);
  void Write(Report& report);
  // Redraws the progress line when it is due.
  void Tick();
  // Ends the output: the exit status (kExitOk when every report was ok).
  int Finish();

 private:
  using Clock = std::chrono::steady_clock;
  using Fields = std::vector<std::pair<std::string, std::string>>;
  void EraseProgress();
  void WriteRows();

  const Context& context_;
  const size_t items_;
  int progress_ = -1;  // whether the line is shown: -1 until the first item is written
  const Clock::time_point start_;
  Clock::time_point drawn_{};
  bool shown_ = false;
  size_t done_ = 0;
  size_t failed_ = 0;
  std::vector<Fields> rows_;
};

// Whether a command's items may run on several threads.
enum class Threads { kAllowed, kOne };

// Runs one(report) for each item, on -j threads where allowed (by default
// as many as the machine has cores for lists of more than kManyFiles
// items), and writes the reports in the order of the items: text lines,
// one JSON array, or rows. A progress line runs on stderr when it is a
// terminal and the list takes longer than a second (not with -q). The exit
// status: kExitOk when every report is ok.
inline constexpr size_t kManyFiles = 300;
int RunEach(Context& context, const std::vector<std::string>& items, const std::function<void(Report&)>& one,
            Threads threads = Threads::kAllowed);
// The same over the files of a file list (folders listed, lists read);
// names that cannot be listed or read are failed items.
int RunEach(Context& context, const Inputs& inputs, const std::function<void(Report&)>& one,
            Threads threads = Threads::kAllowed);
// One item.
int RunOne(Context& context, const std::string& item, const std::function<void(Report&)>& one);

// The files of a file list, in order (see Inputs). Folders are listed in
// name order; hidden names (a leading ".") and, in folders, files whose
// extension is not one of the camera line's (or of --ext) are skipped and
// counted. Names that cannot be listed or read come back in *failed with
// their reason.
struct Expanded {
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> failed;  // name, reason
  size_t hidden = 0;
  size_t other = 0;  // files of other kinds in folders
};
Expanded ExpandInputs(const Inputs& inputs);

// Writes to stdout, remembering a failed write; the exit status of the
// run becomes kExitFailed when one failed (see main).
void WriteOut(const std::string& text);
bool OutputFailed();

// ---------------------------------------------------------------------------
// JSON and text helpers.
// ---------------------------------------------------------------------------

// The JSON document as the tool writes it: compact, UTF-8 text as it
// stands (control characters and DEL as \u00XX), and every byte of a
// string that is not part of valid UTF-8 as \udcXX, the lone surrogate
// U+DC00 + byte (as Python's "surrogateescape" error handler writes and
// reads it), which no UTF-8 text gives: the exact bytes can be restored.
std::string JsonText(const Json& value);

// A fixed-width camera field (at most size bytes): the bytes up to the
// first zero byte, without the spaces and zero bytes that pad it.
std::string Trimmed(const void* data, size_t size);
// The bytes in lower-case hexadecimal, two digits each, without spaces.
std::string HexBytes(const void* data, size_t size);

// Appends the lower-case hexadecimal digits of value, at least min_digits
// of them with leading zeros (as "%0*x" writes them, without the cost of a
// format: listings write thousands of them).
void AppendHex(std::string& text, uint32_t value, int min_digits = 1);

// Text helpers: a byte string shown with C escapes for what is not
// printable ASCII.
std::string EscapeBytes(const void* data, size_t size);
// A zero-terminated field of at most size bytes, escaped.
std::string EscapeField(const void* data, size_t size);

}  // namespace molva::cli
