// cmd_memo.cpp - "molva memo": the user comment of files, read or set
// through the memo exports.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "edit_guard.h"
#include "memo_text.h"
#include "molva.h"
#include "reading.h"
#include "text_charset.h"

namespace molva::cli {
namespace {

// Reads the user comment of each file, or sets it when --set is given. Run first settles the
// character code and converts the text once for all files, so that a text the code cannot hold
// ends the command before any file is opened. A set then goes through GuardedEdit, which applies
// the setter to a block in memory and reports the outcome. Without --set the memo is read, and its
// code decides how the bytes are decoded for text and JSON.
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
    // Run relies on this: its branch for an explicit code tests coded_ alone and takes it that
    // there is a text to convert.
    o.Needs("--code", &coded_, "--set", &set_);
  }

  int Run(Context& context) override {
    // The command line's UTF-8 in the code's characters; a text the code
    // cannot hold is refused before any file is touched.
    uint16_t code = XIF_MEMO_NONE;
    // Picks the code by content: "Tokyo" goes out as ascii, "Zürich" as unicode. When only
    // reading, neither branch runs, code stays XIF_MEMO_NONE and the checks below are passed over.
    if (set_ && !coded_) {
      code = IsAscii(value_) ? XIF_MEMO_ASCII : XIF_MEMO_UNICODE;
    } else if (coded_) {
      MemoCodeOf(code_name_, &code);
    }
    // Starts as the text as given, which is what ascii and none write; the unicode and jis
    // conversions replace it.
    std::string text = value_;
    if (code == XIF_MEMO_UNICODE && !MemoUnicode(value_, &text))
      return Usage(context, "the text is not UTF-8");
    // Only an explicit --code ascii can fail here, as the default chooses ascii for nothing but
    // ASCII text.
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
            EditKind::kMemo, "\"" + value_ + "\" (code " + MemoCodeName(code) + ")",
            [&](MemBlock* block, uint32_t* size) { return PutXIFMemoMem0(block, size, code, text.c_str()); });
        request.new_text_known = true;
        // The converted unicode text ends in two bytes that do not count as content: "abc" takes 6
        // bytes plus 2, and 6 is reported. The subtraction needs those two bytes even for an empty
        // text, or it would wrap around to a huge number.
        request.new_text_bytes =
            static_cast<uint32_t>(code == XIF_MEMO_UNICODE ? text.size() - 2 : text.size());
        request.new_text_code = code;
        const EditOutcome edit = GuardedEdit(out, edit_, file, request);
        JsonEditOutcome(json, edit);
        // Records the text as typed in UTF-8, not the converted bytes in text.
        json["set"] = value_;
        json["code"] = MemoCodeName(code);
        // The guard has told of a refusal, a dry run or a failure.
        if (edit.Done()) out.Print("%s: memo set (code %s)\n", file.c_str(), MemoCodeName(code));
        // Ends the set path, so a file that was just edited is not read back below.
        return;
      }
      uint16_t read_code = 0;
      // Zeroed, so the buffer holds an empty text until the call fills it.
      char read[kMemoTextBuffer] = {};
      const ResultCode result = tool::GetXIFMemoFile(file.c_str(), &read_code, read, ReadingOf(context));
      json["result"] = ResultJson(result);
      out.Fail(result);
      if (result != XIF_OK) return;
      json["code"] = MemoCodeName(read_code);
      // The same bytes are given decoded by read_code and in hex, so a text that decodes badly can
      // still be recovered from the JSON.
      json["text"] = MemoText(read_code, read);
      json["hex"] = MemoHex(read_code, read);
      out.Print("%s: [%s] \"%s\"\n", file.c_str(), MemoCodeName(read_code),
                MemoShown(read_code, read).c_str());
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
