// edits.cpp - the tool's edits (tools/molva/library.h): the loss report in
// the tool's words, the guarded edit of a file on disk, and the file
// written again as every edit writes it.
#include <memory>

#include "core/blocks.h"
#include "core/container.h"
#include "core/ifd_reader.h"
#include "core/loader.h"
#include "core/records.h"
#include "core/scanner.h"
#include "identify/identify.h"
#include "items/drop_maker_note.h"
#include "items/edit_kinds.h"
#include "items/item_edit.h"
#include "maker/readers.h"
#include "molva/library.h"
#include "write/loss_report.h"

namespace molva::tool {
namespace {

struct EditNameEntry {
  Edit edit;
  EditKind kind;
  const char* name;
};

constexpr EditNameEntry kEdits[] = {
    {Edit::kRewrite, EditKind::kRewrite, "rewrite"},
    {Edit::kDate, EditKind::kDate, "date"},
    {Edit::kDeleteDate, EditKind::kDeleteDate, "date-delete"},
    {Edit::kMemo, EditKind::kMemo, "memo"},
    {Edit::kRotate, EditKind::kRotate, "rotate"},
    {Edit::kRelated, EditKind::kRelated, "related"},
    {Edit::kClip, EditKind::kClip, "clip"},
    {Edit::kKMeta, EditKind::kKMeta, "kmeta"},
    {Edit::kKMetaLong, EditKind::kKMetaLong, "kmeta-long"},
    {Edit::kSegmentOrder, EditKind::kSegmentOrder, "segorder"},
    {Edit::kModify, EditKind::kModify, "modify"},
};

EditKind KindOf(Edit edit) {
  for (const EditNameEntry& e : kEdits) {
    if (e.edit == edit) return e.kind;
  }
  return EditKind::kRewrite;
}

molva::Container InternalContainer(Container c) {
  switch (c) {
    case Container::kJpeg:
      return molva::Container::kJpeg;
    case Container::kTiff:
      return molva::Container::kTiff;
    case Container::kWave:
      return molva::Container::kWave;
    case Container::kAvi:
      return molva::Container::kAvi;
    case Container::kRiffOther:
      return molva::Container::kRiffOther;
    case Container::kQuickTime:
      return molva::Container::kQuickTime;
    case Container::kCombined:
      return molva::Container::kCombined;
    case Container::kUnknown:
      break;
  }
  return molva::Container::kUnknown;
}

// The new image of a JPEG file as every Exif edit writes it: a new APP1
// behind SOI (IFD0's free area carried into it), the other segments as
// ReplaceJpegHead keeps them.
ResultCode RewriteJpeg(const ByteView& image, MemBlock block, uint32_t size, OwnedBlock* out, Rewritten* r) {
  auto parse = std::make_unique<JpegParse>();
  ClearForJpegParse(parse->Scan, parse->Record);
  ScopedRelease release(parse->Record);
  ResultCode result = ScanJpeg(image, kMakerReaders, parse->Scan, parse->Record);
  EditResult rebuilt;
  if (result == XIF_OK) result = RebuildJpeg(image, block, size, *parse, rebuilt);
  if (result != XIF_OK) return result;
  // The new APP1 stands right behind SOI.
  LockedBlock locked(rebuilt.image.get());
  uint16_t length = 0;
  if (locked.ok() && locked.View(rebuilt.size).U16Big(4, &length)) r->exif_size = length + 2u;
  locked.Unlock();
  r->size = rebuilt.size;
  *out = std::move(rebuilt.image);
  return XIF_OK;
}

// The new image of a TIFF file: a new head (with IFD0's free area), then
// the strips of IFD0.
ResultCode RewriteTiff(const ByteView& image, OwnedBlock* out, Rewritten* r) {
  auto parse = std::make_unique<TiffSnapshot>();
  ClearForTiffParse(parse->Scan, parse->Record);
  ScopedRelease release(parse->Record);
  ResultCode result =
      ReadTiffData(image, static_cast<uint32_t>(image.size()), kMakerReaders, parse->Scan, parse->Record);
  EditResult rebuilt;
  if (result == XIF_OK) result = RebuildTiff(image, *parse, rebuilt);
  if (result != XIF_OK) return result;
  // The strips follow the head: the serialiser placed the first one there.
  const IfdRecord& ifd0 = parse->Record.Ifd0;
  r->exif_size = ifd0.StripCount != 0 ? ifd0.StripOffsets[0] : rebuilt.size;
  r->size = rebuilt.size;
  *out = std::move(rebuilt.image);
  return XIF_OK;
}

}  // namespace

const char* EditName(Edit edit) {
  for (const EditNameEntry& e : kEdits) {
    if (e.edit == edit) return e.name;
  }
  return "";
}

bool ParseEditName(const std::string& name, Edit* edit) {
  for (const EditNameEntry& e : kEdits) {
    if (name == e.name) {
      *edit = e.edit;
      return true;
    }
  }
  return false;
}

std::string EditNames() {
  std::string names;
  for (const EditNameEntry& e : kEdits) names += (names.empty() ? "" : "|") + std::string(e.name);
  return names;
}

ResultCode ReportLoss(MemBlock block, uint32_t size, Edit edit, const NewText& text, LossReport* report) {
  *report = LossReport{};
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  const ByteView bytes = locked.View(size);
  EditPlan plan = PlanEdit(KindOf(edit), DetectContainer(bytes));
  plan.new_text_known = text.known;
  plan.new_text_bytes = text.bytes;
  plan.new_text_code = text.code;
  molva::LossReport found;
  result = molva::ReportLoss(bytes, plan, &found);
  report->maker_note_cut = found.maker_note_cut;
  for (const molva::LossItem& item : found.items) {
    LossItem i;
    i.kind = LossKindName(item.kind);
    i.place = LossPlaceName(item.place);
    i.tag = item.tag;
    i.name = item.name;
    i.offset = item.offset;
    i.size = item.size;
    i.kept = item.kept;
    i.values = item.values;
    i.detail = item.detail;
    i.text = DescribeLoss(item);
    report->items.push_back(std::move(i));
  }
  return result;
}

bool EditsWrite(Container container) { return molva::EditsWrite(InternalContainer(container)); }

uint32_t MakerNoteRoom() { return kMakerNoteRoom; }

struct FileEdit::State {
  molva::FileEdit edit;
};

FileEdit::FileEdit() : state_(new State) {}

FileEdit::~FileEdit() { delete state_; }

ResultCode FileEdit::Load(const std::string& name) {
  LoadedFile loaded;
  const ResultCode result = state_->edit.Load(name.c_str(), &loaded);
  image_.Reset(loaded.block.Release());
  size_ = loaded.size;
  return result;
}

uint32_t FileEdit::LinkCount() const { return state_->edit.LinkCount(); }

bool FileEdit::IsFile(const std::string& name) const { return state_->edit.IsFile(name.c_str()); }

ResultCode FileEdit::Apply(const MemoryEdit& edit) {
  // The image stays owned whatever the edit does: on success the edit
  // freed the old block and names the new one.
  MemBlock block = image_.Release();
  const ResultCode result = edit(&block, &size_);
  image_.Reset(block);
  return result;
}

ResultCode FileEdit::DropMakerNote() {
  return Apply([](MemBlock* block, uint32_t* size) { return molva::DropMakerNote(block, size); });
}

ResultCode FileEdit::Replace(bool keep_time, const std::string& backup_suffix, bool* backup_existed) {
  molva::FileEdit::Extras extras;
  extras.keep_time = keep_time;
  extras.backup_suffix = backup_suffix;
  const ResultCode result = state_->edit.Replace(image_.get(), extras);
  if (backup_existed != nullptr)
    *backup_existed = state_->edit.backup() == platform::EditFile::Backup::kExisted;
  return result;
}

ResultCode FileEdit::WriteTo(const std::string& name) {
  // Another file: the source's lock ends first, so that two commands
  // writing each other's file never wait for each other.
  state_->edit.Close();
  return ReplaceFileFromBlock(image_.get(), name.c_str(), size_);
}

ResultCode RewriteImage(MemBlock* block, uint32_t* size, Rewritten* r) {
  OwnedBlock out;
  LockedBlock locked;
  ResultCode result = LockImage(*block, *size, &locked);
  if (result == XIF_OK) {
    const ByteView image = locked.View(*size);
    switch (DetectContainer(image)) {
      case molva::Container::kJpeg:
        r->kind = "jpeg";
        result = RewriteJpeg(image, *block, *size, &out, r);
        break;
      case molva::Container::kTiff:
        r->kind = "tiff";
        result = RewriteTiff(image, &out, r);
        break;
      default:
        result = XIF_ERR_FORMAT;
        break;
    }
  }
  locked.Unlock();
  if (result == XIF_OK) ReplaceCallerBlock(block, size, out, r->size);
  return result;
}

}  // namespace molva::tool
