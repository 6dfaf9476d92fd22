// cmd_kmeta.cpp - "molva kmeta": the maker's KMETA root of a JPEG, TIFF or
// QuickTime file (relation count, character set, names, text decoded by
// its character set where the tool can, relation table), writing a new
// root, and extracting one chunk of a relation into a file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "describe.h"
#include "edit_guard.h"
#include "molva.h"
#include "reading.h"
#include "text_charset.h"

namespace molva::cli {
namespace {

constexpr size_t kNamesRoom = 2560;
constexpr size_t kTextRoom = 2600;
constexpr size_t kRelationsRoom = tool::kRelationTableBytes;

// One code may take several rows, which is how a second spelling is accepted: 8859-1 and 8859_1
// both parse to the same code. Both lookups below walk the table from the top, so row order
// matters.
struct CharsetName {
  uint16_t code;
  const char* name;
};

// The names the files use; the first of a code is the one shown.
constexpr CharsetName kCharsets[] = {
    {XIF_CHARSET_NONE, "none"},       {XIF_CHARSET_ASCII, "ASCII"},   {XIF_CHARSET_JIS, "JIS"},
    {XIF_CHARSET_UNICODE, "UNICODE"}, {XIF_CHARSET_SJIS, "S-JIS"},    {XIF_CHARSET_8859_1, "8859-1"},
    {XIF_CHARSET_8859_1, "8859_1"},   {XIF_CHARSET_BIG5, "Big5"},     {XIF_CHARSET_GB2312, "GB2312"},
    {XIF_CHARSET_KSC5601, "KSC5601"}, {XIF_CHARSET_8859_5, "8859-5"},
};

// Stops at the first row with the code, so the preferred spelling has to stand above its
// alternatives. A code without a row gives "unknown", and the callers that show a root print the
// number beside it.
const char* CharsetNameOf(uint16_t code) {
  for (const CharsetName& c : kCharsets) {
    if (c.code == code) return c.name;
  }
  return "unknown";
}

// Compares without regard to ASCII case and independent of the locale. Both strings must end
// together, so "big5" matches "Big5" while "Big" and "Big55" do not.
bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// Leaves *code untouched when no row matches. Punctuation counts: "s-jis" is found, "sjis" is not.
bool ParseCharset(const std::string& text, uint16_t* code) {
  for (const CharsetName& c : kCharsets) {
    if (SameName(text, c.name)) {
      *code = c.code;
      return true;
    }
  }
  return false;
}

// --- Text in the character sets the tool knows -----------------------------

// ISO 8859-5 (Cyrillic): the code point of a byte.
uint32_t Cyrillic(unsigned char b) {
  // Bytes below 0xA1 and the soft hyphen 0xAD stand for themselves. The rest lie at a fixed
  // distance from Unicode's Cyrillic block, apart from the numero sign 0xF0 and the section sign
  // 0xFD: 0xD0 becomes 0x430. EncodeText searches this same mapping backwards.
  if (b < 0xA1 || b == 0xAD) return b;
  if (b == 0xF0) return 0x2116;
  if (b == 0xFD) return 0xA7;
  return b + 0x360u;
}

// UTF-16 with a byte-order mark when there is one, else big-endian.
bool DecodeUtf16(const std::string& bytes, std::string* out) {
  if (bytes.size() % 2 != 0) return false;
  const bool marked = bytes.size() >= 2 && ((bytes[0] == '\xFE' && bytes[1] == '\xFF') ||
                                            (bytes[0] == '\xFF' && bytes[1] == '\xFE'));
  const bool little = marked && bytes[0] == '\xFF';
  return Utf16ToUtf8(marked ? bytes.substr(2) : bytes, little, false, out);
}

// The iconv name of a double-byte set the tool converts with iconv, else
// nullptr. S-JIS is the form of Windows code page 932: its lead bytes are
// 0x81-0x9F and 0xE0-0xFC, as the library takes them when it cuts a long
// text, and its single bytes are ASCII (plain Shift_JIS reads 0x5C as a yen
// sign and 0x7E as an overline, so a backslash would not come back). JIS is
// the 7-bit form with escape sequences, which also holds ASCII; KSC5601 is
// its EUC form.
const char* IconvName(uint16_t charset) {
  switch (charset) {
    case XIF_CHARSET_JIS:
      return "ISO-2022-JP";
    case XIF_CHARSET_SJIS:
      return "CP932";
    case XIF_CHARSET_BIG5:
      return "BIG5";
    case XIF_CHARSET_GB2312:
      return "GB2312";
    case XIF_CHARSET_KSC5601:
      return "EUC-KR";
    default:
      // A null name sends DecodeText and EncodeText on to their own switch, which handles the
      // remaining sets without iconv.
      return nullptr;
  }
}

// The text as UTF-8; false for a character set the tool does not decode
// (or bytes that are not text in it).
bool DecodeText(uint16_t charset, const std::string& bytes, std::string* out) {
  // Cleared first because the cases below append. After a false return the output may hold part of
  // the text, so callers fall back to the raw bytes.
  out->clear();
  if (const char* name = IconvName(charset)) return ConvertText(name, "UTF-8", bytes, out);
  switch (charset) {
    case XIF_CHARSET_ASCII:
      if (!IsAscii(bytes)) return false;
      *out = bytes;
      return true;
    case XIF_CHARSET_8859_1:
      // The 256 values of ISO 8859-1 equal the first 256 code points, so this case needs no table
      // and cannot fail.
      for (unsigned char b : bytes) AppendUtf8(b, out);
      return true;
    case XIF_CHARSET_8859_5:
      for (unsigned char b : bytes) AppendUtf8(Cyrillic(b), out);
      return true;
    case XIF_CHARSET_UNICODE:
      return DecodeUtf16(bytes, out);
    default:
      return false;
  }
}

// The bytes of the command line's UTF-8 text in the character set; false
// when a character has no place in it. Without a character set (none or an
// unknown code) the bytes are taken as given.
bool EncodeText(uint16_t charset, const std::string& text, std::string* out) {
  out->clear();
  if (const char* name = IconvName(charset)) return ConvertText("UTF-8", name, text, out);
  std::vector<uint32_t> cps;
  const bool utf8 = DecodeUtf8(text, &cps);
  switch (charset) {
    case XIF_CHARSET_ASCII:
      if (!IsAscii(text)) return false;
      *out = text;
      return true;
    case XIF_CHARSET_8859_1:
    case XIF_CHARSET_8859_5:
      if (!utf8) return false;
      for (uint32_t cp : cps) {
        bool found = false;
        for (unsigned b = 0; b < 256 && !found; ++b) {
          const uint32_t mapped = charset == XIF_CHARSET_8859_1 ? b : Cyrillic(static_cast<unsigned char>(b));
          if (mapped == cp) {
            *out += static_cast<char>(b);
            found = true;
          }
        }
        if (!found) return false;
      }
      return true;
    case XIF_CHARSET_UNICODE:
      return utf8 && Utf8ToUtf16(text, false, out);
    default:
      *out = text;
      return true;
  }
}

// A name of the names list is a zero-terminated string in the character
// set, so the 16-bit UNICODE form (whose units hold zero bytes) cannot be
// used for it: under UNICODE, as without a set, a name's bytes are taken
// as given and shown escaped.
bool EncodeName(uint16_t charset, const std::string& name, std::string* out) {
  if (charset == XIF_CHARSET_UNICODE) {
    *out = name;
    return true;
  }
  // A zero byte inside an encoded name would end it early and make ReadRoot split it into two
  // names, so such a name is refused.
  return EncodeText(charset, name, out) && out->find('\0') == std::string::npos;
}

bool DecodeName(uint16_t charset, const std::string& bytes, std::string* out) {
  out->clear();
  // Returning false for UNICODE makes the callers show the raw bytes, in step with EncodeName,
  // which stores them unconverted.
  return charset != XIF_CHARSET_UNICODE && DecodeText(charset, bytes, out);
}

std::string Hex(const std::string& bytes) {
  std::string s;
  // Room for a space, two digits and the closing zero. The space goes before each byte but the
  // first, so 0A FF prints as "0a ff".
  char buffer[4];
  for (unsigned char b : bytes) {
    std::snprintf(buffer, sizeof buffer, s.empty() ? "%02x" : " %02x", b);
    s += buffer;
  }
  return s;
}

// UTF-8 text with control characters and backslashes escaped.
std::string Printable(const std::string& utf8) {
  std::string s;
  for (unsigned char c : utf8) {
    // Backslashes are doubled so that a literal "\x0a" in the text stays distinct from an escaped
    // line feed. Bytes from 0x80 up pass through unchanged, which keeps multi-byte UTF-8
    // characters whole.
    if (c == '\\') {
      s += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
      s += buffer;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

// --- The root ---------------------------------------------------------------

struct Root {
  // When this is not XIF_OK the other fields are not meaningful, and both printers stop after
  // showing it.
  ResultCode result = XIF_OK;
  uint16_t count = 0;
  uint16_t charset = 0;
  std::vector<std::string> names;
  // The list as stored, with its zero bytes; names holds the same list cut into pieces.
  std::string names_bytes;
  std::string text;
  // One pair per relation: the first segment, then the number of chunks.
  std::vector<std::pair<uint16_t, uint16_t>> relations;
  // The text the plain reader returns, when it differs (a JPEG file's text
  // entry beside a long text, or a long text cut).
  bool has_plain_text = false;
  std::string plain_text;
};

// The text of the plain reader, when it reads the image.
void ReadPlainText(MemBlock block, uint32_t size, Root* root) {
  // Works on its own buffers and on copies of the handle and size, so this second reading cannot
  // disturb what the EX reader returned. If the plain reader fails, the root just goes without a
  // plain text; that is not reported as an error.
  std::vector<char> names(kNamesRoom), text(kTextRoom);
  uint8_t relations[kRelationsRoom];
  uint16_t count = 0, charset = 0, names_length = 0, text_length = 0;
  if (GetXIFKMetaRootMem(&block, &size, &count, &charset, &names_length, names.data(), &text_length,
                         text.data(), relations) != XIF_OK) {
    return;
  }
  root->plain_text.assign(text.data(), text_length);
  // Compares with root->text, so that field must be filled before this function is called.
  root->has_plain_text = root->plain_text != root->text;
}

// The root as the EX reader returns it, the file loaded once for both
// readers as their file forms load it (or its metadata only).
Root ReadRoot(const Context& context, const std::string& file) {
  Root root;
  const ReadFile loaded(context, file, tool::Load::kFile);
  root.result = loaded.result();
  if (root.result != XIF_OK) return root;
  MemBlock block = loaded.block();
  uint32_t size = loaded.size();
  std::vector<char> names(kNamesRoom), text(kTextRoom);
  uint8_t relations[kRelationsRoom] = {};
  uint16_t names_length = 0, text_length = 0;
  root.result = GetXIFKMetaRootMemEX(&block, &size, &root.count, &root.charset, &names_length, names.data(),
                                     &text_length, text.data(), relations);
  if (root.result != XIF_OK) return root;
  root.names_bytes.assign(names.data(), names_length);
  // Each name ends with its zero byte; a last one without it still counts.
  size_t start = 0;
  while (start < root.names_bytes.size()) {
    size_t end = root.names_bytes.find('\0', start);
    if (end == std::string::npos) end = root.names_bytes.size();
    root.names.push_back(root.names_bytes.substr(start, end - start));
    start = end + 1;
  }
  root.text.assign(text.data(), text_length);
  ReadPlainText(block, size, &root);
  root.relations = tool::ReadRelationTable(relations, sizeof relations, root.count);
  return root;
}

void PrintText(Report& out, const char* label, uint16_t charset, const std::string& bytes) {
  std::string decoded;
  if (DecodeText(charset, bytes, &decoded)) {
    out.Print("%s: %zu bytes: %s\n", label, bytes.size(), Printable(decoded).c_str());
  } else {
    out.Print("%s: %zu bytes, hex: %s\n", label, bytes.size(), Hex(bytes).c_str());
  }
}

void PrintRootText(Report& out, const Root& root) {
  out.Print("count: %u\n", root.count);
  out.Print("character set: %s (%u)\n", CharsetNameOf(root.charset), root.charset);
  out.Print("names: %zu\n", root.names.size());
  for (const std::string& name : root.names) {
    std::string decoded;
    out.Print("  %s\n", DecodeName(root.charset, name, &decoded)
                            ? Printable(decoded).c_str()
                            : EscapeBytes(name.data(), name.size()).c_str());
  }
  PrintText(out, "text", root.charset, root.text);
  if (root.has_plain_text) PrintText(out, "text (plain form)", root.charset, root.plain_text);
  out.Print("relations: %zu\n", root.relations.size());
  for (size_t i = 0; i < root.relations.size(); ++i) {
    out.Print("  %zu: first segment %u, %u chunks\n", i + 1, root.relations[i].first,
              root.relations[i].second);
  }
}

// A text as its length, its decoded form (null when it does not decode)
// and its bytes in hex.
Json TextJson(uint16_t charset, const std::string& bytes) {
  std::string decoded;
  std::vector<uint32_t> cps;
  const bool ok = DecodeText(charset, bytes, &decoded) && DecodeUtf8(decoded, &cps);
  return {{"length", bytes.size()}, {"decoded", ok ? Json(decoded) : Json()}, {"hex", Hex(bytes)}};
}

void PutRootJson(Json& json, const Root& root) {
  json["result"] = ResultJson(root.result);
  if (root.result != XIF_OK) return;
  json["count"] = root.count;
  json["charset"] = {{"code", root.charset}, {"name", CharsetNameOf(root.charset)}};
  Json& names = json["names"] = Json::array();
  for (const std::string& name : root.names) {
    std::string decoded;
    std::vector<uint32_t> cps;
    names.push_back(DecodeName(root.charset, name, &decoded) && DecodeUtf8(decoded, &cps) ? decoded : name);
  }
  json["text"] = TextJson(root.charset, root.text);
  if (root.has_plain_text) json["plain_text"] = TextJson(root.charset, root.plain_text);
  Json& relations = json["relations"] = Json::array();
  for (const auto& [first, chunks] : root.relations) {
    relations.push_back({{"first_segment", first}, {"chunks", chunks}});
  }
}

void ShowRoot(Report& out) {
  const Root root = ReadRoot(out.context(), out.subject());
  out.json()["file"] = out.subject();
  PutRootJson(out.json(), root);
  out.Fail(root.result);
  if (root.result != XIF_OK) return;
  if (out.many()) out.Print("%s:\n", out.subject().c_str());
  PrintRootText(out, root);
}

// --- Writing the root ---------------------------------------------------------

struct SetRequest {
  std::string names;  // comma-separated
  std::string text;   // UTF-8 from the command line
  // charset below counts just when this is true; otherwise SetRoot takes the file's own set, or
  // ASCII when the root could not be read.
  bool has_charset = false;
  uint16_t charset = XIF_CHARSET_ASCII;
  bool long_text = false;
};

void SetRoot(Report& out, const EditOptions& options, const SetRequest& request) {
  const std::string& file = out.subject();
  Json& json = out.json();
  json["file"] = file;
  // The count and, unless given, the character set stay the file's.
  const Root current = ReadRoot(out.context(), file);
  uint16_t count = current.result == XIF_OK ? current.count : 0;
  uint16_t charset = request.has_charset        ? request.charset
                     : current.result == XIF_OK ? current.charset
                                                : uint16_t{XIF_CHARSET_ASCII};
  std::string names;
  size_t start = 0;
  while (!request.names.empty() && start <= request.names.size()) {
    size_t comma = request.names.find(',', start);
    if (comma == std::string::npos) comma = request.names.size();
    std::string name;
    if (!EncodeName(charset, request.names.substr(start, comma - start), &name)) {
      out.Error("%s: a name has characters that %s cannot hold", file.c_str(), CharsetNameOf(charset));
      out.Failed();
      return;
    }
    names += name;
    names += '\0';
    start = comma + 1;
  }
  std::string text;
  if (!EncodeText(charset, request.text, &text)) {
    out.Error("%s: the text has characters that %s cannot hold", file.c_str(), CharsetNameOf(charset));
    out.Failed();
    return;
  }
  if (names.size() > 0xFFFF || text.size() > 0xFFFF) {
    out.Error("%s: names or text too long", file.c_str());
    out.Failed();
    return;
  }
  uint16_t names_length = static_cast<uint16_t>(names.size());
  uint16_t text_length = static_cast<uint16_t>(text.size());
  // Through the guard, with the memory forms of the writers.
  const EditRequest edit(
      request.long_text ? EditKind::kKMetaLong : EditKind::kKMeta,
      "names \"" + request.names + "\", text \"" + request.text + "\"", [&](MemBlock* block, uint32_t* size) {
        return request.long_text ? PutXIFKMetaRootMemEX(block, size, &count, &charset, &names_length,
                                                        names.data(), &text_length, text.data())
                                 : PutXIFKMetaRootMem(block, size, &count, &charset, &names_length,
                                                      names.data(), &text_length, text.data());
      });
  const EditOutcome outcome = GuardedEdit(out, options, file, edit);
  json["written"] = ResultJson(outcome.result);
  json["form"] = request.long_text ? "EX" : "plain";
  if (!outcome.Done()) {
    JsonEditOutcome(json, outcome);
    return;  // the guard has told of a refusal, a dry run or a failure
  }
  const Root written = ReadRoot(out.context(), file);
  Json root = Json::object();
  PutRootJson(root, written);
  json["root"] = std::move(root);
  JsonEditOutcome(json, outcome);
  out.Print("%s: %s\n", file.c_str(), DescribeResult(outcome.result).c_str());
  if (written.result == XIF_OK) PrintRootText(out, written);
}

// --- One chunk of a relation ----------------------------------------------------

void Extract(Report& out, uint16_t relation, uint16_t chunk, const std::string& output) {
  const std::string& file = out.subject();
  MemBlock block = 0;
  uint32_t size = 0;
  const ResultCode result = tool::GetXIFKMetaRelationFileEX(file.c_str(), &relation, &chunk, &block, &size,
                                                            ReadingOf(out.context()));
  ResultCode written = XIF_OK;
  if (result == XIF_OK) {
    written = MemToFile(block, size, output.c_str());
    MemBlockFree(block);
  }
  Json& json = out.json();
  json["file"] = file;
  json["relation"] = relation;
  json["chunk"] = chunk;
  json["result"] = ResultJson(result);
  if (result == XIF_OK) {
    json["bytes"] = size;
    json["output"] = output;
    json["written"] = ResultJson(written);
  }
  out.Fail(result);
  out.Fail(output, written);
  if (result == XIF_OK && written == XIF_OK) {
    out.Print("relation %u, chunk %u: %u bytes written to %s\n", relation, chunk, size, output.c_str());
  }
}

class KMeta final : public Command {
  void Define(Options& o) override {
    o.Flag("--set", &setting_, "write a new root: the count stays the file's");
    o.Text("--names", "A,B", &set_.names,
           "the names list, separated by commas, converted as the text is (as given under UNICODE)",
           &has_names_);
    o.Text(
        "--text", "T", &set_.text,
        "the text, converted from UTF-8 into the character set (a character the set cannot hold is refused)",
        &has_text_);
    o.Value(
        "--charset", "NAME",
        "ASCII, JIS, UNICODE, S-JIS, 8859-1, Big5, GB2312, KSC5601, 8859-5 or none (default: the file's, "
        "else ASCII)",
        &set_.has_charset, [this](const std::string& option, const std::string& text) {
          return ParseCharset(text, &set_.charset)
                     ? std::string()
                     : option +
                           " is ASCII, JIS, UNICODE, S-JIS, 8859-1, Big5, GB2312, KSC5601, 8859-5 or none, "
                           "not \"" +
                           text + "\"";
        });
    o.Flag("--long", &set_.long_text,
           "write the text into the long-text entry (the EX writer, which also handles QuickTime files and "
           "rebuilds "
           "the MPF segment and the clip-image reference)");
    o.Edits(&edit_);
    o.Number("--relation", "R", &relation_, 1, 65535,
             "with --chunk C and --extract OUT: write chunk C of relation R (both from 1) into the file OUT",
             &has_relation_);
    o.Number("--chunk", "C", &chunk_, 1, 65535, "the chunk of --relation to extract", &has_chunk_);
    o.Text("--extract", "OUT", &output_, "the file that --relation and --chunk write", &has_extract_);
    o.Inputs(&inputs_);
    o.Check([this] {
      const bool extracting = has_relation_ || has_chunk_ || has_extract_;
      const bool set_options = has_names_ || has_text_ || set_.has_charset || set_.long_text;
      const bool edit_options = edit_.force || edit_.dry_run || edit_.keep_time || edit_.backup;
      if (setting_ && extracting) return std::string("--set and --extract cannot be given together");
      if (setting_ && (!has_names_ || !has_text_)) return std::string("--set needs --names and --text");
      if (!setting_ && (set_options || edit_options)) {
        return std::string("--names, --text, --charset, --long and the edit options go with --set");
      }
      if (extracting && !(has_relation_ && has_chunk_ && has_extract_)) {
        return std::string("--relation, --chunk and --extract go together");
      }
      if (extracting && inputs_.arguments.size() != 1) return std::string("--extract takes one FILE");
      return std::string();
    });
  }

  int Run(Context& context) override {
    // With the character set given, a name or text it cannot hold is
    // refused before any file is touched.
    if (setting_ && set_.has_charset) {
      std::string bytes;
      size_t start = 0;
      while (!set_.names.empty() && start <= set_.names.size()) {
        size_t comma = set_.names.find(',', start);
        if (comma == std::string::npos) comma = set_.names.size();
        if (!EncodeName(set_.charset, set_.names.substr(start, comma - start), &bytes)) {
          return Usage(context, std::string("a name has characters that ") + CharsetNameOf(set_.charset) +
                                    " cannot hold");
        }
        start = comma + 1;
      }
      if (!EncodeText(set_.charset, set_.text, &bytes)) {
        return Usage(context, std::string("the text has characters that ") + CharsetNameOf(set_.charset) +
                                  " cannot hold");
      }
    }
    if (has_extract_) {
      return RunOne(context, inputs_.arguments[0],
                    [&](Report& out) { Extract(out, relation_, chunk_, output_); });
    }
    return RunEach(context, inputs_, [&](Report& out) {
      if (setting_) {
        SetRoot(out, edit_, set_);
      } else {
        ShowRoot(out);
      }
    });
  }

  SetRequest set_;
  bool setting_ = false, has_names_ = false, has_text_ = false;
  uint16_t relation_ = 0, chunk_ = 0;
  bool has_relation_ = false, has_chunk_ = false, has_extract_ = false;
  std::string output_;
  EditOptions edit_;
  Inputs inputs_;
};

const Register<KMeta> kKMeta{
    "kmeta", "show or write the maker's KMETA root, or extract a chunk of a relation",
    "Without options: the relation count, the character set, the names list (one per\n"
    "line), the text (decoded from its character set: UNICODE as UTF-16, S-JIS as\n"
    "code page 932, JIS as ISO-2022-JP, KSC5601 as EUC-KR; in hex without a set or\n"
    "when the bytes are not text in it) and the relation table, as the EX reader\n"
    "returns them (JPEG, TIFF and QuickTime files; a long text is shown whole), and\n"
    "the text of the plain reader when it differs."};

}  // namespace
}  // namespace molva::cli
