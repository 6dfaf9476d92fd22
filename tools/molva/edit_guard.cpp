// edit_guard.cpp - the guard of the editing commands (see edit_guard.h).
#include "edit_guard.h"

#include <cstdio>

#include "core/blocks.h"
#include "core/container.h"
#include "core/loader.h"
#include "core/records.h"
#include "items/drop_maker_note.h"

namespace molva::cli {
namespace {

struct EditNameEntry {
  EditKind kind;
  const char* name;
};

constexpr EditNameEntry kEditNames[] = {
    {EditKind::kRewrite, "rewrite"},
    {EditKind::kDate, "date"},
    {EditKind::kDeleteDate, "date-delete"},
    {EditKind::kMemo, "memo"},
    {EditKind::kRotate, "rotate"},
    {EditKind::kRelated, "related"},
    {EditKind::kClip, "clip"},
    {EditKind::kKMeta, "kmeta"},
    {EditKind::kKMetaLong, "kmeta-long"},
    {EditKind::kSegmentOrder, "segorder"},
    {EditKind::kModify, "modify"},
};

// The edit in memory, keeping the image owned whatever the edit does: on
// success the edit freed the old block and names the new one.
ResultCode RunEdit(const MemoryEdit& edit, OwnedBlock& owned, uint32_t* size) {
  MemBlock block = owned.Release();
  ResultCode result = edit(&block, size);
  owned.Reset(block);
  return result;
}

}  // namespace

EditOptions TakeEditOptions(Args& args) {
  EditOptions options;
  options.force = args.Flag("force");
  options.dry_run = args.Flag("dry-run");
  return options;
}

const char* EditName(EditKind kind) {
  for (const EditNameEntry& e : kEditNames) {
    if (e.kind == kind) return e.name;
  }
  return "";
}

bool ParseEditName(const std::string& name, EditKind* kind) {
  for (const EditNameEntry& e : kEditNames) {
    if (name == e.name) {
      *kind = e.kind;
      return true;
    }
  }
  return false;
}

std::string EditNames() {
  std::string names;
  for (const EditNameEntry& e : kEditNames) names += (names.empty() ? "" : "|") + std::string(e.name);
  return names;
}

void PrintLossItems(Context& context, const LossReport& report) {
  for (const LossItem& item : report.items) std::fprintf(context.out, "  %s\n", DescribeLoss(item).c_str());
}

void JsonLossItems(Json& json, const LossReport& report) {
  json.BeginArray();
  for (const LossItem& item : report.items) {
    json.BeginObject();
    json.Key("kind").String(LossKindName(item.kind));
    json.Key("place").String(LossPlaceName(item.place));
    json.Key("tag").Unsigned(item.tag);
    json.Key("name").String(item.name);
    json.Key("offset").Unsigned(item.offset);
    json.Key("size").Unsigned(item.size);
    json.Key("kept").Unsigned(item.kept);
    json.Key("unit").String(item.values ? "values" : "bytes");
    json.Key("detail").String(item.detail);
    json.Key("text").String(DescribeLoss(item));
    json.EndObject();
  }
  json.EndArray();
}

void JsonEditOutcome(Json& json, const EditOutcome& outcome) {
  json.Key("result").Result(outcome.result);
  json.Key("refused").Bool(outcome.refused);
  json.Key("dry_run").Bool(outcome.dry_run);
  json.Key("maker_note_dropped").Bool(outcome.maker_note_dropped);
  json.Key("hard_links").Unsigned(outcome.hard_links);
  json.Key("size").Unsigned(outcome.result == XIF_OK && !outcome.refused ? outcome.size : 0);
  json.Key("loss");
  JsonLossItems(json, outcome.report);
}

EditOutcome GuardedEdit(Context& context, const EditOptions& options, const std::string& file,
                        const EditRequest& request) {
  EditOutcome o;
  const bool text = !context.json;
  const char* edit_name = EditName(request.kind);
  const std::string& target = request.out.empty() ? file : request.out;
  // The file stays locked against other edits from here to its
  // replacement, so that an edit made meanwhile is never lost.
  FileEdit edit;
  LoadedFile loaded;
  o.result = edit.Load(file.c_str(), &loaded);
  OwnedBlock image(loaded.block.Release());
  o.size = loaded.size;
  const bool in_place = request.out.empty() || edit.IsFile(request.out.c_str());
  if (o.result == XIF_OK) {
    LockedBlock locked;
    o.result = LockImage(image.get(), o.size, &locked);
    if (o.result == XIF_OK) {
      const ByteView bytes = locked.View(o.size);
      const Container container = DetectContainer(bytes);
      EditPlan plan = PlanEdit(request.kind, container);
      plan.new_text_known = request.new_text_known;
      plan.new_text_bytes = request.new_text_bytes;
      plan.new_text_code = request.new_text_code;
      o.result = ReportLoss(bytes, plan, &o.report);
      if (o.result != XIF_OK && text && !EditsWrite(container)) {
        PrintResult(context, file, o.result);  // no edit handles such a file
      } else if (o.result != XIF_OK && text) {
        std::fprintf(context.out, "%s: cannot tell what the %s edit would lose: %s\n", file.c_str(),
                     edit_name, DescribeResult(o.result).c_str());
      }
    }
  }
  if (o.result != XIF_OK) {
    // The edit parses the file the same way and fails the same way; with
    // --force it is still tried, so that its own result is what is shown.
    if (!options.force || image.get() == 0) {
      if (text && image.get() == 0) PrintResult(context, file, o.result);
      return o;
    }
    o.result = XIF_OK;
  }

  const bool losses = !o.report.empty();
  if (losses && text) {
    std::fprintf(context.out, "%s: the %s edit would lose what the library does not keep:\n", file.c_str(),
                 edit_name);
    PrintLossItems(context, o.report);
  }
  // The edit writes a new file under this one name: the file's other names
  // would keep the old content.
  const uint32_t links = in_place ? edit.LinkCount() : 0;
  if (links > 1) {
    o.hard_links = links;
    if (text) {
      std::fprintf(context.out,
                   "%s: the file has %u names (hard links): the edit writes a new file under this name, and "
                   "the other names keep the old content\n",
                   target.c_str(), links);
    }
  }
  if ((losses || links > 1) && !options.force && !options.dry_run) {
    o.refused = true;
    if (text) {
      const char* accept = !losses     ? "to edit this name alone"
                           : links > 1 ? "to accept these losses and edit this name alone"
                                       : "to accept these losses";
      std::fprintf(
          context.out,
          "%s: not changed. Run the command again with --force %s, or with --dry-run to see the edit "
          "without writing it.\n",
          target.c_str(), accept);
    }
    return o;
  }

  // A maker note that the record would cut is worth less than none: its
  // inner offsets would point at nothing.
  if (o.report.maker_note_cut) {
    o.result = RunEdit([](MemBlock* b, uint32_t* s) { return DropMakerNote(b, s); }, image, &o.size);
    if (o.result != XIF_OK) {
      if (text) PrintResult(context, file, o.result);
      return o;
    }
    o.maker_note_dropped = true;
    if (text) {
      std::fprintf(context.out, "%s: the maker note is longer than the %u bytes the library keeps: %s\n",
                   target.c_str(), kMakerNoteRoom,
                   options.dry_run ? "it would be dropped rather than written cut"
                                   : "dropped rather than written cut");
    }
  }

  o.result = RunEdit(request.edit, image, &o.size);
  if (options.dry_run) {
    o.dry_run = true;
    if (text) {
      if (!losses) std::fprintf(context.out, "%s: the %s edit loses nothing\n", file.c_str(), edit_name);
      if (o.result == XIF_OK) {
        std::fprintf(context.out,
                     "%s: dry run: the new value would be %s, the new image %u bytes; nothing written\n",
                     target.c_str(), request.new_value.c_str(), o.size);
      } else {
        std::fprintf(context.out, "%s: dry run: the edit would fail: %s\n", file.c_str(),
                     DescribeResult(o.result).c_str());
      }
    }
    return o;
  }
  if (o.result == XIF_OK && in_place) {
    o.result = edit.Replace(image.get());
  } else if (o.result == XIF_OK) {
    // Another file: the source's lock ends first, so that two commands
    // writing each other's file never wait for each other.
    edit.Close();
    o.result = ReplaceFileFromBlock(image.get(), target.c_str(), o.size);
  }
  if (o.result != XIF_OK && text) PrintResult(context, target, o.result);
  return o;
}

}  // namespace molva::cli
