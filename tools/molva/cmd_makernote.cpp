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
#include "maker/maker_note.h"
#include "molva.h"
#include "number_args.h"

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
bool IsCameraFile(const std::string& file) {
  MemBlock block = 0;
  uint32_t size = 0;
  if (CreateMemFromFile(&block, file.c_str(), &size) != XIF_OK) return false;
  bool camera = false;
  if (const void* bytes = MemBlockLock(block)) {
    const Container c = DetectContainer(ByteView(bytes, size));
    camera = c == Container::kJpeg || c == Container::kTiff || c == Container::kQuickTime;
    MemBlockUnlock(block);
  }
  MemBlockFree(block);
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

NoteReport ReadNote(const std::string& file, bool camera_file, uint32_t offset,
                    const std::string& extract_to) {
  NoteReport report;
  report.from_camera_file = camera_file;
  report.offset = offset;
  MemBlock block = 0;
  report.result = camera_file ? GetXIFMakerNoteFile(file.c_str(), &block, &report.size, &report.offset)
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

void PrintText(Context& context, const std::string& file, const NoteReport& n) {
  if (n.result != XIF_OK) {
    PrintResult(context, file, n.result);
    return;
  }
  const MakerNoteRecord& r = n.record;
  const uint32_t bits = n.flags.MakerNote;
  FILE* out = context.out;
  if (n.from_camera_file) {
    std::fprintf(out, "maker note: %u bytes at offset %u (0x%X) from the TIFF header\n", n.size, n.offset,
                 n.offset);
  }
  std::fprintf(out, "signature: %s\n", EscapeBytes(r.Signature, sizeof r.Signature).c_str());
  std::fprintf(out, "entries: %u\n", r.EntryCount);
  if (bits & mn::kTag1) std::fprintf(out, "tag 1: %s\n", EscapeBytes(r.Tag1, sizeof r.Tag1).c_str());
  if (bits & mn::kTag2) std::fprintf(out, "tag 2: %s\n", EscapeField(r.Tag2, sizeof r.Tag2).c_str());
  if (bits & mn::kDistortionValueA) std::fprintf(out, "tag 3: %u\n", r.DistortionValueA);
  if (bits & mn::kTag4) std::fprintf(out, "tag 4: %u\n", r.Tag4);
  if (bits & mn::kSerialNumber) {
    std::fprintf(out, "serial number: %s\n", EscapeField(r.SerialNumber, sizeof r.SerialNumber).c_str());
  }
  if (bits & mn::kClipImageOffset) std::fprintf(out, "clip image offset: %u\n", r.ClipImageOffset);
  if (bits & mn::kClipImageLength) std::fprintf(out, "clip image length: %u\n", r.ClipImageLength);
  if (bits & mn::kOtherTag) std::fprintf(out, "other tags: present (not kept)\n");
  if (bits & mn::kCameraInfo) {
    const CameraInfoRecord& c = r.CameraInfo;
    std::fprintf(out, "camera information: %s, %u entries\n", EscapeField(c.Header, sizeof c.Header).c_str(),
                 c.EntryCount);
  }
  if (n.distortion_result != XIF_OK) {
    std::fprintf(out, "distortion: %s\n", DescribeResult(n.distortion_result).c_str());
  } else {
    const DistortionInfo& d = n.distortion;
    std::fprintf(out, "distortion: A %u, B %u (%u, %u), ratio %u/%u\n", d.ValueA, d.ValueB, d.ValueB >> 16,
                 d.ValueB & 0xFFFFu, d.Numerator, d.Denominator);
  }
}

void PrintJson(Context& context, const std::string& file, const NoteReport& n) {
  Json json(context.out);
  json.BeginObject();
  json.Key("file").String(file);
  json.Key("camera_file").Bool(n.from_camera_file);
  json.Key("offset").Unsigned(n.offset);
  json.Key("size").Unsigned(n.result == XIF_OK ? n.size : 0);
  json.Key("result").Result(n.result);
  if (n.result == XIF_OK) {
    const MakerNoteRecord& r = n.record;
    const uint32_t bits = n.flags.MakerNote;
    json.Key("signature").Bytes(r.Signature, sizeof r.Signature);
    json.Key("entry_count").Unsigned(r.EntryCount);
    json.Key("flags").Unsigned(bits);
    if (bits & mn::kTag1) json.Key("tag_1").Bytes(r.Tag1, sizeof r.Tag1);
    if (bits & mn::kTag2) json.Key("tag_2").Bytes(r.Tag2, sizeof r.Tag2);
    if (bits & mn::kDistortionValueA) json.Key("tag_3").Unsigned(r.DistortionValueA);
    if (bits & mn::kTag4) json.Key("tag_4").Unsigned(r.Tag4);
    if (bits & mn::kSerialNumber) json.Key("serial_number").Bytes(r.SerialNumber, sizeof r.SerialNumber);
    if (bits & mn::kClipImageOffset) json.Key("clip_image_offset").Unsigned(r.ClipImageOffset);
    if (bits & mn::kClipImageLength) json.Key("clip_image_length").Unsigned(r.ClipImageLength);
    if (bits & mn::kCameraInfo) {
      const CameraInfoRecord& c = r.CameraInfo;
      json.Key("camera_info").BeginObject();
      json.Key("header").Bytes(c.Header, sizeof c.Header);
      json.Key("entry_count").Unsigned(c.EntryCount);
      json.Key("flags").Unsigned(n.flags.CameraInfo);
      json.EndObject();
    }
    json.Key("distortion").BeginObject();
    json.Key("result").Result(n.distortion_result);
    json.Key("value_a").Unsigned(n.distortion.ValueA);
    json.Key("value_b").Unsigned(n.distortion.ValueB);
    json.Key("numerator").Unsigned(n.distortion.Numerator);
    json.Key("denominator").Unsigned(n.distortion.Denominator);
    json.EndObject();
  }
  json.EndObject();
  json.Finish();
}

int RunMakerNote(Context& context, Args& args) {
  bool has_offset = false, extract = false;
  const std::string offset_text = args.Value("offset", &has_offset);
  const std::string extract_to = args.Value("extract", &extract);
  std::vector<std::string> positional;
  if (!args.Finish(&positional)) return kExitUsage;
  uint32_t offset = 0;
  const bool camera_file = positional.size() == 1 && IsCameraFile(positional[0]);
  if (positional.size() != 1 || (has_offset && !ParseNumber(offset_text, &offset)) ||
      (camera_file && has_offset) || (!camera_file && extract)) {
    std::fprintf(
        context.err,
        "usage: molva makernote FILE [--extract OUT] [--json]      (a JPEG, TIFF or QuickTime file)\n"
        "       molva makernote NOTE [--offset N] [--json]         (a maker note saved alone)\n");
    return kExitUsage;
  }
  const std::string& file = positional[0];
  const NoteReport report = ReadNote(file, camera_file, offset, extract_to);
  if (context.json) {
    PrintJson(context, file, report);
  } else {
    PrintText(context, file, report);
  }
  const bool ok = report.result == XIF_OK && report.distortion_result == XIF_OK;
  return ok ? kExitOk : kExitFailed;
}

const Register kMakerNote{
    {"makernote", "FILE [--extract OUT] [--json] | NOTE [--offset N] [--json]",
     "show the maker note of a camera file, or one saved as a file, with its distortion values",
     "FILE is a JPEG, TIFF or QuickTime file: its maker note is read as GetXIFMakerNoteFile\n"
     "hands it out (JPEG: the Exif maker note; TIFF: the maker-note chunk of the free\n"
     "area; QuickTime files have none there, 37). NOTE holds maker-note bytes alone.\n"
     "  --extract OUT  write the camera file's maker-note bytes to OUT\n"
     "  --offset N     a saved note's offset from the TIFF header of the file it came\n"
     "                 from (decimal, or hex with 0x; default 0): values stored out of\n"
     "                 line are found through it",
     &RunMakerNote}};

}  // namespace
}  // namespace molva::cli
