// cli.cpp - command registry, arguments and output helpers of the tool.
#include "cli.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>

#include "core/loader.h"
#include "core/result.h"

namespace molva::cli {
namespace {

std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

}  // namespace

Register::Register(const Command& command) {
  auto& commands = Registry();
  commands.push_back(command);
  std::sort(commands.begin(), commands.end(),
            [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
}

const std::vector<Command>& Commands() { return Registry(); }

const Command* FindCommand(const std::string& name) {
  for (const Command& c : Registry()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

bool Args::Flag(const char* name) {
  std::string option = std::string("--") + name;
  auto it = std::find(args_.begin(), args_.end(), option);
  if (it == args_.end()) return false;
  args_.erase(it);
  return true;
}

std::string Args::Value(const char* name, bool* present) {
  std::string option = name[0] == '-' ? std::string(name) : std::string("--") + name;
  if (present != nullptr) *present = false;
  auto it = std::find(args_.begin(), args_.end(), option);
  if (it == args_.end()) return "";
  if (it + 1 == args_.end()) {
    error_ = "option " + option + " needs a value";
    args_.erase(it);
    return "";
  }
  std::string value = *(it + 1);
  args_.erase(it, it + 2);
  if (present != nullptr) *present = true;
  return value;
}

bool Args::Finish(std::vector<std::string>* positional) {
  if (!error_.empty()) {
    std::fprintf(stderr, "molva: %s\n", error_.c_str());
    return false;
  }
  for (const std::string& a : args_) {
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      std::fprintf(stderr, "molva: unknown option %s\n", a.c_str());
      return false;
    }
  }
  if (positional != nullptr) *positional = args_;
  return true;
}

std::string DescribeResult(ResultCode code) {
  const char* name = ResultName(code);
  const char* meaning = ResultMeaning(code);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%" PRIu32 " ", code);
  if (name == nullptr) return std::string(buffer) + "(unknown result code)";
  return std::string(buffer) + name + ": " + meaning;
}

std::string FailureReason(ResultCode code) {
  switch (code) {
    case XIF_ERR_OPEN:
    case XIF_ERR_READ:
    case XIF_ERR_CREATE:
    case XIF_ERR_WRITE:
    case XIF_ERR_DISK_FULL:
    case XIF_ERR_TOO_LARGE:
    case XIF_ERR_BUSY:
      return FileFailureReason();
    default:
      return std::string();
  }
}

std::string DescribeFailure(ResultCode code) {
  std::string text = DescribeResult(code);
  const std::string reason = FailureReason(code);
  if (!reason.empty()) text += ": " + reason;
  if (code == XIF_ERR_TOO_LARGE) text += " (--max-file-size raises the limit)";
  return text;
}

void PrintResult(Context& context, const std::string& file, ResultCode code) {
  std::fprintf(context.out, "%s: %s\n", file.c_str(), DescribeFailure(code).c_str());
}

int ForEachFile(Context& context, const std::vector<std::string>& files,
                const std::function<bool(Json& json, const std::string& file)>& one) {
  bool all_ok = true;
  Json json(context.out);
  if (context.json) json.BeginArray();
  for (const std::string& file : files) {
    if (!one(json, file)) all_ok = false;
  }
  if (context.json) {
    json.EndArray();
    json.Finish();
  }
  return all_ok ? kExitOk : kExitFailed;
}

void Json::Separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) std::fputc(',', out_);
    first_.back() = false;
  }
}

Json& Json::BeginObject() {
  Separate();
  std::fputc('{', out_);
  first_.push_back(true);
  return *this;
}

Json& Json::EndObject() {
  std::fputc('}', out_);
  first_.pop_back();
  return *this;
}

Json& Json::BeginArray() {
  Separate();
  std::fputc('[', out_);
  first_.push_back(true);
  return *this;
}

Json& Json::EndArray() {
  std::fputc(']', out_);
  first_.pop_back();
  return *this;
}

Json& Json::Key(const std::string& key) {
  String(key);
  std::fputc(':', out_);
  after_key_ = true;
  return *this;
}

Json& Json::String(const std::string& value) { return Bytes(value.data(), value.size()); }

Json& Json::Utf16(const uint16_t* units, size_t count) {
  Separate();
  std::fputc('"', out_);
  for (size_t i = 0; i < count; ++i) {
    const uint16_t u = units[i];
    if (u >= 0x20 && u < 0x7F && u != '"' && u != '\\') {
      std::fputc(u, out_);
    } else {
      std::fprintf(out_, "\\u%04x", static_cast<unsigned>(u));
    }
  }
  std::fputc('"', out_);
  return *this;
}

namespace {

// The length of the UTF-8 sequence that starts at p (1 to 4), or 0 when
// the bytes there are not one (a stray continuation byte, an overlong
// form, a surrogate, a code point beyond U+10FFFF, a sequence cut short).
size_t Utf8SequenceLength(const unsigned char* p, size_t left) {
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;   // no overlong forms
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;   // no overlong forms
    if (c == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (left < length || p[1] < low || p[1] > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  }
  return length;
}

}  // namespace

Json& Json::Bytes(const void* data, size_t size) {
  Separate();
  const auto* p = static_cast<const unsigned char*>(data);
  std::fputc('"', out_);
  for (size_t i = 0; i < size;) {
    const unsigned char c = p[i];
    if (c >= 0x80) {
      const size_t length = Utf8SequenceLength(p + i, size - i);
      if (length == 0) {
        // A byte that is not UTF-8: the lone surrogate U+DC00 + byte, which
        // no UTF-8 text can produce, so that a reader can restore it.
        std::fprintf(out_, "\\udc%02x", c);
        ++i;
      } else {
        std::fwrite(p + i, 1, length, out_);
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        std::fputs("\\\"", out_);
        break;
      case '\\':
        std::fputs("\\\\", out_);
        break;
      case '\n':
        std::fputs("\\n", out_);
        break;
      case '\r':
        std::fputs("\\r", out_);
        break;
      case '\t':
        std::fputs("\\t", out_);
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          std::fprintf(out_, "\\u%04x", c);
        } else {
          std::fputc(c, out_);
        }
    }
    ++i;
  }
  std::fputc('"', out_);
  return *this;
}

Json& Json::Number(int64_t value) {
  Separate();
  std::fprintf(out_, "%" PRId64, value);
  return *this;
}

Json& Json::Unsigned(uint64_t value) {
  Separate();
  std::fprintf(out_, "%" PRIu64, value);
  return *this;
}

Json& Json::Real(double value) {
  Separate();
  if (std::isfinite(value)) {
    std::fprintf(out_, "%.10g", value);
  } else {
    std::fputs("null", out_);
  }
  return *this;
}

Json& Json::Bool(bool value) {
  Separate();
  std::fputs(value ? "true" : "false", out_);
  return *this;
}

Json& Json::Null() {
  Separate();
  std::fputs("null", out_);
  return *this;
}

Json& Json::Result(ResultCode code) {
  BeginObject();
  Key("code").Unsigned(code);
  const char* name = ResultName(code);
  Key("name").String(name != nullptr ? name : "unknown");
  const char* meaning = ResultMeaning(code);
  Key("meaning").String(meaning != nullptr ? meaning : "unknown result code");
  const std::string reason = FailureReason(code);
  if (!reason.empty()) Key("reason").String(reason);
  return EndObject();
}

void Json::Finish() { std::fputc('\n', out_); }

void AppendHex(std::string& text, uint32_t value, int min_digits) {
  char digits[8];
  int n = 0;
  do {
    digits[n++] = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  for (int i = n; i < min_digits; ++i) text += '0';
  while (n > 0) text += digits[--n];
}

std::string EscapeBytes(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::string s;
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = p[i];
    if (c == '\\') {
      s += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      s += "\\x";
      AppendHex(s, c, 2);
    }
  }
  return s;
}

std::string EscapeField(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return EscapeBytes(data, n);
}

}  // namespace molva::cli
