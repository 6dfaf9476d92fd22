// make_corpus.cpp - writes the generated part of the comparison corpus:
// camera-like JPEG and TIFF files, small and large, in both byte orders,
// with a mix of GPS, maker note, XMP, MPF and KMETA segments.
//
//   molva_make_corpus DIR [--small-jpeg N] [--large-jpeg N] [--small-tiff N]
//                         [--large-tiff N] [--large-bytes N] [--seed N]
//
// Each file name tells what it is: jpeg-small-mm-0007.jpg, tiff-large-ii-0002.tif.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_files.h"

namespace {

using molva::ByteOrder;
using molva::bench::PictureSpec;

// Defaults for options left off the command line; a count of 0 skips that group.
struct Counts {
  unsigned small_jpeg = 200;
  unsigned large_jpeg = 24;
  unsigned small_tiff = 40;
  unsigned large_tiff = 8;
  // Shared by both large groups: scan bytes for a JPEG, approximate strip bytes for a TIFF.
  size_t large_bytes = 5u << 20;
  uint32_t seed = 1;
};

// Replaces an existing file but does not create missing folders.
bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so the stream is tested only afterwards; a failure in that
  // last flush would otherwise go unreported.
  out.close();
  if (!out) std::fprintf(stderr, "molva_make_corpus: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

std::string Name(const std::string& dir, const char* kind, const char* size, ByteOrder order, unsigned i,
                 const char* extension) {
  char name[64];
  std::snprintf(name, sizeof name, "/%s-%s-%s-%04u.%s", kind, size, order == ByteOrder::kLittle ? "ii" : "mm",
                i, extension);
  return dir + name;
}

ByteOrder OrderOf(unsigned i) { return i % 2 == 0 ? ByteOrder::kBig : ByteOrder::kLittle; }

// The segments vary with the index so that every combination occurs in
// both byte orders.
PictureSpec SpecOf(unsigned i, uint32_t seed, size_t scan_bytes) {
  PictureSpec picture;
  picture.order = OrderOf(i);
  picture.seed = seed + i;
  picture.scan_bytes = scan_bytes;
  // Neighbours i and i + 1 (i even) share a variant and so differ in byte order with the same
  // segments. For i = 10 and 11 the variant is 5: maker note, XMP and KMETA, but no GPS or MPF.
  const unsigned variant = i / 2;
  picture.gps = variant % 3 != 2;
  picture.maker_note = variant % 5 != 4;
  picture.xmp = variant % 4 == 1;
  picture.mpf = variant % 6 == 3;
  picture.kmeta = variant % 7 == 5;
  return picture;
}

bool ParseCount(const char* text, size_t* value) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 10);
  // Refuses text without digits and text with trailing characters, such as "12x"; *value then
  // stays untouched.
  if (end == text || *end != '\0') return false;
  *value = static_cast<size_t>(v);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: molva_make_corpus DIR [--small-jpeg N] [--large-jpeg N] [--small-tiff N]\n"
               "                         [--large-tiff N] [--large-bytes N] [--seed N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string dir = argv[1];
  Counts c;
  // Options come in name and value pairs, and all are parsed before the first file is written, so
  // a usage error leaves no output.
  for (int i = 2; i < argc; i += 2) {
    size_t value = 0;
    if (i + 1 >= argc || !ParseCount(argv[i + 1], &value)) return Usage();
    const std::string option = argv[i];
    if (option == "--small-jpeg") {
      c.small_jpeg = static_cast<unsigned>(value);
    } else if (option == "--large-jpeg") {
      c.large_jpeg = static_cast<unsigned>(value);
    } else if (option == "--small-tiff") {
      c.small_tiff = static_cast<unsigned>(value);
    } else if (option == "--large-tiff") {
      c.large_tiff = static_cast<unsigned>(value);
    } else if (option == "--large-bytes") {
      c.large_bytes = value;
    } else if (option == "--seed") {
      c.seed = static_cast<uint32_t>(value);
    } else {
      return Usage();
    }
  }

  bool ok = true;
  // The scan size stays within 20000 to 119999 bytes: i = 1 gives 27919, and i = 13 wraps round to
  // 22947.
  for (unsigned i = 0; i < c.small_jpeg; ++i) {
    // Small pictures: 20 to 120 KB of entropy-coded data.
    const PictureSpec picture = SpecOf(i, c.seed, 20000 + (i * 7919) % 100000);
    // &= still calls Write after an earlier failure, so one bad file does not stop the rest.
    ok &= Write(Name(dir, "jpeg", "small", picture.order, i, "jpg"), molva::bench::PictureJpeg(picture));
  }
  for (unsigned i = 0; i < c.large_jpeg; ++i) {
    // The seed offsets keep the groups' contents apart at the default counts. A --large-bytes
    // below 1 << 20 gives these pictures the 640 x 480 frame.
    const PictureSpec picture = SpecOf(i, c.seed + 1000, c.large_bytes);
    ok &= Write(Name(dir, "jpeg", "large", picture.order, i, "jpg"), molva::bench::PictureJpeg(picture));
  }
  // 60000 bytes fit in one strip of 61440; the default large size needs 86.
  for (unsigned i = 0; i < c.small_tiff; ++i) {
    ok &= Write(Name(dir, "tiff", "small", OrderOf(i), i, "tif"),
                molva::bench::PictureTiff(OrderOf(i), c.seed + 2000 + i, 60000));
  }
  for (unsigned i = 0; i < c.large_tiff; ++i) {
    ok &= Write(Name(dir, "tiff", "large", OrderOf(i), i, "tif"),
                molva::bench::PictureTiff(OrderOf(i), c.seed + 3000 + i, c.large_bytes));
  }
  // 1 means at least one file failed; usage errors return 2.
  return ok ? 0 : 1;
}
