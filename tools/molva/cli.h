// cli.h - the frame of the molva command-line tool: the command registry,
// argument handling, and text and JSON output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "molva.h"

namespace molva::cli {

// Exit status of the tool.
inline constexpr int kExitOk = 0;      // every operation returned XIF_OK
inline constexpr int kExitFailed = 1;  // some operation returned another code
inline constexpr int kExitUsage = 2;   // bad command line

// The arguments of one command, after its name. Options start with "--";
// an option that takes a value takes the next argument.
class Args {
 public:
  explicit Args(std::vector<std::string> args) : args_(std::move(args)) {}

  // Removes "--name" and reports whether it was there.
  bool Flag(const char* name);
  // Removes "--name VALUE" (a name that starts with "-" is taken as it
  // stands: "-j") and returns the value; "" with *present false when
  // absent. A missing value is a usage error (reported by Finish).
  std::string Value(const char* name, bool* present = nullptr);
  // The remaining arguments, which must not start with "--"; false (after
  // printing why) when something is left that no option took.
  bool Finish(std::vector<std::string>* positional);

 private:
  std::vector<std::string> args_;
  std::string error_;
};

// The shared context of one run: output mode and streams.
struct Context {
  bool json = false;
  FILE* out = stdout;
  FILE* err = stderr;
};

struct Command {
  const char* name;
  const char* usage;    // arguments, e.g. "FILE... [--json]"
  const char* summary;  // one line
  const char* details;  // more lines for "molva help NAME", or ""
  int (*run)(Context& context, Args& args);
};

// Adds a command to the registry at static-initialisation time:
//   static const Register kRegister{{"info", "FILE...", "...", "", &RunInfo}};
struct Register {
  explicit Register(const Command& command);
};

// The registered commands, sorted by name.
const std::vector<Command>& Commands();
const Command* FindCommand(const std::string& name);

// "37 XIF_ERR_FORMAT: the file's structure is broken, ..."
std::string DescribeResult(ResultCode code);
// The system's reason for a failed load or write that gave the code (the
// library keeps it beside its result codes: "No space left on device"), or
// "" when the code has none.
std::string FailureReason(ResultCode code);
// DescribeResult with the reason behind it: "3 XIF_ERR_CREATE: ...:
// Permission denied".
std::string DescribeFailure(ResultCode code);
// Prints a result line for one file: "FILE: 37 XIF_ERR_FORMAT: ...", with
// the reason of a failed load or write.
void PrintResult(Context& context, const std::string& file, ResultCode code);

// A small JSON writer: values are written in order, commas and escaping
// are handled here.
class Json {
 public:
  explicit Json(FILE* out) : out_(out) {}
  Json& BeginObject();
  Json& EndObject();
  Json& BeginArray();
  Json& EndArray();
  Json& Key(const std::string& key);
  Json& String(const std::string& value);
  // Bytes that may not be text, as a JSON string: what forms UTF-8 as it
  // is (control characters and DEL escaped as \u00XX), and every byte that
  // does not as \udcXX, the lone surrogate U+DC00 + byte (as Python's
  // "surrogateescape" error handler writes and reads it), which no UTF-8
  // text can give: the exact bytes can be restored.
  Json& Bytes(const void* data, size_t size);
  // 16-bit text units as a JSON string: printable ASCII as it is, every
  // other unit (surrogates included) as \uXXXX.
  Json& Utf16(const uint16_t* units, size_t count);
  Json& Number(int64_t value);
  Json& Unsigned(uint64_t value);
  Json& Real(double value);
  Json& Bool(bool value);
  Json& Null();
  // A result code as {"code": n, "name": "...", "meaning": "..."}, with
  // "reason" behind them where FailureReason has one.
  Json& Result(ResultCode code);
  // Ends the document with a newline.
  void Finish();

 private:
  void Separate();
  FILE* out_;
  std::vector<bool> first_;  // per open container: nothing written yet
  bool after_key_ = false;
};

// The frame of a command that handles its files one by one: one(json, file)
// runs for every file (in JSON mode each writes its value into one array,
// finished behind the last). The exit status: kExitOk when one returned
// true for every file, kExitFailed otherwise.
int ForEachFile(Context& context, const std::vector<std::string>& files,
                const std::function<bool(Json& json, const std::string& file)>& one);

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
