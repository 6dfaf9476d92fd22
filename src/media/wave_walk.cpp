// wave_walk.cpp - the WAVE walker, in memory and with on-demand loading
// from the file (see wave.h).
#include <algorithm>

#include "core/open_file.h"
#include "media/riff_items.h"
#include "media/wave.h"
#include "platform/platform.h"

namespace molva {
namespace {

// Loads further parts of a WAVE file into its selectively loaded block.
class WaveLoader {
 public:
  WaveLoader(const char* name, LockedBlock& block, uint32_t* loaded)
      : name_(name), block_(block), loaded_(loaded) {
    if (*loaded_ > block_.size()) *loaded_ = block_.size();
  }

  ByteView Image() const { return block_.View(*loaded_); }

  // Makes sure that the bytes up to need_end are loaded, the chunk data up
  // to data_end being part of them: 0, 1 (no name, cannot open) or 2 (the
  // data end lies beyond the file, or a read fails). A need_end beyond the
  // file's end is met by loading to the end.
  ResultCode Ensure(uint64_t data_end, uint64_t need_end) {
    const uint32_t loaded = *loaded_;
    if (need_end <= loaded) return XIF_OK;
    if (name_ == nullptr) return XIF_ERR_OPEN;
    OpenFile file(platform::FileOpenRead(name_));
    if (!file.ok()) return XIF_ERR_OPEN;
    uint64_t file_size = 0;
    if (!platform::FileSize(file.get(), &file_size)) return XIF_ERR_READ;
    const uint32_t limit = static_cast<uint32_t>(std::min<uint64_t>(file_size, block_.size()));
    if (data_end > limit) return XIF_ERR_READ;
    if (loaded >= limit) return XIF_OK;
    const uint64_t wanted = std::max<uint64_t>(kWaveLoadStep, need_end - loaded);
    const uint32_t amount = static_cast<uint32_t>(std::min<uint64_t>(wanted, limit - loaded));
    uint32_t done = 0;
    if (!SeekFromStart(file.get(), loaded) || !block_.ReadFrom(file.get(), loaded, amount, &done) ||
        done < amount) {
      return XIF_ERR_READ;
    }
    *loaded_ = loaded + done;
    return XIF_OK;
  }

 private:
  const char* name_;
  LockedBlock& block_;
  uint32_t* loaded_;
};

void ReadFormat(const ByteView& data, WaveRecord& record) {
  // Each field only when the data covers it wholly; a failed read leaves
  // the cleared field at 0.
  const ByteView fmt = data.FirstUpTo(18);
  record.FormatTag = 0;
  record.Channels = 0;
  record.SamplesPerSec = 0;
  record.AvgBytesPerSec = 0;
  record.BlockAlign = 0;
  record.BitsPerSample = 0;
  record.ExtraFormatSize = 0;
  record.FormatTag = fmt.U16OrZero(0, ByteOrder::kLittle);
  record.Channels = fmt.U16OrZero(2, ByteOrder::kLittle);
  record.SamplesPerSec = fmt.U32OrZero(4, ByteOrder::kLittle);
  record.AvgBytesPerSec = fmt.U32OrZero(8, ByteOrder::kLittle);
  record.BlockAlign = fmt.U16OrZero(12, ByteOrder::kLittle);
  record.BitsPerSample = fmt.U16OrZero(14, ByteOrder::kLittle);
  record.ExtraFormatSize = fmt.U16OrZero(16, ByteOrder::kLittle);
}

void WalkExifItems(const ByteView& body, uint32_t& bits, WaveExifItems& exif) {
  const ListItem items[] = {
      {"ever", exif_item::kever, exif.ever, sizeof exif.ever, nullptr},
      {"etim", exif_item::ketim, exif.etim, sizeof exif.etim, nullptr},
      {"ecor", exif_item::kecor, exif.ecor, sizeof exif.ecor, nullptr},
      {"emdl", exif_item::kemdl, exif.emdl, sizeof exif.emdl, nullptr},
      {"emnt", exif_item::kemnt, exif.emnt, sizeof exif.emnt, nullptr},
      {"eucm", exif_item::keucm, nullptr, 0, &exif.eucm},
      {"erel", exif_item::kerel, exif.erel, sizeof exif.erel, nullptr},
  };
  WalkListItems(body, items, sizeof items / sizeof items[0], exif_item::kOther, bits);
}

// Handles one chunk before "data": XIF_OK, kStopWalk or XIF_ERR_FORMAT.
ResultCode HandleChunk(const RiffChunk& chunk, WaveFlags& flags, WaveRecord& record) {
  if (chunk.Is("fmt ")) {
    ReadFormat(chunk.Data, record);
    flags.FmtFlip ^= 1u;
  } else if (chunk.Is("fact")) {
    record.SampleLength = 0;
    record.SampleLength = chunk.Data.U32OrZero(0, ByteOrder::kLittle);
    flags.FactBits |= 1u;
    flags.FactFlip ^= 1u;
  } else if (chunk.Is("LIST")) {
    uint8_t type[4];
    ByteView body;
    const ResultCode head = ReadListHeadOrStop(chunk, type, &body);
    if (head != XIF_OK) return head;
    if (IdEquals(type, "INFO")) {
      WalkInfoItems(body, flags.InfoItems, record.Info);
      flags.InfoFlip ^= 1u;
    } else if (IdEquals(type, "exif")) {
      WalkExifItems(body, flags.ExifItems, record.Exif);
      flags.ExifFlip ^= 1u;
    } else {
      return XIF_ERR_FORMAT;
    }
  }
  return XIF_OK;
}

ResultCode Walk(ByteView image, WaveLoader* loader, WaveFlags& flags, WaveRecord& record) {
  if (!image.Equals(0, "RIFF", 4) || !image.Equals(8, "WAVE", 4)) return XIF_ERR_FORMAT;
  if (flags.DataFound != 0) return XIF_OK;
  uint64_t position = 12;
  RiffChunk chunk;
  while (ReadRiffChunk(image, position, &chunk)) {
    if (chunk.Is("data")) {
      flags.DataFound = 1;
      break;
    }
    if (loader != nullptr) {
      ResultCode r = loader->Ensure(chunk.DataEnd(), chunk.Next + 8);
      if (r != XIF_OK) return r;
      image = loader->Image();
      ReadRiffChunk(image, position, &chunk);  // the same header, with more data behind it
    }
    ResultCode r = HandleChunk(chunk, flags, record);
    if (r == kStopWalk) break;
    if (r != XIF_OK) return r;
    position = chunk.Next;
  }
  return XIF_OK;
}

}  // namespace

ResultCode WalkWave(const ByteView& image, WaveFlags& flags, WaveRecord& record) {
  return Walk(image, nullptr, flags, record);
}

ResultCode WalkWaveFile(const char* file_name, LockedBlock& block, uint32_t* loaded, WaveFlags& flags,
                        WaveRecord& record) {
  WaveLoader loader(file_name, block, loaded);
  return Walk(loader.Image(), &loader, flags, record);
}

}  // namespace molva
