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

class Memo final : public Command {
  void Define(Options& o) override {
    o.Text("--set", "TEXT", &value_,
           "write the memo into each file: JPEG, TIFF of format type 4, WAVE of format types 4 and 7 (whose "
           "comment "
           "item keeps its size and gets zero code bytes); at most 256 bytes are kept",
           &set_);
    o.Choice("--code", "CODE", &code_name_, {"ascii", "jis", "unicode", "none"},
             "the character code written: ascii, jis (JIS X 0208 codes: two-byte characters only), unicode "
             "(16-bit "
             "units) or none (eight zero code bytes, TEXT as given); by default ascii for ASCII text, else "
             "unicode",
             &coded_);
    o.Edits(&edit_);
    o.Inputs(&inputs_);
    o.Needs("--code", &coded_, "--set", &set_);
  }

  int Run(Context& context) override {
    // The command line's UTF-8 in the code's characters; a text the code
    // cannot hold is refused before any file is touched.
    uint16_t code = XIF_MEMO_NONE;
    if (set_ && !coded_) {
      code = IsAscii(value_) ? XIF_MEMO_ASCII : XIF_MEMO_UNICODE;
    } else if (coded_) {
      CodeOf(code_name_, &code);
    }
    std::string text = value_;
    if (code == XIF_MEMO_UNICODE && !Utf8ToUtf16(value_, &text))
      return Usage(context, "the text is not UTF-8");
    if (code == XIF_MEMO_ASCII && !IsAscii(value_)) {
      return Usage(context, "the text has characters that ascii cannot hold");
    }
    if (code == XIF_MEMO_JIS && !Utf8ToJis(value_, &text)) {
      return Usage(context,
                   "the text has characters that jis cannot hold (JIS X 0208 characters only, ASCII in its "
                   "full-width forms)");
    }

    return RunEach(context, inputs_, [&](Report& out) {
      const std::string& file = out.subject();
      Json& json = out.json();
      json["file"] = file;
      if (set_) {
        // Through the guard, with the memory form of the setter (code 0 is
        // what PutXIFMemoMem writes).
        EditRequest request(
            EditKind::kMemo, "\"" + value_ + "\" (code " + CodeName(code) + ")",
            [&](MemBlock* block, uint32_t* size) { return PutXIFMemoMem0(block, size, code, text.c_str()); });
        request.new_text_known = true;
        request.new_text_bytes =
            static_cast<uint32_t>(code == XIF_MEMO_UNICODE ? text.size() - 2 : text.size());
        request.new_text_code = code;
        const EditOutcome edit = GuardedEdit(out, edit_, file, request);
        JsonEditOutcome(json, edit);
        json["set"] = value_;
        json["code"] = CodeName(code);
        // The guard has told of a refusal, a dry run or a failure.
        if (edit.Done()) out.Print("%s: memo set (code %s)\n", file.c_str(), CodeName(code));
        return;
      }
      uint16_t read_code = 0;
      char read[kTextBuffer] = {};
      const ResultCode result = GetXIFMemoFile(file.c_str(), &read_code, read);
      json["result"] = ResultJson(result);
      out.Fail(result);
      if (result != XIF_OK) return;
      size_t length = 0;
      while (length < kTextBuffer && read[length] != 0) ++length;
      const bool unicode = read_code == XIF_MEMO_UNICODE;
      size_t bytes = length;
      if (unicode) bytes = 2 * Units(read, kTextBuffer - 1).size();
      // A jis memo decoded from JIS X 0208; one that is not is shown as bytes.
      std::string jis_text;
      const bool jis = read_code == XIF_MEMO_JIS && JisToUtf8(read, length, &jis_text);
      const bool decoded = unicode || jis;
      const std::string utf8 = unicode ? Utf16ToUtf8(read, kTextBuffer - 1)
                               : jis   ? jis_text
                                       : std::string(read, length);
      json["code"] = CodeName(read_code);
      json["text"] = decoded ? utf8 : Trimmed(read, length);
      json["hex"] = HexBytes(read, bytes);
      out.Print("%s: [%s] \"%s\"\n", file.c_str(), CodeName(read_code),
                decoded ? utf8.c_str() : EscapeBytes(read, length).c_str());
    });
  }

  std::string value_, code_name_;
  bool set_ = false, coded_ = false;
  EditOptions edit_;
  Inputs inputs_;
};

const Register<Memo> kMemo{"memo", "show or set the memo of files",
                           "Reading shows the character code and the text of each file's user comment:\n"
                           "Exif UserComment of JPEG and TIFF files (the free-area memo of RGB TIFF\n"
                           "files), the eucm item of WAVE files, the ucmt item of AVI files, the Exif\n"
                           "data of a QuickTime movie's maker atom. Unicode and jis memos are shown\n"
                           "decoded (UTF-8); other texts that are not printable ASCII are shown with \\x\n"
                           "escapes (in JSON as they are, with the bytes in hex beside them).\n"
                           "Each file is handled on its own; a failed edit leaves the file as it was."};

}  // namespace
}  // namespace molva::cli
