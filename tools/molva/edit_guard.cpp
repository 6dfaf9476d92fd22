// edit_guard.cpp - the guard of the editing commands (see edit_guard.h).
#include "edit_guard.h"

#include <cstdio>

namespace molva::cli {
namespace {

// The suffix of --backup, as other Exif tools name the original they keep.
constexpr char kBackupSuffix[] = "_original";

}  // namespace

std::string LossLines(const tool::LossReport& report) {
  std::string lines;
  for (const tool::LossItem& item : report.items) lines += "  " + item.text + "\n";
  return lines;
}

Json JsonLossItems(const tool::LossReport& report) {
  Json items = Json::array();
  for (const tool::LossItem& item : report.items) {
    items.push_back({{"kind", item.kind},
                     {"place", item.place},
                     {"tag", item.tag},
                     {"name", item.name},
                     {"offset", item.offset},
                     {"size", item.size},
                     {"kept", item.kept},
                     {"unit", item.values ? "values" : "bytes"},
                     {"detail", item.detail},
                     {"text", item.text}});
  }
  return items;
}

void JsonEditOutcome(Json& json, const EditOutcome& outcome) {
  json["result"] = ResultJson(outcome.result);
  json["refused"] = outcome.refused;
  json["dry_run"] = outcome.dry_run;
  json["maker_note_dropped"] = outcome.maker_note_dropped;
  json["hard_links"] = outcome.hard_links;
  json["size"] = outcome.Ok() ? outcome.size : 0;
  json["loss"] = JsonLossItems(outcome.report);
  if (!outcome.backup.empty()) {
    json["backup"] = {{"name", outcome.backup}, {"made", !outcome.backup_existed}};
  }
}

EditOutcome GuardedEdit(Report& out, const EditOptions& options, const std::string& file,
                        const EditRequest& request) {
  EditOutcome o;
  const bool text = out.text();
  const char* edit_name = tool::EditName(request.kind);
  const std::string& target = request.out.empty() ? file : request.out;
  // The file stays locked against other edits from here to its
  // replacement, so that an edit made meanwhile is never lost.
  tool::FileEdit edit;
  o.result = edit.Load(file);
  if (o.result != XIF_OK) {
    out.Fail(file, o.result);
    return o;
  }
  o.size = edit.size();
  const bool in_place = request.out.empty() || edit.IsFile(request.out);
  {
    const tool::NewText text_facts{request.new_text_known, request.new_text_bytes, request.new_text_code};
    o.result = tool::ReportLoss(edit.image(), o.size, request.kind, text_facts, &o.report);
    // The edit parses the file the same way and fails the same way; with
    // --force it is still tried, so that its own result is what is shown.
    if (o.result != XIF_OK && !options.force) {
      if (!tool::EditsWrite(tool::ContainerOf(edit.image(), o.size))) {
        out.Fail(file, o.result);  // no edit handles such a file
      } else {
        out.Error("%s: cannot tell what the %s edit would lose: %s", file.c_str(), edit_name,
                  DescribeResult(o.result).c_str());
        out.Failed();
      }
      return o;
    }
    o.result = XIF_OK;
  }

  const bool losses = !o.report.empty();
  // The edit writes a new file under this one name: the file's other names
  // would keep the old content.
  const uint32_t links = in_place ? edit.LinkCount() : 0;
  if (links > 1) o.hard_links = links;
  const bool refuse = (losses || links > 1) && !options.force && !options.dry_run;
  // A refusal is an error; the report of a dry run or a forced edit is a
  // result.
  std::string lines;
  if (losses) {
    lines += file + ": the " + edit_name + " edit would lose what the library does not keep:\n" +
             LossLines(o.report);
  }
  if (links > 1) {
    lines +=
        target + ": the file has " + std::to_string(links) +
        " names (hard links): the edit writes a new file under this name, and the other names keep the old "
        "content\n";
  }
  if (refuse) {
    o.refused = true;
    const char* accept = !losses     ? "to edit this name alone"
                         : links > 1 ? "to accept these losses and edit this name alone"
                                     : "to accept these losses";
    out.err() += lines;
    out.Error(
        "%s: not changed. Run the command again with --force %s, or with --dry-run to see the edit without "
        "writing it.",
        target.c_str(), accept);
    out.Failed();
    return o;
  }
  if (text) out.Append(lines);

  // A maker note that the record would cut is worth less than none: its
  // inner offsets would point at nothing.
  if (o.report.maker_note_cut) {
    o.result = edit.DropMakerNote();
    o.size = edit.size();
    if (o.result != XIF_OK) {
      out.Fail(file, o.result);
      return o;
    }
    o.maker_note_dropped = true;
    if (text) {
      out.Print("%s: the maker note is longer than the %u bytes the library keeps: %s\n", target.c_str(),
                tool::MakerNoteRoom(),
                options.dry_run ? "it would be dropped rather than written cut"
                                : "dropped rather than written cut");
    }
  }

  o.result = edit.Apply(request.edit);
  o.size = edit.size();
  if (options.dry_run) {
    o.dry_run = true;
    if (o.result != XIF_OK) {
      out.Error("%s: dry run: the edit would fail: %s", file.c_str(), DescribeResult(o.result).c_str());
      out.Failed();
    } else if (text) {
      if (!losses) out.Print("%s: the %s edit loses nothing\n", file.c_str(), edit_name);
      out.Print("%s: dry run: the new value would be %s, the new image %u bytes; nothing written\n",
                target.c_str(), request.new_value.c_str(), o.size);
    }
    return o;
  }
  if (o.result != XIF_OK) {
    out.Fail(file, o.result);
    return o;
  }
  if (in_place) {
    o.result = edit.Replace(options.keep_time, options.backup ? kBackupSuffix : "", &o.backup_existed);
    if (o.result == XIF_OK && options.backup) o.backup = target + kBackupSuffix;
  } else {
    o.result = edit.WriteTo(target);
  }
  if (o.result != XIF_OK) {
    out.Fail(target, o.result);
  } else if (text && !o.backup.empty()) {
    out.Print(o.backup_existed ? "%s: %s holds an earlier original and is kept as it was\n"
                               : "%s: the original is kept as %s\n",
              target.c_str(), o.backup.c_str());
  }
  return o;
}

}  // namespace molva::cli
