// cmd_memo.cpp - "molva memo": the user comment of files, read or set
// through the memo exports.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "edit_guard.h"
#include "molva.h"
#include "text_charset.h"

namespace molva::cli {
namespace {

constexpr char kUsage[] =
    "molva memo FILE... [--set TEXT [--code ascii|jis|unicode|none]] [--force] [--dry-run] [--json]";
constexpr size_t kTextBuffer = 257;

const char* CodeName(uint16_t code) {
  switch (code) {
    case XIF_MEMO_ASCII:
      return "ascii";
    case XIF_MEMO_JIS:
      return "jis";
    case XIF_MEMO_UNICODE:
      return "unicode";
    default:
      return "none";
  }
}

bool CodeOf(const std::string& name, uint16_t* code) {
  for (uint16_t c : {XIF_MEMO_NONE, XIF_MEMO_ASCII, XIF_MEMO_JIS, XIF_MEMO_UNICODE}) {
    if (name == CodeName(c)) {
      *code = c;
      return true;
    }
  }
  return false;
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The 16-bit units of a code 3 memo as the library hands them over (in the
// byte order of the machine, little-endian here), up to a zero unit.
std::vector<uint16_t> Units(const char* text, size_t bytes) {
  std::vector<uint16_t> units;
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const auto u =
        static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | (static_cast<uint8_t>(text[i + 1]) << 8));
    if (u == 0) break;
    units.push_back(u);
  }
  return units;
}

// A code 3 memo as UTF-8; unpaired surrogates show as U+FFFD.
std::string Utf16ToUtf8(const char* text, size_t bytes) {
  const std::vector<uint16_t> units = Units(text, bytes);
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// UTF-8 into 16-bit units (little-endian bytes) with a zero unit; false for
// text that is not UTF-8.
bool Utf8ToUtf16(const std::string& text, std::string* out) {
  out->clear();
  auto put = [&](uint32_t u) {
    *out += static_cast<char>(u & 0xFF);
    *out += static_cast<char>(u >> 8);
  };
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    const size_t n = b < 0x80             ? 1
                     : (b & 0xE0) == 0xC0 ? 2
                     : (b & 0xF0) == 0xE0 ? 3
                     : (b & 0xF8) == 0xF0 ? 4
                                          : 0;
    if (n == 0 || i + n > text.size()) return false;
    uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n; ++k) {
      const auto t = static_cast<uint8_t>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
    i += n;
  }
  put(0);
  return true;
}

// A jis memo holds JIS X 0208 codes, two bytes of 0x21-0x7E for every
// character, with neither escape sequences nor single-byte characters: the
// way readers of the Exif user comment take it (so ASCII letters and spaces
// have to be given in their full-width forms). The codes are the EUC-JP
// bytes of the characters with their high bits cleared.
bool Utf8ToJis(const std::string& text, std::string* out) {
  out->clear();
  std::string euc;
  if (!ConvertText("UTF-8", "EUC-JP", text, &euc)) return false;
  // A JIS X 0208 character is two bytes 0xA1-0xFE in EUC-JP; ASCII, the
  // half-width katakana (0x8E) and JIS X 0212 (0x8F) have no code here.
  for (size_t i = 0; i < euc.size(); i += 2) {
    const auto lead = static_cast<uint8_t>(euc[i]);
    if (lead < 0xA1 || lead > 0xFE || i + 1 == euc.size()) return false;
    *out += static_cast<char>(lead & 0x7F);
    *out += static_cast<char>(euc[i + 1] & 0x7F);
  }
  return true;
}

// A jis memo as UTF-8; false when its bytes are not JIS X 0208 codes.
bool JisToUtf8(const char* text, size_t bytes, std::string* out) {
  out->clear();
  if (bytes % 2 != 0) return false;
  std::string euc;
  for (size_t i = 0; i < bytes; ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b < 0x21 || b > 0x7E) return false;
    euc += static_cast<char>(b | 0x80);
  }
  return ConvertText("EUC-JP", "UTF-8", euc, out);
}

int RunMemo(Context& context, Args& args) {
  const EditOptions options = TakeEditOptions(args);
  bool set = false, coded = false;
  const std::string value = args.Value("set", &set);
  const std::string code_name = args.Value("code", &coded);
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  uint16_t code = XIF_MEMO_NONE;
  if (coded && !CodeOf(code_name, &code)) {
    std::fprintf(context.err, "molva memo: --code is ascii, jis, unicode or none, not %s\n",
                 code_name.c_str());
    return kExitUsage;
  }
  // The command line's UTF-8 in the code's characters; a text the code
  // cannot hold is refused before any file is touched.
  std::string text = value;
  if (code == XIF_MEMO_UNICODE && !Utf8ToUtf16(value, &text)) {
    std::fprintf(context.err, "molva memo: the text is not UTF-8\n");
    return kExitUsage;
  }
  if (code == XIF_MEMO_ASCII && !IsAscii(value)) {
    std::fprintf(context.err, "molva memo: the text has characters that ascii cannot hold\n");
    return kExitUsage;
  }
  if (code == XIF_MEMO_JIS && !Utf8ToJis(value, &text)) {
    std::fprintf(context.err,
                 "molva memo: the text has characters that jis cannot hold (JIS X 0208 characters only,"
                 " ASCII in its full-width forms)\n");
    return kExitUsage;
  }
  if (files.empty() || (coded && !set)) {
    std::fprintf(context.err, "usage: %s\n", kUsage);
    return kExitUsage;
  }

  return ForEachFile(context, files, [&](Json& json, const std::string& file) {
    ResultCode result = XIF_OK;
    uint16_t read_code = 0;
    char read[kTextBuffer] = {};
    EditOutcome edit;
    if (set) {
      // Through the guard, with the memory form of the setter (code 0 is
      // what PutXIFMemoMem writes).
      EditRequest request(
          EditKind::kMemo, "\"" + value + "\" (code " + CodeName(code) + ")",
          [&](MemBlock* block, uint32_t* size) { return PutXIFMemoMem0(block, size, code, text.c_str()); });
      request.new_text_known = true;
      request.new_text_bytes =
          static_cast<uint32_t>(code == XIF_MEMO_UNICODE ? text.size() - 2 : text.size());
      request.new_text_code = code;
      edit = GuardedEdit(context, options, file, request);
      result = edit.result;
    } else {
      result = GetXIFMemoFile(file.c_str(), &read_code, read);
    }
    const bool unicode = read_code == XIF_MEMO_UNICODE;
    size_t length = 0;
    while (length < kTextBuffer && read[length] != 0) ++length;
    // A jis memo decoded from JIS X 0208; one that is not is shown as bytes.
    std::string jis_text;
    const bool jis = read_code == XIF_MEMO_JIS && JisToUtf8(read, length, &jis_text);
    if (context.json) {
      json.BeginObject();
      json.Key("file").String(file);
      if (set) {
        JsonEditOutcome(json, edit);
        json.Key("set").String(value);
        json.Key("code").String(CodeName(code));
      } else {
        json.Key("result").Result(result);
      }
      if (!set && result == XIF_OK) {
        json.Key("code").String(CodeName(read_code));
        json.Key("text");
        if (unicode) {
          const std::vector<uint16_t> units = Units(read, kTextBuffer - 1);
          json.Utf16(units.data(), units.size());
        } else if (jis) {
          std::string utf16;
          Utf8ToUtf16(jis_text, &utf16);
          const std::vector<uint16_t> units = Units(utf16.data(), utf16.size());
          json.Utf16(units.data(), units.size());
        } else {
          json.Bytes(read, length);
        }
      }
      json.EndObject();
    } else if (set) {
      // The guard has told of a refusal, a dry run or a failure.
      if (edit.Done()) std::fprintf(context.out, "%s: memo set (code %s)\n", file.c_str(), CodeName(code));
    } else if (result != XIF_OK) {
      PrintResult(context, file, result);
    } else {
      const std::string shown = unicode ? Utf16ToUtf8(read, kTextBuffer - 1)
                                : jis   ? jis_text
                                        : EscapeBytes(read, length);
      std::fprintf(context.out, "%s: [%s] \"%s\"\n", file.c_str(), CodeName(read_code), shown.c_str());
    }
    return set ? edit.ExitStatus() == kExitOk : result == XIF_OK;
  });
}

const Register kMemo{{"memo",
                      "FILE... [--set TEXT [--code ascii|jis|unicode|none]] [--force] [--dry-run] [--json]",
                      "show or set the memo of files",
                      "Reading shows the character code and the text of each file's user comment:\n"
                      "Exif UserComment of JPEG and TIFF files (the free-area memo of RGB TIFF\n"
                      "files), the eucm item of WAVE files, the ucmt item of AVI files, the Exif\n"
                      "data of a QuickTime movie's maker atom. Texts that are not printable ASCII\n"
                      "are shown with \\x escapes; unicode and jis memos are shown as UTF-8.\n"
                      "  --set TEXT   write the memo into each file: JPEG, TIFF of format type 4,\n"
                      "               WAVE of format types 4 and 7 (whose comment item keeps its size\n"
                      "               and gets zero code bytes); at most 256 bytes are kept\n"
                      "  --code C     the character code written: ascii (TEXT must be ASCII), jis\n"
                      "               (TEXT is converted from UTF-8 to JIS X 0208 codes, which hold\n"
                      "               two-byte characters only), unicode (TEXT is converted from\n"
                      "               UTF-8 to 16-bit units) or none (the default: eight zero code\n"
                      "               bytes, TEXT as given)\n"
                      "  --force      accept what the edit would lose (see molva loss): without it\n"
                      "               a file that would lose data is listed and left as it was\n"
                      "  --dry-run    show what the edit would lose and write, and write nothing\n"
                      "Each file is handled on its own; a failed edit leaves the file as it was.",
                      &RunMemo}};

}  // namespace
}  // namespace molva::cli
