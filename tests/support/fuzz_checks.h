// fuzz_checks.h - the properties the fuzz targets check on one input,
// shared with the unit tests, which run every seed and every regression
// fixture through them in the ordinary and the sanitized builds.
//
// Each check returns an empty text when the input behaved, else what went
// wrong. The sanitizers report reads and writes outside a block; these
// checks report what they cannot see: a failure with non-zero outputs, a
// read-only call that changed its block, a failed edit that replaced or
// changed the caller's block, an edit whose result does not read back,
// blocks left allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "molva.h"

namespace molva::test {

// Read-only memory forms. Input: one byte choosing the export of
// MemExports() (read-only rows but the image conversions, which
// CheckDibInput takes, modulo their number), CallArgs::kFromBytes
// bytes of arguments, then the image. The queries that the tool reads with
// the head-only loader are also run over the image that loader makes of
// the bytes as a file (reading a few bytes at a time, nothing ahead), which
// must give the same outcome (CheckHeadOnlyRead).
std::string CheckReadInput(const uint8_t* data, size_t size);

struct MemExport;
struct FileExport;
struct CallArgs;

// For the memory form of a query that the tool reads with the head-only
// loader (else ""): the bytes as a file, loaded by LoadHead reading a few
// bytes at a time and nothing ahead, must load as the whole-file loader
// loads them (the same result), and the query over that image (under a
// ScanDataNotRead where the scan data stayed out) must give the outcome
// it gives over the whole file; nothing may be left allocated.
std::string CheckHeadOnlyRead(const MemExport& e, const std::vector<uint8_t>& file, const CallArgs& args);

// Editing memory forms and the rewrite that every edit does (the Exif data
// parsed, serialised and spliced back). Input: one byte choosing the edit,
// the argument bytes, then the image. A successful edit must leave an image
// that reads back the value set and passes every check of the read-only
// forms (CheckReadInput) under every reader; an image that identifies
// as the setters require (0 or 41) and is rewritten must parse and rewrite
// again. (The bytes of a second rewrite may differ from the first for
// files whose tag bits disagree with their values, such as a StripOffsets
// tag met twice: the writer writes only the tags it sees present.)
std::string CheckEditInput(const uint8_t* data, size_t size);

// The rewrite of every edit over a JPEG or TIFF image: parsed, the Exif
// data serialised anew and spliced back. XIF_OK with the new image in
// *out, or the first failure.
ResultCode Rewrite(const std::vector<uint8_t>& image, std::vector<uint8_t>* out);

// The WAVE walk with on-demand loading from a file. Input: two bytes (the
// number of bytes loaded before the walk, little-endian, cut to the file),
// then the file. The file walk must not read beyond what it loaded, and
// when it and the memory walk over the whole file both succeed they must
// give the same records.
std::string CheckWaveFileInput(const uint8_t* data, size_t size);

// The DIB readers. Input: three option bytes (the scales across and down,
// 8, 2 or 1 by the first two modulo 3; the format type given to
// ChangeThumbnailDIBFromMem, 4, 5, 7, 8 or 256 by the third), then the
// file image. The picture and thumbnail readers must pass the checks of
// the read-only forms (CheckReadInput's); ChangeThumbnailDIBFromMem, on the
// image as thumbnail bytes, must answer with a DIB exactly on success,
// leave its block as it was and leave nothing allocated.
std::string CheckDibInput(const uint8_t* data, size_t size);

// One memory-form call with the checks of the read or the edit target.
std::string CheckMemCall(const MemExport& e, const std::vector<uint8_t>& image, const CallArgs& args);
// One file-form call on a copy of the file in a folder of its own: a
// read-only form, or an edit that fails, leaves the file as it was; no
// other file is left in the folder; a failure leaves the outputs zero
// (unless the export reports with failures); nothing is left allocated.
std::string CheckFileCall(const FileExport& e, const std::vector<uint8_t>& file, const CallArgs& args);

// The names of the edits CheckEditInput chooses from, in order.
std::vector<std::string> EditNames();

// Seeds for the three targets, from the sample files (every export or edit
// on every sample), as (file name, bytes).
struct Seed {
  std::string name;
  std::vector<uint8_t> bytes;
};
std::vector<Seed> ReadSeeds();
std::vector<Seed> EditSeeds();
std::vector<Seed> WaveSeeds();
std::vector<Seed> DibSeeds();
// The first byte and argument bytes of a read or edit input around an image.
std::vector<uint8_t> FuzzInput(uint8_t choice, const std::vector<uint8_t>& image);

}  // namespace molva::test
