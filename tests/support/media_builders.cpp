// media_builders.cpp - fixture builders for the media containers (see
// media_builders.h).
#include "support/media_builders.h"

#include <cstddef>
#include <stdexcept>

namespace molva::test {
namespace {

void CheckId(const std::string& id) {
  if (id.size() != 4) throw std::invalid_argument("a RIFF or QuickTime identifier has 4 characters: " + id);
}

// Keeps the low 32 bits, so the sizes written are true only for bodies below 4 GiB.
uint32_t Size32(size_t size) { return static_cast<uint32_t>(size); }

}  // namespace

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.Append(part);
  return all;
}

// The segment lengths count their own two bytes: 67 is 2 + 1 + 64 for DQT, 17 is 2 + 6 + 3 x 3 for
// SOF0, 12 is 2 + 1 + 3 x 2 + 3 for SOS. The scan bytes 0x55 hold no 0xFF, so nothing before EOI
// looks like a marker. There are no Huffman tables: the stream is for scanning, not decoding.
Bytes MinimalJpegStream(uint16_t width, uint16_t height) {
  Bytes b;
  b.U16BE(0xFFD8);
  b.U16BE(0xFFDB).U16BE(67).U8(0).Fill(64, 1);                       // DQT, table 0
  b.U16BE(0xFFC0).U16BE(17).U8(8).U16BE(height).U16BE(width).U8(3);  // SOF0
  b.U8(1).U8(0x21).U8(0).U8(2).U8(0x11).U8(1).U8(3).U8(0x11).U8(1);
  b.U16BE(0xFFDA).U16BE(12).U8(3).U8(1).U8(0).U8(2).U8(0x11).U8(3).U8(0x11).U8(0).U8(63).U8(0);  // SOS
  b.Fill(6, 0x55);                                                                               // scan data
  b.U16BE(0xFFD9);
  return b;
}

namespace riff {

Bytes Chunk(const std::string& id, const Bytes& body) {
  // The size field leaves out the pad byte: a 5-byte body states 5 but takes 8 + 5 + 1 = 14 bytes,
  // which keeps the next chunk on an even offset.
  Bytes b = ChunkSized(id, Size32(body.size()), body);
  if (body.size() % 2 != 0) b.U8(0);
  return b;
}

Bytes ChunkSized(const std::string& id, uint32_t size, const Bytes& body) {
  CheckId(id);
  Bytes b;
  b.Str(id).U32LE(size).Append(body);
  return b;
}

Bytes List(const std::string& type, const Bytes& chunks) {
  CheckId(type);
  Bytes body;
  // The list type belongs to the body, so the LIST size includes its 4 bytes.
  body.Str(type).Append(chunks);
  return Chunk("LIST", body);
}

Bytes File(const std::string& form, const Bytes& chunks) {
  CheckId(form);
  Bytes b;
  // The stated size covers the form type and the chunks, not the 8 bytes before them; pad bytes
  // inside chunks are counted, as they are already there.
  b.Str("RIFF").U32LE(Size32(4 + chunks.size())).Str(form).Append(chunks);
  return b;
}

Bytes TextItems(const std::vector<std::pair<std::string, std::string>>& items) {
  Bytes b;
  // "Memo" with its zero gives size 5 and then a pad byte, so an item may end in two zeros of
  // which only the first is counted.
  for (const auto& [id, text] : items) b.Append(Chunk(id, Bytes().Cstr(text)));
  return b;
}

Bytes CommentItem(const std::string& id, const std::string& code, const std::string& text) {
  Bytes body;
  // "ASCII" is followed by three zeros; a code of more than 8 characters is cut, so the text
  // starts at byte 8 of the body in either case.
  body.Str(code.substr(0, 8)).Zeros(code.size() < 8 ? 8 - code.size() : 0).Str(text);
  return Chunk(id, body);
}

Bytes WaveFmt(const WaveFormat& f) {
  Bytes body;
  body.U16LE(f.format_tag).U16LE(f.channels).U32LE(f.samples_per_sec).U32LE(f.avg_bytes_per_sec);
  body.U16LE(f.block_align).U16LE(f.bits_per_sample);
  return Chunk("fmt ", body);
}

Bytes WaveFmtExtended(const WaveFormat& f, uint16_t extra_size) {
  Bytes b = WaveFmt(f);
  // The size field lies behind the 4-byte identifier. WaveFmt stated 16; the two bytes appended
  // below make it 18, which is even and needs no pad.
  b.PatchU32LE(4, 18);
  b.U16LE(extra_size);
  return b;
}

Bytes WaveFact(uint32_t sample_length) { return Chunk("fact", Bytes().U32LE(sample_length)); }

Bytes WaveData(size_t count, uint8_t value) { return Chunk("data", Bytes().Fill(count, value)); }

Bytes CameraInfoList() {
  return List("INFO", TextItems({{"INAM", "Sound 1"},
                                 {"IGNR", "Memo"},
                                 {"ICRD", "2004-03-07"},
                                 {"ICMT", "A comment"},
                                 {"IART", "Camera owner"},
                                 {"ICOP", "Copyright 2004"}}));
}

Bytes CameraExifList(bool with_erel) {
  Bytes items = Join({TextItems({{"ever", "0100"},
                                 {"etim", "09:05:02"},
                                 {"ecor", "KESTO"},
                                 {"emdl", "QX-7"},
                                 {"emnt", "Ll2;Ld2:"}}),
                      CommentItem("eucm", "ASCII", "memo text")});
  // Added before List computes the size, so the list covers the extra item too.
  if (with_erel) items.Append(TextItems({{"erel", "KIMG0001.JPG"}}));
  return List("exif", items);
}

Bytes CameraWave(size_t data_bytes) {
  // The mu-law format has one channel of one byte per sample, so the byte count serves as the
  // sample count in "fact".
  return File("WAVE", Join({WaveFmtExtended(kMuLaw8k, 0), WaveFact(Size32(data_bytes)), CameraInfoList(),
                            CameraExifList(), WaveData(data_bytes)}));
}

Bytes CameraWave4(const std::string& erel, size_t data_bytes) {
  const Bytes exif =
      List("exif", Join({TextItems({{"ever", "0100"},
                                    {"etim", "09:05:02"},
                                    {"ecor", "KESTO"},
                                    {"emdl", "QX-7"},
                                    {"emnt", "Ll2;Ld2;Md4920:"}}),
                         CommentItem("eucm", "ASCII", "memo text"), TextItems({{"erel", erel}})}));
  return File("WAVE", Join({WaveFmtExtended(kMuLaw8k, 0), WaveFact(Size32(data_bytes)), CameraInfoList(),
                            exif, WaveData(data_bytes)}));
}

Bytes AviMainHeader(uint32_t width, uint32_t height, uint32_t frames, uint32_t streams) {
  Bytes body;
  // 66666 microseconds per frame is about 15 frames a second, matching the rate CameraAvi gives
  // its video stream.
  body.U32LE(66666).U32LE(1000000).U32LE(0).U32LE(0x10);  // us per frame, max rate, padding, has index
  body.U32LE(frames).U32LE(0).U32LE(streams).U32LE(0x10000);
  body.U32LE(width).U32LE(height).Zeros(16);
  return Chunk("avih", body);
}

Bytes AviStreamHeader(const std::string& type, const std::string& handler, uint32_t rate) {
  CheckId(type);
  std::string fourcc = handler;
  // Unlike the type, the handler may have any length: "" becomes four zero bytes and a longer text
  // is cut to 4, so the later fields keep their offsets.
  fourcc.resize(4, '\0');
  Bytes body;
  body.Str(type).Str(fourcc);
  body.U32LE(0).U16LE(0).U16LE(0).U32LE(0);        // flags, priority, language, initial frames
  body.U32LE(1).U32LE(rate).U32LE(0).U32LE(15);    // scale, rate, start, length
  body.U32LE(0x10000).U32LE(0xFFFFFFFF).U32LE(0);  // buffer size, quality, sample size
  body.U16LE(0).U16LE(0).U16LE(0).U16LE(0);        // frame rectangle
  return Chunk("strh", body);
}

Bytes AviVideoFormat(int32_t width, int32_t height, const std::string& compression) {
  CheckId(compression);
  Bytes body;
  body.U32LE(40).U32LE(static_cast<uint32_t>(width)).U32LE(static_cast<uint32_t>(height));
  body.U16LE(1).U16LE(24).Str(compression);
  // The image size follows from the 24 bits per pixel above: 320 x 240 x 3 = 230400.
  body.U32LE(static_cast<uint32_t>(width * height * 3)).Zeros(16);
  return Chunk("strf", body);
}

Bytes AviAudioFormat(const WaveFormat& f) {
  Bytes body;
  body.U16LE(f.format_tag).U16LE(f.channels).U32LE(f.samples_per_sec).U32LE(f.avg_bytes_per_sec);
  // The closing zero is the extra size, which brings the 16 format bytes to 18.
  body.U16LE(f.block_align).U16LE(f.bits_per_sample).U16LE(0);
  return Chunk("strf", body);
}

Bytes AviStreamList(const Bytes& chunks) { return List("strl", chunks); }

Bytes AviIdit(const std::string& date) { return Chunk("IDIT", Bytes().Cstr(date)); }

Bytes AviMovi(const Bytes& frame, int frames) {
  Bytes chunks;
  for (int i = 0; i < frames; ++i) {
    // Each frame is followed by its sound chunk, so n frames give 2n chunks, and the list ends
    // with sound.
    chunks.Append(Chunk("00dc", frame));
    chunks.Append(Chunk("01wb", Bytes().Fill(32, 0x7F)));
  }
  return List("movi", chunks);
}

Bytes AviIdx1(int entries) {
  Bytes body;
  // Every entry has the same identifier, flags, offset 4 and size 16; none is derived from the
  // chunks in "movi".
  for (int i = 0; i < entries; ++i) body.Str("00dc").U32LE(0x10).U32LE(4).U32LE(16);
  return Chunk("idx1", body);
}

// The padding is part of the body and so counts in the JUNK size; a reader walking the items runs
// into these zeros. The items are copied first, leaving the caller's Bytes unchanged.
Bytes AviJunk(const Bytes& items, size_t padding) { return Chunk("JUNK", Bytes(items).Zeros(padding)); }

Bytes AviThumbItem(const Bytes& jpeg, size_t stray_bytes) {
  return Chunk("thum", Bytes().Fill(stray_bytes, 0).Append(jpeg));
}

Bytes CameraAvi(const WaveFormat& sound, const Bytes& frame, const Bytes& thumbnail) {
  Bytes hdrl = List(
      "hdrl",
      Join({AviMainHeader(320, 240, 15),
            AviStreamList(Join({AviStreamHeader("vids", "MJPG", 15), AviVideoFormat(320, 240, "MJPG")})),
            AviStreamList(Join({AviStreamHeader("auds", "", sound.samples_per_sec), AviAudioFormat(sound)})),
            AviIdit("2003:01:05  9: 5: 3")}));
  Bytes info = List("INFO", TextItems({{"INAM", "Movie 1"},
                                       {"IGNR", "Memo"},
                                       {"ICMT", "A comment"},
                                       {"IART", "Camera owner"},
                                       {"ICOP", "Copyright 2003"},
                                       {"ISFT", "KESTO QX-7"}}));
  Bytes junk = AviJunk(Join({CommentItem("ucmt", "ASCII", "movie memo"),
                             Chunk("mnrt", Bytes().Str("Ll2;Ld2:")), Chunk("kdc ", Bytes().Str("K1")),
                             AviThumbItem(thumbnail.size() != 0 ? thumbnail : MinimalJpegStream(160, 120))}),
                       16);
  const Bytes movi = AviMovi(frame.size() != 0 ? frame : MinimalJpegStream(320, 240));
  return File("AVI ", Join({hdrl, info, junk, movi, AviIdx1(2)}));
}

}  // namespace riff

namespace qt {

Bytes Atom(const std::string& type, const Bytes& body) {
  // An atom's size includes its own 8-byte header, unlike a RIFF chunk's, and an odd body gets no
  // pad byte: an empty atom states 8.
  return AtomSized(type, Size32(8 + body.size()), body);
}

Bytes AtomSized(const std::string& type, uint32_t size, const Bytes& body) {
  CheckId(type);
  Bytes b;
  b.U32BE(size).Str(type).Append(body);
  return b;
}

Bytes Ftyp(const std::string& brand) {
  CheckId(brand);
  return Atom("ftyp", Bytes().Str(brand).U32BE(0x20050300).Str(brand));
}

Bytes Mdat(size_t count) { return Atom("mdat", Bytes().Fill(count, 0x33)); }

Bytes Mvhd() { return Atom("mvhd", Bytes().U32BE(0).Zeros(96)); }

// Only the nesting and the sizes carry meaning here; the leaf atoms' bodies are all zeros, so the
// track describes no samples.
Bytes Trak() {
  Bytes stbl = Atom("stbl", Join({Atom("stsd", Bytes().Zeros(8)), Atom("stts", Bytes().Zeros(8)),
                                  Atom("stsc", Bytes().Zeros(8)), Atom("stsz", Bytes().Zeros(12)),
                                  Atom("stco", Bytes().Zeros(8))}));
  Bytes minf = Atom(
      "minf", Join({Atom("vmhd", Bytes().Zeros(12)), Atom("dinf", Atom("dref", Bytes().Zeros(8))), stbl}));
  Bytes mdia = Atom("mdia", Join({Atom("mdhd", Bytes().Zeros(24)), Atom("hdlr", Bytes().Zeros(24)), minf}));
  return Atom("trak", Join({Atom("tkhd", Bytes().Zeros(84)), mdia}));
}

Bytes Udta(const Bytes& children) { return Atom("udta", children); }

Bytes Kest(const Bytes& content) { return Atom("KEST", content); }

Bytes Moov(const Bytes& children) { return Atom("moov", children); }

Bytes CameraMovie(const Bytes& kest_content) {
  // "moov" comes last, behind 20 bytes of "ftyp" and 264 of "mdat", so it starts at 284 in the
  // file but at 16 in the skeleton.
  return Join({Ftyp(), Mdat(256), Moov(Join({Mvhd(), Trak(), Trak(), Udta(Kest(kest_content))}))});
}

Bytes Skeleton(const Bytes& file) {
  const std::vector<uint8_t>& d = file.data();
  Bytes skeleton;
  size_t position = 0;
  // The size test comes first because d.size() - 8 would wrap for a shorter file; the second test
  // ensures a whole header can be read.
  while (d.size() >= 8 && position <= d.size() - 8) {
    const uint32_t size = (uint32_t{d[position]} << 24) | (uint32_t{d[position + 1]} << 16) |
                          (uint32_t{d[position + 2]} << 8) | d[position + 3];
    // Sizes below 8, including 0 and 1, would not move past the header and could loop forever.
    // Comparing with the bytes left avoids a sum that might overflow.
    if (size < 8 || size > d.size() - position) break;
    const bool moov =
        d[position + 4] == 'm' && d[position + 5] == 'o' && d[position + 6] == 'o' && d[position + 7] == 'v';
    const size_t keep = moov ? size : 8;
    // The header is copied with its original size, so a reduced atom still states its full length
    // in the file.
    skeleton.data().insert(skeleton.data().end(), d.begin() + static_cast<std::ptrdiff_t>(position),
                           d.begin() + static_cast<std::ptrdiff_t>(position + keep));
    // Advances by the atom's full size, not by the bytes kept, to reach the next header in the
    // source.
    position += size;
  }
  return skeleton;
}

}  // namespace qt

namespace combined {

Bytes Header(uint32_t image_size, uint32_t sound_size) {
  Bytes b;
  // The parts add up to 20 + 4 + 4 + 4 + 992 = 1024, with the image size at offset 20 and the
  // sound size at offset 28, both big-endian.
  b.Fill(20, '~').U32BE(image_size).Fill(4, '~').U32BE(sound_size).Fill(992, '~');
  return b;
}

Bytes File(const Bytes& image, const Bytes& sound) {
  // Nothing is padded here; a caller who passes parts through PadTo1024 gets the padded sizes in
  // the header.
  return Join({Header(Size32(image.size()), Size32(sound.size())), image, sound});
}

// 1000 bytes gain 24; an empty part or one of exactly 1024 bytes stays as it is.
Bytes PadTo1024(const Bytes& bytes) {
  Bytes b = bytes;
  while (b.size() % 1024 != 0) b.U8(0x1A);
  return b;
}

}  // namespace combined

}  // namespace molva::test
