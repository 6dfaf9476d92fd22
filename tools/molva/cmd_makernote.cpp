// cmd_makernote.cpp - "molva makernote": the content of a maker note saved
// as a file of its own (the bytes that GetXIFMakerNoteMem hands out), with
// the distortion values that GetXIFDistortionInfo reads from it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli.h"
#include "core/bytes.h"
#include "maker/maker_note.h"
#include "molva.h"

namespace molva::cli {
namespace {

namespace mn = maker_note_bit;

bool ParseOffset(const std::string& text, uint32_t* offset) {
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  if (*end != '\0' || value > 0xFFFFFFFFull || text[0] == '-') return false;
  *offset = static_cast<uint32_t>(value);
  return true;
}

struct NoteReport {
  ResultCode result = XIF_OK;
  MakerNoteFlags flags{};
  MakerNoteRecord record{};
  ResultCode distortion_result = XIF_OK;
  DistortionInfo distortion{};
};

NoteReport ReadNote(const std::string& file, uint32_t offset) {
  NoteReport report;
  MemBlock block = 0;
  uint32_t size = 0;
  report.result = CreateMemFromFile(&block, file.c_str(), &size);
  if (report.result != XIF_OK) return report;
  const void* bytes = MemBlockLock(block);
  if (bytes == nullptr) {
    report.result = XIF_ERR_MEMORY;
  } else {
    report.result = ReadMakerNote(ByteView(bytes, size), offset, report.flags, report.record);
    MemBlockUnlock(block);
  }
  if (report.result == XIF_OK) {
    report.distortion_result = GetXIFDistortionInfo(&block, &size, &offset, &report.distortion);
  }
  MemBlockFree(block);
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
  std::fprintf(out, "signature: %s\n", EscapeBytes(r.Signature, sizeof r.Signature).c_str());
  std::fprintf(out, "entries: %u\n", r.EntryCount);
  if (bits & mn::kTag1) std::fprintf(out, "tag 1: %s\n", EscapeBytes(r.Tag1, sizeof r.Tag1).c_str());
  if (bits & mn::kTag2) std::fprintf(out, "tag 2: %s\n", EscapeField(r.Tag2, sizeof r.Tag2).c_str());
  if (bits & mn::kTag3) std::fprintf(out, "tag 3: %u\n", r.Tag3);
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

void PrintJson(Context& context, const std::string& file, uint32_t offset, const NoteReport& n) {
  Json json(context.out);
  json.BeginObject();
  json.Key("file").String(file);
  json.Key("offset").Unsigned(offset);
  json.Key("result").Result(n.result);
  if (n.result == XIF_OK) {
    const MakerNoteRecord& r = n.record;
    const uint32_t bits = n.flags.MakerNote;
    json.Key("signature").Bytes(r.Signature, sizeof r.Signature);
    json.Key("entry_count").Unsigned(r.EntryCount);
    json.Key("flags").Unsigned(bits);
    if (bits & mn::kTag1) json.Key("tag_1").Bytes(r.Tag1, sizeof r.Tag1);
    if (bits & mn::kTag2) json.Key("tag_2").Bytes(r.Tag2, sizeof r.Tag2);
    if (bits & mn::kTag3) json.Key("tag_3").Unsigned(r.Tag3);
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
  bool has_offset = false;
  const std::string offset_text = args.Value("offset", &has_offset);
  std::vector<std::string> positional;
  if (!args.Finish(&positional)) return kExitUsage;
  uint32_t offset = 0;
  if (positional.size() != 1 || (has_offset && !ParseOffset(offset_text, &offset))) {
    std::fprintf(context.err, "usage: molva makernote FILE [--offset N] [--json]\n");
    return kExitUsage;
  }
  const std::string& file = positional[0];
  const NoteReport report = ReadNote(file, offset);
  if (context.json) {
    PrintJson(context, file, offset, report);
  } else {
    PrintText(context, file, report);
  }
  const bool ok = report.result == XIF_OK && report.distortion_result == XIF_OK;
  return ok ? kExitOk : kExitFailed;
}

const Register kMakerNote{
    {"makernote", "FILE [--offset N] [--json]", "show a maker note saved as a file, with its distortion values",
     "FILE holds the maker-note bytes alone, as GetXIFMakerNoteMem hands them out.\n"
     "  --offset N   the note's offset from the TIFF header of the file it came from\n"
     "               (decimal, or hex with 0x; default 0): values stored out of line\n"
     "               are found through it",
     &RunMakerNote}};

}  // namespace
}  // namespace molva::cli
