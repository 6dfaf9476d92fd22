// media_builders.h - fixture builders for the media containers: RIFF
// chunks and lists with WAVE and AVI presets, QuickTime atoms with the
// loader's skeleton image, and the combined image-and-sound file.
//
// Each builder returns Bytes, so fixtures compose by nesting and Join, and
// a test can still patch single bytes (Bytes::PatchU32LE ...) to break a
// size. Sizes are computed from the bodies unless a *Sized builder states
// one explicitly (for sizes that lie).
//
//   Bytes wave = riff::File("WAVE", Join({
//       riff::WaveFmt(riff::kMuLaw8k),
//       riff::WaveFact(8000),
//       riff::List("INFO", riff::TextItems({{"INAM", "title"}, {"ICRD", "2004-03-07"}})),
//       riff::List("exif", riff::TextItems({{"etim", "09:05:02"}})),
//       riff::WaveData(100)}));
//   Bytes movie = qt::Skeleton(qt::CameraMovie(kest_payload));
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace molva::test {

// The parts one after another.
Bytes Join(std::initializer_list<Bytes> parts);

// The smallest baseline JPEG stream the segment scanner reads whole: SOI,
// one DQT table (id 0), SOF0 of the given size with three components
// (sampling 0x21, 0x11, 0x11), a 10-byte SOS, a few bytes of scan data,
// EOI. For thumbnails and frames inside media fixtures.
Bytes MinimalJpegStream(uint16_t width = 160, uint16_t height = 120);

namespace riff {

// A chunk: the 4-character identifier, the body's size (32-bit little-
// endian), the body, and a zero pad byte when the size is odd.
Bytes Chunk(const std::string& id, const Bytes& body);
// A chunk whose size field says `size` whatever the body holds, without a
// pad byte: for chunks that reach beyond their container or end short.
Bytes ChunkSized(const std::string& id, uint32_t size, const Bytes& body);
// "LIST": the list type and the sub-chunks.
Bytes List(const std::string& type, const Bytes& chunks);
// The file: "RIFF", 4 + the chunks' size, the form type ("WAVE", "AVI "),
// the chunks.
Bytes File(const std::string& form, const Bytes& chunks);

// Items of a text list, each with its text and a terminating zero byte (the
// size counts the zero, as the cameras write them).
Bytes TextItems(const std::vector<std::pair<std::string, std::string>>& items);
// A user comment item ("eucm", "ucmt"): the 8 code bytes (cut or padded
// with zeros to 8) and the text without a terminator.
Bytes CommentItem(const std::string& id, const std::string& code, const std::string& text);

// The "fmt " fields.
struct WaveFormat {
  uint16_t format_tag;
  uint16_t channels;
  uint32_t samples_per_sec;
  uint32_t avg_bytes_per_sec;
  uint16_t block_align;
  uint16_t bits_per_sample;
};
inline constexpr WaveFormat kMuLaw8k{7, 1, 8000, 8000, 1, 8};        // the cameras' mu-law sound
inline constexpr WaveFormat kPcm16At11k{1, 1, 11025, 22050, 2, 16};  // 16-bit PCM

// "fmt " with 16 bytes (plain PCM layout), or 18 with the extra size.
Bytes WaveFmt(const WaveFormat& format);
Bytes WaveFmtExtended(const WaveFormat& format, uint16_t extra_size);
Bytes WaveFact(uint32_t sample_length);
// "data" with count sample bytes of the given value.
Bytes WaveData(size_t count, uint8_t value = 0x7F);

// A camera "INFO" list (INAM, IGNR, ICRD, ICMT, IART, ICOP) and "exif" list
// (ever, etim, ecor, emdl, emnt, eucm, and erel when asked).
Bytes CameraInfoList();
Bytes CameraExifList(bool with_erel = false);
// A WAVE file as the cameras write it: mu-law "fmt " (18 bytes), "fact",
// the camera INFO and exif lists, and data_bytes of sound.
Bytes CameraWave(size_t data_bytes = 64);
// A WAVE file of format type 4: as CameraWave, with "Md49" in the exif
// list's maker note and the erel item naming the picture it belongs to.
Bytes CameraWave4(const std::string& erel = "KIMG0001.JPG", size_t data_bytes = 64);

// AVI. Headers are filled with plausible values; tests patch what they
// need.
Bytes AviMainHeader(uint32_t width, uint32_t height, uint32_t frames, uint32_t streams = 2);
// "strh" of the stream type ("vids", "auds") and handler ("MJPG", "").
Bytes AviStreamHeader(const std::string& type, const std::string& handler, uint32_t rate);
// "strf" of a video stream: a 40-byte bitmap information header.
Bytes AviVideoFormat(int32_t width, int32_t height, const std::string& compression);
// "strf" of a sound stream: the 18-byte format.
Bytes AviAudioFormat(const WaveFormat& format);
// "LIST" "strl" of the given chunks.
Bytes AviStreamList(const Bytes& chunks);
// "IDIT" with the date text and a zero byte.
Bytes AviIdit(const std::string& date);
// "LIST" "movi" of "00dc" frames (each the given JPEG bytes) and a "01wb"
// sound chunk between them.
Bytes AviMovi(const Bytes& frame, int frames = 1);
// "idx1" with one 16-byte entry per chunk count.
Bytes AviIdx1(int entries = 1);
// A top-level "JUNK" chunk holding the items and then zero padding bytes.
Bytes AviJunk(const Bytes& items, size_t padding = 0);
// The "thum" item: stray bytes and then the thumbnail's JPEG stream.
Bytes AviThumbItem(const Bytes& jpeg, size_t stray_bytes = 0);
// A motion-JPEG AVI as the cameras write it: the header list (avih, video
// and sound stream lists, IDIT), INFO, JUNK (ucmt, mnrt, kdc, thum), movi
// and idx1. sound: the sound stream's format; frame: the bytes of each
// "00dc" chunk and thumbnail the JPEG of "thum" (empty: minimal streams of
// 320 x 240 and 160 x 120).
Bytes CameraAvi(const WaveFormat& sound = kMuLaw8k, const Bytes& frame = Bytes(),
                const Bytes& thumbnail = Bytes());

}  // namespace riff

namespace qt {

// An atom: size (8 + body, 32-bit big-endian), type, body.
Bytes Atom(const std::string& type, const Bytes& body = Bytes());
// An atom whose size field says `size` whatever the body holds.
Bytes AtomSized(const std::string& type, uint32_t size, const Bytes& body = Bytes());
Bytes Ftyp(const std::string& brand = "qt  ");
// "mdat" with count payload bytes.
Bytes Mdat(size_t count);
Bytes Mvhd();
// A track with the usual children (tkhd, mdia > mdhd, hdlr, minf > vmhd,
// dinf > dref, stbl > stsd, stts, stsc, stsz, stco).
Bytes Trak();
Bytes Udta(const Bytes& children);
// The maker's user-data atom with its content (JPEG marker segments).
Bytes Kest(const Bytes& content);
Bytes Moov(const Bytes& children);
// ftyp, mdat, moov (mvhd, two tracks, udta with KEST of the content).
Bytes CameraMovie(const Bytes& kest_content);

// The loader's skeleton image of a whole file: every top-level atom other
// than "moov" reduced to its 8-byte header, "moov" kept whole. Stops at an
// atom whose size is below 8 or that reaches beyond the file.
Bytes Skeleton(const Bytes& file);

}  // namespace qt

namespace combined {

// The 1024-byte header with the sizes A and B.
Bytes Header(uint32_t image_size, uint32_t sound_size);
// Header, image and sound, with the parts' own sizes.
Bytes File(const Bytes& image, const Bytes& sound);
// The bytes padded with 0x1A to a multiple of 1024, as the library writes
// each part.
Bytes PadTo1024(const Bytes& bytes);

}  // namespace combined

}  // namespace molva::test
