// cmd_rewrite.cpp - "molva rewrite": a JPEG or TIFF file parsed and written
// again the way every edit writes it (the Exif data serialised anew, big-
// endian, and spliced back, through the edits' own rebuild), without
// changing a value.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "core/blocks.h"
#include "core/container.h"
#include "core/ifd_reader.h"
#include "core/loader.h"
#include "core/records.h"
#include "core/scanner.h"
#include "edit_guard.h"
#include "items/item_edit.h"
#include "maker/readers.h"
#include "molva.h"

namespace molva::cli {
namespace {

struct Rewritten {
  ResultCode result = XIF_OK;
  const char* kind = "";
  uint32_t exif_size = 0;  // the new APP1 segment or TIFF head
  uint32_t size = 0;       // the new image
};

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

// The rewrite as an edit of the image in memory: on success the block and
// size name the new image.
ResultCode RewriteImage(MemBlock* block, uint32_t* size, Rewritten* r) {
  OwnedBlock out;
  LockedBlock locked;
  r->result = LockImage(*block, *size, &locked);
  if (r->result == XIF_OK) {
    const ByteView image = locked.View(*size);
    switch (DetectContainer(image)) {
      case Container::kJpeg:
        r->kind = "jpeg";
        r->result = RewriteJpeg(image, *block, *size, &out, r);
        break;
      case Container::kTiff:
        r->kind = "tiff";
        r->result = RewriteTiff(image, &out, r);
        break;
      default:
        r->result = XIF_ERR_FORMAT;
        break;
    }
  }
  locked.Unlock();
  if (r->result == XIF_OK) ReplaceCallerBlock(block, size, out, r->size);
  return r->result;
}

class Rewrite final : public Command {
  void Define(Options& o) override {
    o.Edits(&edit_);
    o.Argument("FILE", &in_, "a JPEG or TIFF file");
    o.Argument("OUT", &out_, "where the new file goes (FILE itself to rewrite it in place)");
  }

  int Run(Context& context) override {
    return RunOne(context, in_, [&](Report& report) {
      Rewritten r;
      EditRequest request{EditKind::kRewrite, "the file as it stands",
                          [&](MemBlock* block, uint32_t* size) { return RewriteImage(block, size, &r); }};
      request.out = out_;
      const EditOutcome outcome = GuardedEdit(report, edit_, in_, request);
      Json& json = report.json();
      json["file"] = in_;
      json["out"] = out_;
      json["kind"] = r.kind;
      JsonEditOutcome(json, outcome);
      json["exif_size"] = outcome.result == XIF_OK ? r.exif_size : 0;
      if (outcome.Done()) {
        report.Print("%s -> %s: %u bytes, with a %s of %u bytes\n", in_.c_str(), out_.c_str(), outcome.size,
                     r.kind[0] == 'j' ? "new APP1 segment" : "new TIFF head", r.exif_size);
      }
    });
  }

  std::string in_, out_;
  EditOptions edit_;
};

const Register<Rewrite> kRewrite{
    "rewrite", "write a JPEG or TIFF file again as every Exif edit writes it",
    "The file is parsed and written to OUT the way an edit writes it (through a\n"
    "temporary file that replaces OUT only when complete; OUT may be FILE itself),\n"
    "without changing a value: the Exif data is serialised anew, big-endian, the\n"
    "JPEG head rebuilt (see molva head) or the TIFF strips gathered behind the new\n"
    "head, and the image padded with 0x1A bytes to a multiple of 1024. Tags the\n"
    "library does not keep are not written: when the file holds any (see molva\n"
    "loss), the command lists them and writes nothing unless --force accepts the\n"
    "losses; --dry-run shows them and what would be written, and writes nothing."};

}  // namespace
}  // namespace molva::cli
