// wave.h - the walk of a RIFF WAVE file: the "fmt " and "fact" chunks and
// the "LIST" "INFO" and "exif" item lists, up to the "data" chunk, into a
// WaveRecord and its walk state WaveFlags. Identification judges WAVE files
// from these records; the date, memo and related-file accessors and the
// in-place RIFF update use their fields.
#pragma once

#include <cstdint>

#include "core/blocks.h"
#include "core/bytes.h"
#include "media/riff_items.h"
#include "molva.h"

namespace molva {

// The items of a WAVE "LIST" "exif", named by their identifiers.
struct WaveExifItems {
  uint8_t ever[4];    // version
  uint8_t etim[10];   // recording time
  uint8_t ecor[12];   // maker
  uint8_t emdl[16];   // model
  uint8_t emnt[112];  // maker note
  RiffComment eucm;   // user comment
  uint8_t erel[13];   // related image file
};

struct WaveRecord {
  // "fmt ": the first 18 bytes of its data. A field that the chunk's data
  // does not wholly cover stays 0 (a plain PCM chunk of 16 bytes leaves
  // ExtraFormatSize 0).
  uint16_t FormatTag;
  uint16_t Channels;
  uint32_t SamplesPerSec;
  uint32_t AvgBytesPerSec;
  uint16_t BlockAlign;
  uint16_t BitsPerSample;
  uint16_t ExtraFormatSize;
  uint32_t SampleLength;  // "fact": its first 4 data bytes
  RiffInfoItems Info;
  WaveExifItems Exif;
};

struct WaveFlags {
  uint32_t FmtFlip;    // flips at every "fmt " chunk
  uint32_t FactFlip;   // flips at every "fact" chunk
  uint32_t InfoFlip;   // flips at every "LIST" "INFO"
  uint32_t ExifFlip;   // flips at every "LIST" "exif"
  uint32_t DataFound;  // 1 once the "data" chunk was met; ends the walk
  uint32_t FactBits;   // bit 0: a "fact" chunk was met
  uint32_t InfoItems;  // info_item bits
  uint32_t ExifItems;  // exif_item bits
};

static_assert(sizeof(WaveExifItems) == 440, "WaveExifItems layout");
static_assert(sizeof(WaveRecord) == 712, "WaveRecord layout");
static_assert(sizeof(WaveFlags) == 32, "WaveFlags layout");

// Walks a WAVE image held in memory. The caller zero-fills both records
// before the first walk; a walk after the "data" chunk was found does
// nothing. XIF_ERR_FORMAT when the image is not "RIFF" with "WAVE" at 8 or
// a "LIST" of another type than "INFO" and "exif" (or too small to hold a
// type) is met before the "data" chunk; the records then hold what was
// walked before it. A chunk or item reaching beyond the image or its list
// is read as far as it lies inside, and the walk over that container stops
// there (XIF_OK).
ResultCode WalkWave(const ByteView& image, WaveFlags& flags, WaveRecord& record);

// Bytes loaded at a time when the file walk needs more of the file.
inline constexpr uint32_t kWaveLoadStep = 7000;

// The same walk over a selectively loaded WAVE image: block is the locked
// block of the file's size, *loaded the number of bytes of the file loaded
// into it from the start. Before each chunk other than "data" is handled,
// the chunk and the next chunk's header are loaded from the named file
// (at least kWaveLoadStep bytes at a time, never beyond the file's end or
// the block's); *loaded grows by what was read. The payload of "data" is
// never loaded. Besides the results of WalkWave: XIF_ERR_OPEN when more
// must be loaded and there is no name or the file cannot be opened;
// XIF_ERR_READ when a chunk claims more bytes than the file holds or a read
// fails. On a failure the records hold what was walked before.
ResultCode WalkWaveFile(const char* file_name, LockedBlock& block, uint32_t* loaded, WaveFlags& flags,
                        WaveRecord& record);

}  // namespace molva
