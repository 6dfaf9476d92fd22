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
#include "number_args.h"
#include "text_charset.h"

namespace molva::cli {
namespace {

constexpr size_t kNamesRoom = 2560;
constexpr size_t kTextRoom = 2600;
constexpr size_t kRelationsRoom = 80;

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

const char* CharsetNameOf(uint16_t code) {
  for (const CharsetName& c : kCharsets) {
    if (c.code == code) return c.name;
  }
  return "unknown";
}

bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return i == a.size() && b[i] == '\0';
}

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

void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The code points of UTF-8 text; false when it is not valid UTF-8.
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>* out) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out->push_back(cp);
    i += n;
  }
  return true;
}

std::vector<uint16_t> Utf16Units(const std::vector<uint32_t>& cps) {
  std::vector<uint16_t> units;
  for (uint32_t cp : cps) {
    if (cp >= 0x10000) {
      units.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(cp));
    }
  }
  return units;
}

// ISO 8859-5 (Cyrillic): the code point of a byte.
uint32_t Cyrillic(unsigned char b) {
  if (b < 0xA1 || b == 0xAD) return b;
  if (b == 0xF0) return 0x2116;
  if (b == 0xFD) return 0xA7;
  return b + 0x360u;
}

// UTF-16 with a byte-order mark when there is one, else big-endian.
bool DecodeUtf16(const std::string& bytes, std::string* out) {
  if (bytes.size() % 2 != 0) return false;
  size_t i = 0;
  bool little = false;
  auto unit = [&](size_t at) {
    const auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
    return little ? static_cast<uint32_t>(b << 8 | a) : static_cast<uint32_t>(a << 8 | b);
  };
  if (bytes.size() >= 2) {
    const uint32_t mark = unit(0);
    if (mark == 0xFEFF || mark == 0xFFFE) {
      little = mark == 0xFFFE;
      i = 2;
    }
  }
  for (; i < bytes.size(); i += 2) {
    uint32_t cp = unit(i);
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 4 > bytes.size()) return false;
      const uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(cp, out);
  }
  return true;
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
      return nullptr;
  }
}

// The text as UTF-8; false for a character set the tool does not decode
// (or bytes that are not text in it).
bool DecodeText(uint16_t charset, const std::string& bytes, std::string* out) {
  out->clear();
  if (const char* name = IconvName(charset)) return ConvertText(name, "UTF-8", bytes, out);
  switch (charset) {
    case XIF_CHARSET_ASCII:
      if (!IsAscii(bytes)) return false;
      *out = bytes;
      return true;
    case XIF_CHARSET_8859_1:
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
      if (!utf8) return false;
      for (uint16_t u : Utf16Units(cps)) {
        *out += static_cast<char>(u >> 8);
        *out += static_cast<char>(u & 0xFF);
      }
      return true;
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
  return EncodeText(charset, name, out) && out->find('\0') == std::string::npos;
}

bool DecodeName(uint16_t charset, const std::string& bytes, std::string* out) {
  out->clear();
  return charset != XIF_CHARSET_UNICODE && DecodeText(charset, bytes, out);
}

std::string Hex(const std::string& bytes) {
  std::string s;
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
  ResultCode result = XIF_OK;
  uint16_t count = 0;
  uint16_t charset = 0;
  std::vector<std::string> names;
  std::string names_bytes;
  std::string text;
  std::vector<std::pair<uint16_t, uint16_t>> relations;
  // The text the plain reader returns, when it differs (a JPEG file's text
  // entry beside a long text, or a long text cut).
  bool has_plain_text = false;
  std::string plain_text;
};

// The text of the plain reader, when it reads the image.
void ReadPlainText(MemBlock block, uint32_t size, Root* root) {
  std::vector<char> names(kNamesRoom), text(kTextRoom);
  uint8_t relations[kRelationsRoom];
  uint16_t count = 0, charset = 0, names_length = 0, text_length = 0;
  if (GetXIFKMetaRootMem(&block, &size, &count, &charset, &names_length, names.data(), &text_length,
                         text.data(), relations) != XIF_OK) {
    return;
  }
  root->plain_text.assign(text.data(), text_length);
  root->has_plain_text = root->plain_text != root->text;
}

// The root as the EX reader returns it, the file loaded once for both
// readers as their file forms load it.
Root ReadRoot(const std::string& file) {
  Root root;
  const FileBlock loaded(file);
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
  // The table is in host order.
  const size_t entries = root.count < 20 ? root.count : 20;
  for (size_t i = 0; i < entries; ++i) {
    uint16_t first = 0, chunks = 0;
    std::memcpy(&first, relations + 4 * i, 2);
    std::memcpy(&chunks, relations + 4 * i + 2, 2);
    root.relations.emplace_back(first, chunks);
  }
  return root;
}

void PrintText(FILE* out, const char* label, uint16_t charset, const std::string& bytes) {
  std::string decoded;
  if (DecodeText(charset, bytes, &decoded)) {
    std::fprintf(out, "%s: %zu bytes: %s\n", label, bytes.size(), Printable(decoded).c_str());
  } else {
    std::fprintf(out, "%s: %zu bytes, hex: %s\n", label, bytes.size(), Hex(bytes).c_str());
  }
}

void PrintRootText(Context& context, const std::string& file, const Root& root) {
  FILE* out = context.out;
  if (root.result != XIF_OK) {
    PrintResult(context, file, root.result);
    return;
  }
  std::fprintf(out, "count: %u\n", root.count);
  std::fprintf(out, "character set: %s (%u)\n", CharsetNameOf(root.charset), root.charset);
  std::fprintf(out, "names: %zu\n", root.names.size());
  for (const std::string& name : root.names) {
    std::string decoded;
    std::fprintf(out, "  %s\n",
                 DecodeName(root.charset, name, &decoded) ? Printable(decoded).c_str()
                                                          : EscapeBytes(name.data(), name.size()).c_str());
  }
  PrintText(out, "text", root.charset, root.text);
  if (root.has_plain_text) PrintText(out, "text (plain form)", root.charset, root.plain_text);
  std::fprintf(out, "relations: %zu\n", root.relations.size());
  for (size_t i = 0; i < root.relations.size(); ++i) {
    std::fprintf(out, "  %zu: first segment %u, %u chunks\n", i + 1, root.relations[i].first,
                 root.relations[i].second);
  }
}

void PutTextJson(Json& json, const char* key, uint16_t charset, const std::string& bytes) {
  json.Key(key).BeginObject();
  json.Key("length").Unsigned(bytes.size());
  std::string decoded;
  json.Key("decoded");
  std::vector<uint32_t> cps;
  if (DecodeText(charset, bytes, &decoded) && DecodeUtf8(decoded, &cps)) {
    const std::vector<uint16_t> units = Utf16Units(cps);
    json.Utf16(units.data(), units.size());
  } else {
    json.Null();
  }
  json.Key("hex").String(Hex(bytes));
  json.EndObject();
}

void PutRootJson(Json& json, const Root& root) {
  json.Key("result").Result(root.result);
  if (root.result != XIF_OK) return;
  json.Key("count").Unsigned(root.count);
  json.Key("charset").BeginObject();
  json.Key("code").Unsigned(root.charset);
  json.Key("name").String(CharsetNameOf(root.charset));
  json.EndObject();
  json.Key("names").BeginArray();
  for (const std::string& name : root.names) {
    std::string decoded;
    std::vector<uint32_t> cps;
    if (DecodeName(root.charset, name, &decoded) && DecodeUtf8(decoded, &cps)) {
      const std::vector<uint16_t> units = Utf16Units(cps);
      json.Utf16(units.data(), units.size());
    } else {
      json.Bytes(name.data(), name.size());
    }
  }
  json.EndArray();
  PutTextJson(json, "text", root.charset, root.text);
  if (root.has_plain_text) PutTextJson(json, "plain_text", root.charset, root.plain_text);
  json.Key("relations").BeginArray();
  for (const auto& [first, chunks] : root.relations) {
    json.BeginObject();
    json.Key("first_segment").Unsigned(first);
    json.Key("chunks").Unsigned(chunks);
    json.EndObject();
  }
  json.EndArray();
}

int ShowRoot(Context& context, const std::string& file) {
  const Root root = ReadRoot(file);
  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("file").String(file);
    PutRootJson(json, root);
    json.EndObject();
    json.Finish();
  } else {
    PrintRootText(context, file, root);
  }
  return root.result == XIF_OK ? kExitOk : kExitFailed;
}

// --- Writing the root ---------------------------------------------------------

struct SetRequest {
  std::string names;  // comma-separated
  std::string text;   // UTF-8 from the command line
  bool has_charset = false;
  uint16_t charset = XIF_CHARSET_ASCII;
  bool long_text = false;
};

int SetRoot(Context& context, const EditOptions& options, const std::string& file,
            const SetRequest& request) {
  // The count and, unless given, the character set stay the file's.
  const Root current = ReadRoot(file);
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
      std::fprintf(context.err, "molva kmeta: a name has characters that %s cannot hold\n",
                   CharsetNameOf(charset));
      return kExitUsage;
    }
    names += name;
    names += '\0';
    start = comma + 1;
  }
  std::string text;
  if (!EncodeText(charset, request.text, &text)) {
    std::fprintf(context.err, "molva kmeta: the text has characters that %s cannot hold\n",
                 CharsetNameOf(charset));
    return kExitUsage;
  }
  if (names.size() > 0xFFFF || text.size() > 0xFFFF) {
    std::fprintf(context.err, "molva kmeta: names or text too long\n");
    return kExitUsage;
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
  const EditOutcome outcome = GuardedEdit(context, options, file, edit);
  const ResultCode result = outcome.result;
  const Root written = outcome.Done() ? ReadRoot(file) : Root{};
  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("file").String(file);
    json.Key("written").Result(result);
    json.Key("form").String(request.long_text ? "EX" : "plain");
    if (outcome.Done()) {
      json.Key("root").BeginObject();
      PutRootJson(json, written);
      json.EndObject();
    }
    JsonEditOutcome(json, outcome);
    json.EndObject();
    json.Finish();
  } else if (outcome.Done()) {
    // The guard has told of a refusal, a dry run or a failure.
    PrintResult(context, file, result);
    PrintRootText(context, file, written);
  }
  return outcome.ExitStatus();
}

// --- One chunk of a relation ----------------------------------------------------

int Extract(Context& context, const std::string& file, uint16_t relation, uint16_t chunk,
            const std::string& output) {
  MemBlock block = 0;
  uint32_t size = 0;
  ResultCode result = GetXIFKMetaRelationFileEX(file.c_str(), &relation, &chunk, &block, &size);
  ResultCode written = XIF_OK;
  if (result == XIF_OK) {
    written = MemToFile(block, size, output.c_str());
    MemBlockFree(block);
  }
  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("file").String(file);
    json.Key("relation").Unsigned(relation);
    json.Key("chunk").Unsigned(chunk);
    json.Key("result").Result(result);
    if (result == XIF_OK) {
      json.Key("bytes").Unsigned(size);
      json.Key("output").String(output);
      json.Key("written").Result(written);
    }
    json.EndObject();
    json.Finish();
  } else if (result != XIF_OK) {
    PrintResult(context, file, result);
  } else if (written != XIF_OK) {
    PrintResult(context, output, written);
  } else {
    std::fprintf(context.out, "relation %u, chunk %u: %u bytes written to %s\n", relation, chunk, size,
                 output.c_str());
  }
  return result == XIF_OK && written == XIF_OK ? kExitOk : kExitFailed;
}

constexpr const char* kUsage =
    "FILE [--json]\n"
    "       molva kmeta FILE --set --names A,B --text T [--charset NAME] [--long] [--force] [--dry-run]\n"
    "                   [--json]\n"
    "       molva kmeta FILE --relation R --chunk C --extract OUT [--json]";

int RunKMeta(Context& context, Args& args) {
  const EditOptions options = TakeEditOptions(args);
  SetRequest set;
  const bool setting = args.Flag("set");
  bool has_names = false, has_text = false;
  set.names = args.Value("names", &has_names);
  set.text = args.Value("text", &has_text);
  const std::string charset = args.Value("charset", &set.has_charset);
  set.long_text = args.Flag("long");
  bool has_relation = false, has_chunk = false, has_extract = false;
  const std::string relation_text = args.Value("relation", &has_relation);
  const std::string chunk_text = args.Value("chunk", &has_chunk);
  const std::string output = args.Value("extract", &has_extract);
  std::vector<std::string> positional;
  if (!args.Finish(&positional)) return kExitUsage;

  uint16_t relation = 0, chunk = 0;
  const bool extracting = has_relation || has_chunk || has_extract;
  const bool set_options = has_names || has_text || set.has_charset || set.long_text;
  bool ok = positional.size() == 1 && !(setting && extracting) && (setting || !set_options);
  if (ok && setting) ok = has_names && has_text && (!set.has_charset || ParseCharset(charset, &set.charset));
  if (ok && extracting) {
    ok = has_relation && has_chunk && has_extract && ParseNumber(relation_text, &relation) &&
         ParseNumber(chunk_text, &chunk);
  }
  if (!ok) {
    std::fprintf(context.err, "usage: molva kmeta %s\n", kUsage);
    return kExitUsage;
  }
  const std::string& file = positional[0];
  if ((options.force || options.dry_run) && !setting) {
    std::fprintf(context.err, "usage: molva kmeta %s\n", kUsage);
    return kExitUsage;
  }
  if (setting) return SetRoot(context, options, file, set);
  if (extracting) return Extract(context, file, relation, chunk, output);
  return ShowRoot(context, file);
}

const Register kKMeta{{"kmeta", kUsage,
                       "show or write the maker's KMETA root, or extract a chunk of a relation",
                       "Without options: the relation count, the character set, the names list (one per\n"
                       "line), the text (decoded from its character set: UNICODE as UTF-16, S-JIS as\n"
                       "code page 932, JIS as ISO-2022-JP, KSC5601 as EUC-KR; in hex without a set or\n"
                       "when the bytes are not text in it) and the relation table, as the EX reader\n"
                       "returns them (JPEG, TIFF and QuickTime files; a long text is shown whole), and\n"
                       "the text of the plain reader when it differs.\n"
                       "  --set          write a new root: the count stays the file's\n"
                       "  --names A,B    the names list, separated by commas, converted as the text is\n"
                       "                 (as given under UNICODE)\n"
                       "  --text T       the text, converted from UTF-8 into the character set (a\n"
                       "                 character the set cannot hold is refused)\n"
                       "  --charset NAME ASCII, JIS, UNICODE, S-JIS, 8859-1, Big5, GB2312, KSC5601,\n"
                       "                 8859-5 or none (default: the file's, else ASCII)\n"
                       "  --long         write the text into the long-text entry (the EX writer,\n"
                       "                 which also handles QuickTime files and rebuilds the MPF\n"
                       "                 segment and the clip-image reference)\n"
                       "  --force        accept what the edit would lose (see molva loss): without it\n"
                       "                 a file that would lose data is listed and left as it was\n"
                       "  --dry-run      show what the edit would lose and write, and write nothing\n"
                       "  --relation R   with --chunk C and --extract OUT: write chunk C of\n"
                       "                 relation R (both from 1) into the file OUT",
                       &RunKMeta}};

}  // namespace
}  // namespace molva::cli
