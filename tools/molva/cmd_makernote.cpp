// cmd_makernote.cpp - "molva makernote": the content of a maker note, read
// from a camera file through GetXIFMakerNoteFile or from a maker note saved
// as a file of its own (the bytes that GetXIFMakerNoteMem hands out), with
// the distortion values that GetXIFDistortionInfo reads from it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli.h"
#include "library.h"
#include "molva.h"
#include "reading.h"

namespace molva::cli {
namespace {

// Reads a maker note from a camera file or from a file that holds only the note, and shows its
// entries and distortion values. Run first tells the two kinds of file apart, because --offset
// fits only a saved note and --extract only a camera file. ReadNote then gathers everything into a
// NoteReport, which PutJson and PrintText merely present. The report carries two results: one for
// the note itself, which decides whether there is anything to show, and one for the distortion
// values, which may fail while the note is still printed.
struct NoteReport {
  ResultCode result = XIF_OK;
  bool from_camera_file = false;  // handed out by GetXIFMakerNoteFile
  uint32_t size = 0;
  uint32_t offset = 0;
  tool::MakerNote note;
  // Means something only when result is XIF_OK; if ReadNote stops earlier, this keeps its initial
  // XIF_OK although no distortion was read.
  ResultCode distortion_result = XIF_OK;
  DistortionInfo distortion{};
};

// Whether the file is a camera file (JPEG, TIFF, QuickTime) rather than a
// maker note saved alone.
bool IsCameraFile(const Context& context, const std::string& file) {
  const ReadFile loaded(context, file, tool::Load::kFile);
  // A file that cannot be loaded counts as no camera file. Without --extract, Run goes on to
  // ReadNote, whose own load then supplies the result code to report.
  if (loaded.result() != XIF_OK) return false;
  const tool::Container c = tool::ContainerOf(loaded.block(), loaded.size());
  return c == tool::Container::kJpeg || c == tool::Container::kTiff || c == tool::Container::kQuickTime;
}

// Works as a chain in which each step runs only while report.result is still XIF_OK, so the first
// failure is the one reported. The offset passed in matters for a saved note; for a camera file
// Run has refused --offset, and the reading call receives the address of report.offset to fill in.
NoteReport ReadNote(const Context& context, const std::string& file, bool camera_file, uint32_t offset,
                    const std::string& extract_to) {
  NoteReport report;
  report.from_camera_file = camera_file;
  report.offset = offset;
  tool::Block block;
  report.result = camera_file ? tool::GetXIFMakerNoteFile(file.c_str(), block.Receive(), &report.size,
                                                          &report.offset, ReadingOf(context))
                              : CreateMemFromFile(block.Receive(), file.c_str(), &report.size);
  // Only a note that reads as one is written out: a file without a maker
  // note gets no file of bytes that hold none.
  if (report.result == XIF_OK)
    report.result = tool::ReadMakerNote(block.get(), report.size, report.offset, &report.note);
  if (report.result == XIF_OK) {
    // The call wants the address of a handle, so it gets that of a local copy and cannot change
    // the handle that block holds.
    MemBlock note = block.get();
    // Its outcome goes into distortion_result and not into result: a note without usable
    // distortion values is still shown, and still extracted below.
    report.distortion_result = GetXIFDistortionInfo(&note, &report.size, &report.offset, &report.distortion);
  }
  // An empty extract_to means that nothing is to be written. A failed write replaces the good
  // result, so the caller then reports the whole file as failed and prints no note.
  if (report.result == XIF_OK && !extract_to.empty()) {
    report.result = MemToFile(block.get(), report.size, extract_to.c_str());
  }
  return report;
}

// Expects a report whose result is XIF_OK, which Run checks before the call. The has_ flags decide
// which lines appear, so an absent tag is left out and not shown as 0.
void PrintText(Report& out, const NoteReport& n) {
  const tool::MakerNote& r = n.note;
  if (out.many()) out.Print("%s:\n", out.subject().c_str());
  if (n.from_camera_file) {
    out.Print("maker note: %u bytes at offset %u (0x%X) from the TIFF header\n", n.size, n.offset, n.offset);
  }
  out.Print("signature: %s\n", EscapeBytes(r.signature.data(), r.signature.size()).c_str());
  out.Print("entries: %u\n", r.entry_count);
  if (r.has_tag1) out.Print("tag 1: %s\n", EscapeBytes(r.tag1.data(), r.tag1.size()).c_str());
  if (r.has_tag2) out.Print("tag 2: %s\n", EscapeBytes(r.tag2.data(), r.tag2.size()).c_str());
  if (r.has_tag3) out.Print("tag 3: %u\n", r.tag3);
  if (r.has_tag4) out.Print("tag 4: %u\n", r.tag4);
  if (r.has_serial) {
    out.Print("serial number: %s\n", EscapeField(r.serial_number.data(), r.serial_number.size()).c_str());
  }
  if (r.has_clip_offset) out.Print("clip image offset: %u\n", r.clip_offset);
  if (r.has_clip_length) out.Print("clip image length: %u\n", r.clip_length);
  if (r.has_other_tags) out.Print("other tags: present (not kept)\n");
  if (r.has_camera_info) {
    out.Print("camera information: %s, %u entries\n",
              EscapeBytes(r.camera_info_header.data(), r.camera_info_header.size()).c_str(),
              r.camera_info_entries);
  }
  if (n.distortion_result != XIF_OK) {
    out.Print("distortion: %s\n", DescribeResult(n.distortion_result).c_str());
  } else {
    const DistortionInfo& d = n.distortion;
    // ValueB is shown whole and then as its upper and lower 16 bits: 0x00020003 prints as "B
    // 131075 (2, 3)".
    out.Print("distortion: A %u, B %u (%u, %u), ratio %u/%u\n", d.ValueA, d.ValueB, d.ValueB >> 16,
              d.ValueB & 0xFFFFu, d.Numerator, d.Denominator);
  }
}

void PutJson(Json& json, const NoteReport& n) {
  json["camera_file"] = n.from_camera_file;
  json["offset"] = n.offset;
  // ReadNote may have set a size before a later step failed, for example when a saved file loads
  // but does not read as a note. The record gives 0 then, so that a size other than 0 goes only
  // with a good result.
  json["size"] = n.result == XIF_OK ? n.size : 0;
  json["result"] = ResultJson(n.result);
  // Past this point the fields come from the parsed note, which a failure may have left unfilled;
  // a failed record ends with the four keys above.
  if (n.result != XIF_OK) return;
  const tool::MakerNote& r = n.note;
  json["signature"] = Trimmed(r.signature.data(), r.signature.size());
  // The trimmed text is for reading and the hex beside it keeps each byte, padding included. The
  // serial number is given twice for the same reason.
  json["signature_hex"] = HexBytes(r.signature.data(), r.signature.size());
  json["entry_count"] = r.entry_count;
  json["flags"] = r.flags;
  if (r.has_tag1) json["tag_1"] = HexBytes(r.tag1.data(), r.tag1.size());
  if (r.has_tag2) json["tag_2"] = Trimmed(r.tag2.data(), r.tag2.size());
  if (r.has_tag3) json["tag_3"] = r.tag3;
  if (r.has_tag4) json["tag_4"] = r.tag4;
  if (r.has_serial) {
    json["serial_number"] = Trimmed(r.serial_number.data(), r.serial_number.size());
    json["serial_number_hex"] = HexBytes(r.serial_number.data(), r.serial_number.size());
  }
  if (r.has_clip_offset) json["clip_image_offset"] = r.clip_offset;
  if (r.has_clip_length) json["clip_image_length"] = r.clip_length;
  if (r.has_camera_info) {
    json["camera_info"] = {{"header", Trimmed(r.camera_info_header.data(), r.camera_info_header.size())},
                           {"entry_count", r.camera_info_entries},
                           {"flags", r.camera_info_flags}};
  }
  // Written whatever the distortion result is, so a reader of the JSON has to look at "result" in
  // here before using the values.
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
    // With several inputs each note would go to the same OUT and replace the one before it.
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
      // These two checks depend on the content of the file, so they cannot be made while the
      // options are parsed. They come before ReadNote, so a refused file has no note written to
      // OUT.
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
      // Comes before the test of the result, so that a failed file still gets its result code in
      // the JSON.
      PutJson(out.json(), n);
      out.Fail(n.result);
      if (n.result != XIF_OK) return;
      // Marks the file as failed without returning: the note did read, and PrintText shows it with
      // the distortion error in words.
      if (n.distortion_result != XIF_OK) out.Failed();
      PrintText(out, n);
    });
  }

  std::string extract_to_;
  bool extract_ = false;
  uint32_t offset_ = 0;
  // Tells an explicit --offset 0 from no option at all, which offset_ alone cannot do as both
  // leave it at 0.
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
