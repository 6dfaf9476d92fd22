// cmd_makernote.cpp - "molva makernote": the content of a maker note, read
// from a camera file through GetXIFMakerNoteFile or from a maker note saved
// as a file of its own (the bytes that GetXIFMakerNoteMem hands out), with
// the distortion values that GetXIFDistortionInfo reads from it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli.h"
#include "core/bytes.h"
#include "core/container.h"
#include "exports/file_reads.h"
#include "maker/maker_note.h"
#include "molva.h"
#include "reading.h"

namespace molva::cli {
namespace {

namespace mn = maker_note_bit;

struct NoteReport {
  ResultCode result = XIF_OK;
  bool from_camera_file = false;  // handed out by GetXIFMakerNoteFile
  uint32_t size = 0;
  uint32_t offset = 0;
  MakerNoteFlags flags{};
  MakerNoteRecord record{};
  ResultCode distortion_result = XIF_OK;
  DistortionInfo distortion{};
};

// Whether the file is a camera file (JPEG, TIFF, QuickTime) rather than a
// maker note saved alone.
bool IsCameraFile(const Context& context, const std::string& file) {
  const ReadFile loaded(context, file, LoadMode::kFile);
  if (loaded.result() != XIF_OK) return false;
  bool camera = false;
  if (const void* bytes = MemBlockLock(loaded.block())) {
    const Container c = DetectContainer(ByteView(bytes, loaded.size()));
    camera = c == Container::kJpeg || c == Container::kTiff || c == Container::kQuickTime;
    MemBlockUnlock(loaded.block());
  }
  return camera;
}

// Reads the note in the block (size bytes lying `offset` bytes behind the
// TIFF header) and its distortion values.
void Decode(MemBlock block, NoteReport* report) {
  const void* bytes = MemBlockLock(block);
  if (bytes == nullptr) {
    report->result = XIF_ERR_MEMORY;
    return;
  }
  report->result =
      ReadMakerNote(ByteView(bytes, report->size), report->offset, report->flags, report->record);
  MemBlockUnlock(block);
  if (report->result == XIF_OK) {
    report->distortion_result =
        GetXIFDistortionInfo(&block, &report->size, &report->offset, &report->distortion);
  }
}

NoteReport ReadNote(const Context& context, const std::string& file, bool camera_file, uint32_t offset,
                    const std::string& extract_to) {
  NoteReport report;
  report.from_camera_file = camera_file;
  report.offset = offset;
  MemBlock block = 0;
  report.result = camera_file ? file_reads::GetXIFMakerNoteFile(file.c_str(), &block, &report.size,
                                                                &report.offset, ReadingOf(context))
                              : CreateMemFromFile(&block, file.c_str(), &report.size);
  // Only a note that reads as one is written out: a file without a maker
  // note gets no file of bytes that hold none.
  if (report.result == XIF_OK) Decode(block, &report);
  if (report.result == XIF_OK && !extract_to.empty()) {
    report.result = MemToFile(block, report.size, extract_to.c_str());
  }
  if (block != 0) MemBlockFree(block);
  return report;
}

void PrintText(Report& out, const NoteReport& n) {
  const MakerNoteRecord& r = n.record;
  const uint32_t bits = n.flags.MakerNote;
  if (out.many()) out.Print("%s:\n", out.subject().c_str());
  if (n.from_camera_file) {
    out.Print("maker note: %u bytes at offset %u (0x%X) from the TIFF header\n", n.size, n.offset, n.offset);
  }
  out.Print("signature: %s\n", EscapeBytes(r.Signature, sizeof r.Signature).c_str());
  out.Print("entries: %u\n", r.EntryCount);
  if (bits & mn::kTag1) out.Print("tag 1: %s\n", EscapeBytes(r.Tag1, sizeof r.Tag1).c_str());
  if (bits & mn::kTag2) out.Print("tag 2: %s\n", EscapeField(r.Tag2, sizeof r.Tag2).c_str());
  if (bits & mn::kDistortionValueA) out.Print("tag 3: %u\n", r.DistortionValueA);
  if (bits & mn::kTag4) out.Print("tag 4: %u\n", r.Tag4);
  if (bits & mn::kSerialNumber) {
    out.Print("serial number: %s\n", EscapeField(r.SerialNumber, sizeof r.SerialNumber).c_str());
  }
  if (bits & mn::kClipImageOffset) out.Print("clip image offset: %u\n", r.ClipImageOffset);
  if (bits & mn::kClipImageLength) out.Print("clip image length: %u\n", r.ClipImageLength);
  if (bits & mn::kOtherTag) out.Print("other tags: present (not kept)\n");
  if (bits & mn::kCameraInfo) {
    const CameraInfoRecord& c = r.CameraInfo;
    out.Print("camera information: %s, %u entries\n", EscapeField(c.Header, sizeof c.Header).c_str(),
              c.EntryCount);
  }
  if (n.distortion_result != XIF_OK) {
    out.Print("distortion: %s\n", DescribeResult(n.distortion_result).c_str());
  } else {
    const DistortionInfo& d = n.distortion;
    out.Print("distortion: A %u, B %u (%u, %u), ratio %u/%u\n", d.ValueA, d.ValueB, d.ValueB >> 16,
              d.ValueB & 0xFFFFu, d.Numerator, d.Denominator);
  }
}

void PutJson(Json& json, const NoteReport& n) {
  json["camera_file"] = n.from_camera_file;
  json["offset"] = n.offset;
  json["size"] = n.result == XIF_OK ? n.size : 0;
  json["result"] = ResultJson(n.result);
  if (n.result != XIF_OK) return;
  const MakerNoteRecord& r = n.record;
  const uint32_t bits = n.flags.MakerNote;
  json["signature"] = Trimmed(r.Signature, sizeof r.Signature);
  json["signature_hex"] = HexBytes(r.Signature, sizeof r.Signature);
  json["entry_count"] = r.EntryCount;
  json["flags"] = bits;
  if (bits & mn::kTag1) json["tag_1"] = HexBytes(r.Tag1, sizeof r.Tag1);
  if (bits & mn::kTag2) json["tag_2"] = Trimmed(r.Tag2, sizeof r.Tag2);
  if (bits & mn::kDistortionValueA) json["tag_3"] = r.DistortionValueA;
  if (bits & mn::kTag4) json["tag_4"] = r.Tag4;
  if (bits & mn::kSerialNumber) {
    json["serial_number"] = Trimmed(r.SerialNumber, sizeof r.SerialNumber);
    json["serial_number_hex"] = HexBytes(r.SerialNumber, sizeof r.SerialNumber);
  }
  if (bits & mn::kClipImageOffset) json["clip_image_offset"] = r.ClipImageOffset;
  if (bits & mn::kClipImageLength) json["clip_image_length"] = r.ClipImageLength;
  if (bits & mn::kCameraInfo) {
    const CameraInfoRecord& c = r.CameraInfo;
    json["camera_info"] = {{"header", Trimmed(c.Header, sizeof c.Header)},
                           {"entry_count", c.EntryCount},
                           {"flags", n.flags.CameraInfo}};
  }
  json["distortion"] = {{"result", ResultJson(n.distortion_result)},
                        {"value_a", n.distortion.ValueA},
                        {"value_b", n.distortion.ValueB},
                        {"numerator", n.distortion.Numerator},
                        {"denominator", n.distortion.Denominator}};
}

class MakerNote final : public Command {
  void Define(Options& o) override {
    o.Text("--extract", "OUT", &extract_to_, "write the camera file's maker-note bytes to OUT", &extract_);
    o.Number("--offset", "N", &offset_, 0, UINT32_MAX,
             "a saved note's offset from the TIFF header of the file it came from (decimal, or hex with 0x; "
             "default 0): values stored out of line are found through it",
             &has_offset_);
    o.Inputs(&inputs_);
    o.Check([this] {
      if (extract_ && inputs_.arguments.size() != 1) return std::string("--extract takes one FILE");
      return std::string();
    });
  }

  int Run(Context& context) override {
    return RunEach(context, inputs_, [&](Report& out) {
      const std::string& file = out.subject();
      out.json()["file"] = file;
      const bool camera_file = IsCameraFile(context, file);
      if (camera_file && has_offset_) {
        out.Error("%s: --offset is for a maker note saved alone, and this is a camera file", file.c_str());
        out.Failed();
        return;
      }
      if (!camera_file && extract_) {
        out.Error("%s: --extract is for a camera file (JPEG, TIFF or QuickTime), and this is not one",
                  file.c_str());
        out.Failed();
        return;
      }
      const NoteReport n =
          ReadNote(context, file, camera_file, offset_, extract_ ? extract_to_ : std::string());
      PutJson(out.json(), n);
      out.Fail(n.result);
      if (n.result != XIF_OK) return;
      if (n.distortion_result != XIF_OK) out.Failed();
      PrintText(out, n);
    });
  }

  std::string extract_to_;
  bool extract_ = false;
  uint32_t offset_ = 0;
  bool has_offset_ = false;
  Inputs inputs_;
};

const Register<MakerNote> kMakerNote{
    "makernote", "show the maker note of a camera file, or one saved as a file, with its distortion values",
    "FILE is a JPEG, TIFF or QuickTime file: its maker note is read as GetXIFMakerNoteFile\n"
    "hands it out (JPEG: the Exif maker note; TIFF: the maker-note chunk of the free\n"
    "area; QuickTime files have none there, 37). A FILE of another kind holds\n"
    "maker-note bytes alone (saved with --extract)."};

}  // namespace
}  // namespace molva::cli
