// cmd_memo.cpp - "molva memo": the user comment of files, read or set
// through the memo exports.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "edit_guard.h"
#include "memo_text.h"
#include "molva.h"
#include "text_charset.h"

namespace molva::cli {
namespace {

constexpr char kUsage[] =
    "molva memo FILE... [--set TEXT [--code ascii|jis|unicode|none]] [--force] [--dry-run] [--json]";

bool CodeOf(const std::string& name, uint16_t* code) {
  for (uint16_t c : {XIF_MEMO_NONE, XIF_MEMO_ASCII, XIF_MEMO_JIS, XIF_MEMO_UNICODE}) {
    if (name == MemoCodeName(c)) {
      *code = c;
      return true;
    }
  }
  return false;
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
    char read[kMemoTextBuffer] = {};
    EditOutcome edit;
    if (set) {
      // Through the guard, with the memory form of the setter (code 0 is
      // what PutXIFMemoMem writes).
      EditRequest request(
          EditKind::kMemo, "\"" + value + "\" (code " + MemoCodeName(code) + ")",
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
    if (context.json) {
      json.BeginObject();
      json.Key("file").String(file);
      if (set) {
        JsonEditOutcome(json, edit);
        json.Key("set").String(value);
        json.Key("code").String(MemoCodeName(code));
      } else {
        json.Key("result").Result(result);
      }
      if (!set && result == XIF_OK) {
        json.Key("code").String(MemoCodeName(read_code));
        json.Key("text");
        JsonMemoText(json, read_code, read);
      }
      json.EndObject();
    } else if (set) {
      // The guard has told of a refusal, a dry run or a failure.
      if (edit.Done())
        std::fprintf(context.out, "%s: memo set (code %s)\n", file.c_str(), MemoCodeName(code));
    } else if (result != XIF_OK) {
      PrintResult(context, file, result);
    } else {
      std::fprintf(context.out, "%s: [%s] \"%s\"\n", file.c_str(), MemoCodeName(read_code),
                   MemoShown(read_code, read).c_str());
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
