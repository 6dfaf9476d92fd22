// edit_guard.h - the guard of every editing command: no edit drops or cuts
// a user's data without having shown exactly what and having been told
// yes.
//
// The library's writers rebuild the Exif head from the parse records, and
// what the records do not hold disappears (write/loss_report.h). Before a
// command touches a file it hands the edit to GuardedEdit, which loads the
// file, computes the loss report of the edit, and
//  - when the report is empty (files of the camera line), makes the edit
//    and writes the file back;
//  - when it is not, tells the report on stderr, says how to accept it
//    (--force), and leaves the file as it was (the item fails);
//  - with --force, makes the edit anyway; a maker note that the record
//    would cut is dropped instead of written cut, and the command says so;
//  - with --dry-run, prints the report, the new value and what the edit
//    would give, and writes nothing.
// With --keep-time the new file keeps the old one's modification time;
// with --backup the old file stays as NAME_original.
// A file with several names (hard links) is refused the same way without
// --force: the edit writes a new file under one name, and the others would
// keep the old content. The file is locked against other edits from its
// loading to its replacement.
// The edit itself is a function over the file image in memory: the
// export's memory form, or the library's internal functions with its
// contract.
//
//   o.Edits(&edit_);                                 // in Define
//   ...
//   EditRequest request{EditKind::kDate, "2004:03:07 09:05:02",
//                       [&](MemBlock* b, uint32_t* s) { return PutXIFDateTimeMem(b, s, &date); }};
//   EditOutcome outcome = GuardedEdit(report, edit_, report.subject(), request);
//   if (!outcome.Done()) return;  // refused, dry run, or failed: the guard has said why
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "cli.h"
#include "library.h"
#include "molva.h"

namespace molva::cli {

// The edit of a file image in memory, with the contract of an editing
// memory form: on success *block and *size name the new image (the old
// block freed); on failure both are left as they were.
using tool::MemoryEdit;
using EditKind = tool::Edit;

struct EditRequest {
  EditRequest(EditKind edit_kind, std::string value, MemoryEdit memory_edit)
      : kind(edit_kind), new_value(std::move(value)), edit(std::move(memory_edit)) {}

  EditKind kind;
  std::string new_value;  // the new value as the command shows it
  MemoryEdit edit;
  std::string out;  // where the new image goes; empty: the file itself
  // The new text of a memo edit (its bytes and MolvaMemoCode) or the name
  // of a related-file edit, for the checks of the report.
  bool new_text_known = false;
  uint32_t new_text_bytes = 0;
  uint16_t new_text_code = XIF_MEMO_NONE;
};

struct EditOutcome {
  ResultCode result = XIF_OK;  // loading, the report's parse, the edit or the write
  bool refused = false;        // the report was not empty and --force not given
  bool dry_run = false;        // nothing was written on purpose
  bool maker_note_dropped = false;
  uint32_t hard_links = 0;      // the file's names (hard links) when it has more than one
  uint32_t size = 0;            // of the new image (also for a dry run)
  std::string backup;           // the name the original was kept under (--backup), or ""
  bool backup_existed = false;  // a file of that name was there and was left as it was
  tool::LossReport report;

  // True when the new image was written.
  bool Done() const { return result == XIF_OK && !refused && !dry_run; }
  // False when refused or failed.
  bool Ok() const { return result == XIF_OK && !refused; }
};

// Guards and makes one edit of one file (see the top of this file). It
// tells failures and refusals on stderr and fails the report; in text
// form it prints the report of a dry run or a forced edit, a dropped maker
// note and a backup itself; the command prints its own line for a done
// edit. For the JSON form the command adds JsonEditOutcome to its object.
EditOutcome GuardedEdit(Report& out, const EditOptions& options, const std::string& file,
                        const EditRequest& request);

// The members "result", "refused", "dry_run", "maker_note_dropped",
// "hard_links", "size", "loss" (JsonLossItems) and, after a backup,
// "backup" of an outcome, in the object.
void JsonEditOutcome(Json& json, const EditOutcome& outcome);

// One line per item, indented: "  dropped: Exif IFD tag 0xA420 ...".
std::string LossLines(const tool::LossReport& report);
// The items as a JSON array of objects (kind, place, tag, name, offset,
// size, kept, unit, detail, text).
Json JsonLossItems(const tool::LossReport& report);

}  // namespace molva::cli
