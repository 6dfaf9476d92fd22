// Every truncated prefix of a camera file, given to each getter and
// setter of the items: a result code, zero outputs on failure, and for a
// setter that fails, the caller's block as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "items/item_test_util.h"
#include "molva.h"
#include "support/jpeg_builder.h"
#include "support/media_builders.h"

namespace molva {
namespace {

using test::CallerImage;

// A getter on a caller image; false when an output is not zero after a
// failure.
using Getter = std::function<bool(CallerImage&, ResultCode*)>;

// Compares raw bytes, so padding inside a struct such as GpsDesc counts too: a getter that clears
// field by field and leaves padding at the 0x5A preset would fail here. A size of 0 gives true.
bool AllZero(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// Each entry presets its outputs to something other than the failure value (the name buffer of
// "related" excepted), calls the getter and judges the outcome. A preset that is still there after
// an error therefore shows as a failure of the test. Success is accepted as it is, since a long
// enough prefix may still hold the item. The table is static and built once, because the test asks
// for it again at every prefix length.
const std::vector<std::pair<const char*, Getter>>& Getters() {
  static const std::vector<std::pair<const char*, Getter>> getters = {
      {"rotation",
       [](CallerImage& i, ResultCode* r) {
         uint16_t o = 9;
         *r = GetXIFRotationMem(i.block(), i.size(), &o);
         return *r == XIF_OK || o == 0;
       }},
      {"related",
       [](CallerImage& i, ResultCode* r) {
         char name[13];
         *r = GetXIFRelMem(i.block(), i.size(), name);
         // The failure value here is not zero bytes but a blank name: twelve spaces and the
         // terminator. All 13 bytes are compared, so a missing terminator fails as well.
         return *r == XIF_OK || std::string(name, 13) == std::string(12, ' ') + '\0';
       }},
      {"gps",
       [](CallerImage& i, ResultCode* r) {
         GpsDesc g;
         // 0x5A in every byte, padding included, so that AllZero can be true only after the getter
         // has cleared the whole struct.
         std::memset(&g, 0x5A, sizeof g);
         *r = GetXIFGpsMem(i.block(), i.size(), &g);
         return *r == XIF_OK || AllZero(&g, sizeof g);
       }},
      {"clip",
       [](CallerImage& i, ResultCode* r) {
         // Any value but 0 will do for the presets; on failure both the handle and the length have
         // to come back as 0.
         MemBlock out = 7;
         uint32_t length = 7;
         *r = GetXIFClipImageMem(i.block(), i.size(), &out, &length);
         // After a success the block belongs to the caller and has to be freed here. After a
         // failure the handle must be 0, so there is nothing to free.
         if (*r == XIF_OK) platform::MemFree(out);
         return *r == XIF_OK || (out == 0 && length == 0);
       }},
      {"maker note",
       [](CallerImage& i, ResultCode* r) {
         MemBlock out = 7;
         // Three outputs have to be cleared together: a handle of 0 with an old size or offset
         // left beside it counts as a failure.
         uint32_t size = 7, offset = 7;
         *r = GetXIFMakerNoteMem(i.block(), i.size(), &out, &size, &offset);
         if (*r == XIF_OK) platform::MemFree(out);
         return *r == XIF_OK || (out == 0 && size == 0 && offset == 0);
       }},
      {"serial",
       [](CallerImage& i, ResultCode* r) {
         // This getter takes the block and its size by value, where the others take pointers to
         // them, hence the dereferences in the call.
         uint8_t serial[16];
         std::memset(serial, 0x5A, sizeof serial);
         *r = GetXIFCameraSerialNumMem(*i.block(), *i.size(), serial);
         return *r == XIF_OK || AllZero(serial, sizeof serial);
       }},
  };
  return getters;
}

// A setter on a caller image.
using Setter = std::function<ResultCode(CallerImage&)>;

// The setters get pointers to the caller's handle and size, so they are able to replace both. The
// table passes on the result code alone; that the block is untouched after an error is checked by
// the test, which knows the prefix it started from.
const std::vector<std::pair<const char*, Setter>>& Setters() {
  static const std::vector<std::pair<const char*, Setter>> setters = {
      {"rotation", [](CallerImage& i) { return PutXIFRotationMem(i.block(), i.size(), 3); }},
      {"related", [](CallerImage& i) { return PutXIFRelMem(i.block(), i.size(), "KSOU0042.WAV"); }},
      {"clip",
       [](CallerImage& i) {
         // The four letters without the terminating zero. The length goes in by pointer, so it
         // needs a variable of its own for each call.
         uint32_t length = 4;
         return PutXIFClipImageMem(i.block(), i.size(), &length, reinterpret_cast<const uint8_t*>("CLIP"));
       }},
  };
  return setters;
}

// The fixtures: a camera JPEG with a clip image and GPS data, a format-4
// JPEG, a format-4 TIFF and a movie with a clip.
std::vector<std::pair<const char*, std::vector<uint8_t>>> Files() {
  test::CameraJpeg gps;
  // GPS tags 1 and 2 are the latitude reference and the latitude: 35/1, 40/1 and 0/1 stand for 35
  // degrees 40 minutes 0 seconds north.
  gps.extra = [](test::TiffBuilder& t) { t.Gps().Ascii(1, "N").Rationals(2, {{35, 1}, {40, 1}, {0, 1}}); };
  CallerImage with_clip(test::CameraJpegWithNote(gps, test::KestoNote()));
  uint32_t length = 20;
  // The clip goes in through the library's own setter, so this fixture depends on
  // PutXIFClipImageMem working on a whole file. The text is exactly 20 bytes long. An ASSERT
  // cannot stand here, because it returns without a value and this function has to return the
  // list.
  EXPECT_EQ(PutXIFClipImageMem(with_clip.block(), with_clip.size(), &length,
                               reinterpret_cast<const uint8_t*>("a clip of 20 bytes..")),
            XIF_OK);
  // The names serve the failure messages. The movie wraps a small JPEG whose Exif data holds a
  // Make (tag 271) and a MakerNote (tag 37500), so the getters and setters meet the same kind of
  // data inside another container.
  return {{"camera JPEG with a clip", with_clip.Bytes()},
          {"format-4 JPEG", test::CameraJpeg::Format4().Build()},
          {"format-4 TIFF", test::CameraTiff().Build()},
          {"movie",
           test::qt::CameraMovie(test::AsBytes(test::JpegBuilder()
                                                   .App1(test::TiffBuilder()
                                                             .Ifd0()
                                                             .Ascii(271, "KESTO")
                                                             .Exif()
                                                             .Undefined(37500, test::KestoNote().Build(0))
                                                             .Build())
                                                   .Build()))
               .data()}};
}

using Truncated = test::NoLeakTest;

// Prefix lengths run 0, 1, 2 up to 600 and go on with 637, 674 and so forth; the whole file is
// left out. Every getter and setter gets a fresh image of the prefix, because a setter that
// succeeds may change its block and would spoil the input of the next call.
TEST_F(Truncated, EveryPrefixGivesAResultAndNoOutputs) {
  for (const auto& [file_name, whole] : Files()) {
    SCOPED_TRACE(file_name);
    // Every prefix up to 600 bytes, then every 37th.
    for (size_t n = 0; n < whole.size(); n += n < 600 ? 1 : 37) {
      std::vector<uint8_t> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      prefix.push_back(0);  // a block of at least one byte; the stated size is n
      for (const auto& [getter_name, getter] : Getters()) {
        // The block holds n + 1 bytes, but the size is set to n below, so the added zero byte is
        // not part of the file as the callee is told of it.
        CallerImage image(prefix);
        *image.size() = static_cast<uint32_t>(n);
        ResultCode result = XIF_OK;
        // The expectation is on the getter's verdict, not on the code: XIF_OK passes, and an error
        // passes if the outputs were cleared. The code is printed to tell which path was taken.
        EXPECT_TRUE(getter(image, &result)) << getter_name << " at " << n << " gave " << result;
      }
      for (const auto& [setter_name, setter] : Setters()) {
        CallerImage image(prefix);
        *image.size() = static_cast<uint32_t>(n);
        // Kept to show that a failing setter has not swapped the block for another one, which
        // equal contents alone would not reveal.
        const MemBlock old = image.handle();
        // A setter that succeeds on a prefix is not looked at further; the rule under test
        // concerns failures.
        if (setter(image) != XIF_OK) {
          EXPECT_EQ(image.handle(), old) << setter_name << " at " << n;
          // The zero byte added above is dropped again, so the image has to give back exactly the
          // n bytes it was said to hold.
          EXPECT_EQ(image.Bytes(), std::vector<uint8_t>(prefix.begin(), prefix.end() - 1))
              << setter_name << " at " << n;
        }
      }
    }
  }
}

}  // namespace
}  // namespace molva
