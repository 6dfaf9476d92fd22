// cmd_clip.cpp - "molva clip": the clip image of a JPEG or QuickTime file:
// its length, extracted into a file, or stored from one.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli.h"
#include "edit_guard.h"
#include "molva.h"

namespace molva::cli {
namespace {

// Reads, extracts or stores the clip image of a single file. Reading fetches a memory block from
// the library and may write it to disk; storing loads the new bytes first and hands them to
// GuardedEdit, which applies the memory setter. Both paths fill a ClipReport that the common
// output code at the end turns into text or JSON. ReadBytes accepts an empty file and returns
// false when the file cannot be opened or the stream goes bad.
bool ReadBytes(const std::string& name, std::vector<uint8_t>* bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The length comes from the library when reading and from the input file when storing. The action
// names what was attempted, so it can stand beside a failed result.
struct ClipReport {
  ResultCode result = XIF_OK;
  uint32_t length = 0;
  const char* action = "read";
};

// A failed write to the output file replaces the result of the successful read, so one code covers
// both steps.
ClipReport Read(const std::string& file, const std::string& extract_to) {
  ClipReport r;
  MemBlock block = 0;
  r.result = GetXIFClipImageFile(file.c_str(), &block, &r.length);
  if (r.result == XIF_OK && !extract_to.empty()) {
    r.action = "extracted";
    r.result = MemToFile(block, r.length, extract_to.c_str());
  }
  // Tested on the handle and not on the result, so a block is also released when the extraction
  // failed.
  if (block != 0) MemBlockFree(block);
  return r;
}

int RunClip(Context& context, Args& args) {
  const EditOptions options = TakeEditOptions(args);
  bool extract = false, store = false;
  const std::string out = args.Value("extract", &extract);
  const std::string in = args.Value("store", &store);
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  // One file exactly, since OUT and IN each name a single clip. --force and --dry-run concern
  // edits and are refused without --store.
  if (files.size() != 1 || (extract && store) || ((options.force || options.dry_run) && !store)) {
    std::fprintf(context.err,
                 "usage: molva clip FILE [--extract OUT | --store IN [--force] [--dry-run]] [--json]\n");
    return kExitUsage;
  }
  const std::string& file = files[0];
  ClipReport r;
  EditOutcome edit;
  if (store) {
    std::vector<uint8_t> clip;
    // Read before the guard is called, so an unreadable IN ends the command while FILE is still
    // untouched.
    if (!ReadBytes(in, &clip)) {
      std::fprintf(context.err, "molva clip: cannot read %s\n", in.c_str());
      return kExitUsage;
    }
    r.action = "stored";
    r.length = static_cast<uint32_t>(clip.size());
    // Through the guard, with the memory form of the setter.
    const EditRequest request(EditKind::kClip,
                              "a clip image of " + std::to_string(r.length) + " bytes from " + in,
                              [&](MemBlock* block, uint32_t* size) {
                                // The setter gets a pointer to a copy, so r.length keeps the size
                                // of IN for the report whatever the setter writes there. The
                                // lambda refers to clip and r by reference; both outlive the
                                // GuardedEdit call below.
                                uint32_t length = r.length;
                                return PutXIFClipImageMem(block, size, &length, clip.data());
                              });
    edit = GuardedEdit(context, options, file, request);
    r.result = edit.result;
  } else {
    r = Read(file, extract ? out : std::string());
  }
  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("file").String(file);
    json.Key("action").String(r.action);
    if (store) {
      JsonEditOutcome(json, edit);
    } else {
      json.Key("result").Result(r.result);
    }
    // A failed result shows length 0, even if IN had bytes or the clip was read but could not be
    // written out.
    json.Key("length").Unsigned(r.result == XIF_OK ? r.length : 0);
    json.EndObject();
    json.Finish();
  } else if (store && !edit.Done()) {
    // The guard has told of a refusal, a dry run or a failure.
  } else if (r.result != XIF_OK) {
    PrintResult(context, file, r.result);
  } else if (r.length == 0) {
    // Storing an empty IN ends here too, because the length is tested before the kind of action.
    std::fprintf(context.out, "%s: no clip image\n", file.c_str());
  } else {
    const std::string done = store ? " stored" : extract ? " extracted to " + out : "";
    std::fprintf(context.out, "%s: clip image of %u bytes%s\n", file.c_str(), r.length, done.c_str());
  }
  // For a store the guard's outcome decides the exit status, as it knows of refusals and dry runs
  // that the result code may not tell apart.
  if (store) return edit.ExitStatus();
  return r.result == XIF_OK ? kExitOk : kExitFailed;
}

// The usage line is written out again in RunClip; the two have to be kept in step.
const Register kClip{{"clip", "FILE [--extract OUT | --store IN [--force] [--dry-run]] [--json]",
                      "show, extract or store the clip image of a JPEG or QuickTime file",
                      "The clip image is found through the maker note's tags 0x1004 and 0x1005; a\n"
                      "JPEG file without one shows \"no clip image\", a QuickTime file gives 34.\n"
                      "  --extract OUT  write the clip image's bytes to OUT\n"
                      "  --store IN     store the bytes of IN as the clip image, replacing the one the\n"
                      "                 file had (FILE is written back only on success)\n"
                      "  --force        accept what the edit would lose (see molva loss): without it\n"
                      "                 a file that would lose data is listed and left as it was\n"
                      "  --dry-run      show what the edit would lose and write, and write nothing",
                      &RunClip}};

}  // namespace
}  // namespace molva::cli
