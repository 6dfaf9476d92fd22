// identify.h - format identification: judging a parsed file against the
// rule sets of the camera line's format types, and the one entry point per
// container that every getter, setter and check calls to parse and
// identify a file.
//
// Results. A rule set yields 0, a conformance warning (41 JPEG, TIFF and
// WAVE; 44 bilevel TIFF or TIFF without Exif IFD; 45 AVI; 46 QuickTime)
// together with warning bits (XIF_WB_* of molva.h), or a hard failure (37
// structure, 42 JPEG without Exif, 85 format type not valid). The warning
// word is zeroed at the start of every call and holds the bits of the last
// rule set applied.
//
// Format types. A requested FormatType of 0 detects: the rule sets of the
// container are tried in their fixed order and the first that gives 0 is
// reported through *format_type; when none does, *format_type stays 0 and
// the last rule set's result and bits are returned. Any other FormatType
// judges the file by that type's rules (with the fallbacks listed per
// container below); *format_type is then left as given.
//
// How accessors use this. Parse and identify through the Identify*
// function of the container, fold the result as the accessor's own rules
// say (typically 41 counts as success, 42 and 44 become 37), read the
// records, and release the record (ReleaseRecord frees the thumbnail copy)
// on every path; ScopedRelease does the last step.
#pragma once

#include <cstdint>

#include "core/blocks.h"
#include "core/bytes.h"
#include "core/records.h"
#include "media/avi.h"
#include "media/movie.h"
#include "media/wave.h"
#include "molva.h"

namespace molva {

// The standard Huffman tables of ITU-T T.81 Annex K (code-length counts for
// the lengths 1 to 16, then the symbols), in the layout of the record's
// HuffmanDc0/Ac0/Dc1/Ac1 fields.
extern const uint8_t kStandardHuffmanDc0[kHuffmanDcBytes];  // K.3, luminance DC
extern const uint8_t kStandardHuffmanDc1[kHuffmanDcBytes];  // K.4, chrominance DC
extern const uint8_t kStandardHuffmanAc0[kHuffmanAcBytes];  // K.5, luminance AC
extern const uint8_t kStandardHuffmanAc1[kHuffmanAcBytes];  // K.6, chrominance AC

// Whether the bytes, read as a zero-terminated string that ends at the
// latest at the end of the field, contain the text (the "Md49" tests).
bool TextContains(const uint8_t* bytes, size_t room, const char* text);

// Frees the record's thumbnail copy when it goes out of scope.
class ScopedRelease {
 public:
  explicit ScopedRelease(TiffRecord& record) : record_(record) {}
  explicit ScopedRelease(ImageRecord& record) : record_(record.Tiff) {}
  ~ScopedRelease() { ReleaseRecord(record_); }
  ScopedRelease(const ScopedRelease&) = delete;
  ScopedRelease& operator=(const ScopedRelease&) = delete;

 private:
  TiffRecord& record_;
};

// ---------------------------------------------------------------------------
// JPEG (FileKind 1)
// ---------------------------------------------------------------------------

// One JPEG rule set (3, 4, 5, 7 or 256) over scanned records; anything else
// gives 85. Every rule set first requires SOI, DQT, DHT, SOF0, SOS and EOI
// (37 without bits when one is missing).
ResultCode ApplyJpegRules(uint16_t rule_set, const ScanState& scan, const ImageRecord& record,
                          uint32_t* warnings);

// The JPEG dispatch over scanned records:
//   0        7, 5, 256, 4, 3 in this order; the first giving 0 is reported;
//            else the format-3 result and bits (FormatType stays 0).
//   3        format 3; without bits 0. With bits, format 4: its result when
//            not 0; 0 for a 640 x 480 frame; else 41 with 0x1 added.
//   4        format 4; on 0, 0. Else format 3: its result when it set bits,
//            else 0.
//   5        format 5; when it fails, the format-256 result.
//   7, 8, 9  format 7; when it fails, the format-256 result.
//   256      format 256.
//   other    85.
// A missing basic segment (37) is never turned into 0 by the fallbacks of
// 3 and 4.
ResultCode JudgeJpeg(const ScanState& scan, const ImageRecord& record, uint16_t* format_type,
                     uint32_t* warnings);

// True for the FormatTypes that the JPEG dispatch accepts (0, 3, 4, 5, 7, 8,
// 9, 256).
bool IsJpegFormatType(uint16_t format_type);

// Parses a JPEG image and judges it: 85 for a FormatType the dispatch does
// not accept (before anything is parsed); else clears the records (keeping
// the caller's options, ClearForJpegParse), scans (a scan failure is
// returned) and judges with JudgeJpeg. The records stay filled for the
// caller, whatever the result; the caller releases the record.
ResultCode IdentifyJpeg(const ByteView& image, uint16_t* format_type, uint32_t* warnings, ScanState& scan,
                        ImageRecord& record);

// ---------------------------------------------------------------------------
// TIFF (FileKind 2; 7 when judged by the format-8 rules, 8 when bilevel)
// ---------------------------------------------------------------------------

enum class TiffRuleSet { kTiff4, kTiff7, kBilevel, kTiff8 };

// One TIFF rule set over the read records.
ResultCode ApplyTiffRules(TiffRuleSet rule_set, const TiffScanState& scan, const TiffRecord& record,
                          uint32_t* warnings);

// The TIFF dispatch over read records; *file_kind is set to 2 first and
// changed where a rule set says so:
//   0        TIFF-8 (FormatType 8, kind 7), else TIFF-7 (7), else bilevel
//            (7, kind 8), else the TIFF-4 result (on 0, FormatType 4).
//   3, 5, 256  37
//   4        TIFF-4.
//   7, 9     TIFF-7; when it fails, bilevel (on 0, kind 8).
//   8        TIFF-8 (on 0, kind 7); when it fails, bilevel (on 0, kind 8).
//   other    85.
ResultCode JudgeTiff(const TiffScanState& scan, const TiffRecord& record, uint16_t* format_type,
                     uint32_t* warnings, uint16_t* file_kind);

// Reads a whole TIFF file and judges it: 37 or 85 for a FormatType the
// dispatch refuses (before anything is read); else clears the TIFF parts
// (ClearForTiffParse, keeping the free-area options), reads the file as
// TIFF data with the file size as the offset limit (a failure is returned)
// and judges with JudgeTiff. The caller releases the record.
ResultCode IdentifyTiff(const ByteView& image, uint16_t* format_type, uint32_t* warnings, uint16_t* file_kind,
                        TiffScanState& scan, TiffRecord& record);

// ---------------------------------------------------------------------------
// WAVE (FileKind 3)
// ---------------------------------------------------------------------------

// Whether the WAVE identification was reached through a file form (which
// refuses FormatType 9) or a memory form.
enum class IdentifyForm { kMemory, kFile };

// One WAVE rule set (4, 7 or 8; else 85) over walked records. All require
// a "fmt " chunk and an "exif" list (37 without bits).
ResultCode ApplyWaveRules(uint16_t rule_set, const WaveFlags& flags, const WaveRecord& record,
                          uint32_t* warnings);

// The WAVE dispatch:
//   0        WAVE-8 (8), WAVE-7 (7), WAVE-4 (4); else the WAVE-4 result.
//   3, 5, 256  37
//   4        WAVE-4; when it fails, the WAVE-7 result.
//   7, 9     WAVE-7; when it fails, the WAVE-4 result.
//   8        WAVE-8.
//   other    85.
ResultCode JudgeWave(const WaveFlags& flags, const WaveRecord& record, uint16_t* format_type,
                     uint32_t* warnings);

// Walks a WAVE image held whole in memory (WalkWave, on zero-filled
// records) and judges it. A FormatType the dispatch refuses gives 85 or 37
// before the walk; a walk failure is returned.
ResultCode IdentifyWave(const ByteView& image, uint16_t* format_type, uint32_t* warnings, WaveFlags& flags,
                        WaveRecord& record);

// The same over a selectively loaded WAVE file (WalkWaveFile: more of the
// named file is loaded into the block as the walk needs it; *loaded
// grows). FormatType 9 gives 85 here.
ResultCode IdentifyWaveFile(const char* file_name, LockedBlock& block, uint32_t* loaded,
                            uint16_t* format_type, uint32_t* warnings, WaveFlags& flags, WaveRecord& record);

// ---------------------------------------------------------------------------
// AVI (FileKind 6)
// ---------------------------------------------------------------------------

// One AVI rule set (7 or 8; else 85) over walked records: the header list,
// the "movi" list and "idx1" (and for AVI-7 the "INFO" list) are required
// (37).
ResultCode ApplyAviRules(uint16_t rule_set, const AviFlags& flags, const AviRecord& record,
                         uint32_t* warnings);

// The AVI dispatch:
//   0        AVI-8 (8), else the AVI-7 result (on 0, 7).
//   1, 2, 6  85
//   3, 4, 5, 256  37
//   7, 9     AVI-7.
//   8        AVI-8.
//   other    85.
ResultCode JudgeAvi(const AviFlags& flags, const AviRecord& record, uint16_t* format_type,
                    uint32_t* warnings);

// Walks an AVI image (WalkAvi, on zero-filled records) and judges it. The
// record may own a thumbnail copy afterwards: the caller calls
// ReleaseAviRecord on every path.
ResultCode IdentifyAvi(const ByteView& image, uint16_t* format_type, uint32_t* warnings, AviFlags& flags,
                       AviRecord& record);

// ---------------------------------------------------------------------------
// QuickTime (FileKind 9; identified in the file forms only)
// ---------------------------------------------------------------------------

// The QuickTime rules over a walked skeleton: "ftyp", "mdat", and in "moov"
// "mvhd" and two "trak" atoms are required (37); 0x8 without a "udta" atom
// and 0x8 when no "KEST" atom inside it was scanned; 46 with bits. 0 and
// 10 are the only FormatTypes (else 85); on 0, *format_type becomes 10.
ResultCode JudgeMovie(const MovieFlags& flags, uint16_t* format_type, uint32_t* warnings);

// Walks a QuickTime skeleton image (WalkMovie; the "KEST" content is
// scanned into the record, options in it kept as ClearForJpegParse keeps
// them) and judges it. A walk failure is returned before the FormatType is
// looked at. The caller releases the record.
ResultCode IdentifyMovie(const ByteView& image, uint16_t* format_type, uint32_t* warnings, MovieFlags& flags,
                         ImageRecord& record);

// ---------------------------------------------------------------------------
// Combined image-and-sound files (FileKind 4 or 5)
// ---------------------------------------------------------------------------

// Identifies a combined file: its header (37 when bad), the image part in
// detect mode (JPEG: kind 4; TIFF: kind 5; else 37; any result but 0 is
// returned), the sound part ("RIFF" "WAVE" held wholly in the file, else
// 37) in detect mode; then by the requested FormatType:
//   0        the larger of the image's type (256 counted as 7) and the
//            sound's type is reported.
//   3, 5, 256  37
//   4        0 when the image or the sound has type 4, else 37.
//   7        0 when the image's type is 5 or more, else 37.
//   8        0 when the image's type is 5 or more, the sound's 8, and a
//            TIFF image's 8; else 37.
//   other    85.
ResultCode IdentifyCombined(const ByteView& file, uint16_t* format_type, uint32_t* warnings,
                            uint16_t* file_kind);

// ---------------------------------------------------------------------------
// Whole files by their first bytes
// ---------------------------------------------------------------------------

// The memory identification: JPEG (FF D8), TIFF ("MM" 0 42, "II" 42 0),
// RIFF "WAVE", RIFF "AVI ", or a combined file ("~~~~"); anything else
// (QuickTime included) gives 37. *file_kind is the kind identified (0 when
// none was). The records are local to the call and released before it
// returns.
ResultCode IdentifyMemory(const ByteView& image, uint16_t* format_type, uint32_t* warnings,
                          uint16_t* file_kind);

// The file identification over an image loaded by the selective loader
// (block locked, *loaded bytes of it loaded): as IdentifyMemory, but "ftyp"
// at offset 4 selects the QuickTime identification and a WAVE file is
// walked from the named file (IdentifyWaveFile).
ResultCode IdentifyFile(const char* file_name, LockedBlock& block, uint32_t* loaded, uint16_t* format_type,
                        uint32_t* warnings, uint16_t* file_kind);

}  // namespace molva
