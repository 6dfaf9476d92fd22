// Tests of ReadExifValues: the stored entries of a JPEG's or TIFF's IFDs,
// their decoded values, and the bounds on hostile data.
#include "core/exif_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/jpeg_builder.h"
#include "support/tiff_builder.h"

namespace molva {
namespace {

using test::JpegBuilder;
using test::TiffBuilder;

// Checks that ReadExifValues turns a TIFF, or a JPEG that carries one, into a flat list of values
// which FindExifValue searches by IFD and tag. The first test decodes one sample in both byte
// orders, the second sets the result code apart from whether values were found, and the last feeds
// offsets and counts that point outside the data or back to IFD0.
ByteView View(const std::vector<uint8_t>& bytes) { return ByteView(bytes.data(), bytes.size()); }

// Tag 282 is stored in both IFD0 and IFD1 with different values, 300 and 72, so a lookup that
// ignored the IFD would be caught.
TiffBuilder Sample(ByteOrder order) {
  TiffBuilder t(order);
  t.Ifd0().Ascii(271, "Maker  ").Ascii(272, "A model name of 28 characters").Rational(282, 300, 1);
  t.Exif().Rational(33434, 10, 1600).SRational(37380, -1, 3).Shorts(34855, {100, 200});
  t.Gps().Rationals(2, {{35, 1}, {40, 1}, {1234, 100}});
  t.Ifd1().Rational(282, 72, 1);
  return t;
}

TEST(ExifValues, EveryIfdInOrderInBothByteOrders) {
  for (ByteOrder order : {test::kBig, test::kLittle}) {
    SCOPED_TRACE(order == test::kBig ? "big" : "little");
    std::vector<ExifValue> values;
    const std::vector<uint8_t> tiff = Sample(order).Build();
    ASSERT_EQ(ReadExifValues(View(tiff), &values), XIF_OK);

    const ExifValue* model = FindExifValue(values, ExifIfd::kIfd0, 272);
    ASSERT_NE(model, nullptr);
    // The text comes back whole, unlike the Model field of IfdRecord, which keeps 15 characters.
    EXPECT_EQ(model->Text(), "A model name of 28 characters");
    EXPECT_EQ(FindExifValue(values, ExifIfd::kIfd0, 271)->Text(), "Maker");  // trailing spaces go

    int64_t n = 0, d = 0;
    ASSERT_TRUE(FindExifValue(values, ExifIfd::kExif, 33434)->Rational(0, &n, &d));
    EXPECT_EQ(n, 10);
    EXPECT_EQ(d, 1600);
    ASSERT_TRUE(FindExifValue(values, ExifIfd::kExif, 37380)->Rational(0, &n, &d));
    EXPECT_EQ(n, -1);
    const ExifValue* iso = FindExifValue(values, ExifIfd::kExif, 34855);
    ASSERT_TRUE(iso->Integer(1, &n));
    EXPECT_EQ(n, 200);
    // The entry holds two values, so index 2 is the first one past the end. Asking a SHORT entry
    // for a rational fails as well, without a conversion to n/1.
    EXPECT_FALSE(iso->Integer(2, &n));
    EXPECT_FALSE(iso->Rational(0, &n, &d));
    ASSERT_TRUE(FindExifValue(values, ExifIfd::kGps, 2)->Rational(2, &n, &d));
    EXPECT_EQ(n, 1234);
    // The same tag in IFD0 and IFD1 is kept apart.
    ASSERT_TRUE(FindExifValue(values, ExifIfd::kIfd1, 282)->Rational(0, &n, &d));
    EXPECT_EQ(n, 72);

    // IFD by IFD: IFD0, Exif, GPS, IFD1.
    for (size_t i = 1; i < values.size(); ++i) EXPECT_LE(values[i - 1].ifd, values[i].ifd);
    // The check works on the numeric order of ExifIfd, so reordering that enum changes what it
    // demands.
    EXPECT_EQ(values.back().ifd, ExifIfd::kIfd1);
  }
}

TEST(ExifValues, ImagesWithAndWithoutTiffData) {
  const std::vector<uint8_t> tiff = Sample(test::kLittle).Build();
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    ResultCode result;
    bool values;
  };
  // A JPEG without Exif is a success with an empty list, so callers cannot take XIF_OK to mean
  // that there are values. The magic number 43 is refused here, whereas the IFD reader behind
  // ReadTiffData accepts it.
  const Case cases[] = {
      {"JPEG, the Exif APP1 behind an XMP APP1",
       JpegBuilder().Soi().Xmp().App1(tiff).StandardDqt().Sof0(8, 8).StandardDht().Sos().Eoi().Build(),
       XIF_OK, true},
      {"JPEG without Exif",
       JpegBuilder().Soi().Xmp().StandardDqt().Sof0(8, 8).StandardDht().Sos().Eoi().Build(), XIF_OK, false},
      {"TIFF with another magic number", TiffBuilder(test::kLittle).Magic(43).Ifd0().Short(274, 1).Build(),
       XIF_ERR_FORMAT, false},
      {"no image", std::vector<uint8_t>(64, 'x'), XIF_ERR_FORMAT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ExifValue> values;
    EXPECT_EQ(ReadExifValues(View(c.image), &values), c.result);
    EXPECT_EQ(!values.empty(), c.values);
  }
}

TEST(ExifValues, HostileEntriesStayBounded) {
  // IFD0 lies at offset 8, right behind the TIFF header, so the two pointers with the value 8 lead
  // back to it. Following pointers without a bound would loop; three entries read three times give
  // the 9 values expected below.
  TiffBuilder t(test::kBig);
  t.Ifd0()
      .RawEntry(272, test::kTypeAscii, 40, 0x7FFFFFF0)  // the value lies outside
      .RawEntry(305, test::kTypeAscii, 0xFFFFFFFF, 8)   // a count of 4 GB
      .RawEntry(34665, test::kTypeLong, 1, 8);          // the Exif IFD is IFD0 again
  t.NextIfd(8);                                         // and so is IFD1
  const std::vector<uint8_t> tiff = t.Build();
  std::vector<ExifValue> values;
  ASSERT_EQ(ReadExifValues(View(tiff), &values), XIF_OK);
  // IFD0 read three times over (as IFD0, Exif IFD, IFD1), no more.
  EXPECT_EQ(values.size(), 9u);
  const ExifValue* outside = FindExifValue(values, ExifIfd::kIfd0, 272);
  EXPECT_TRUE(outside->bytes.empty());
  EXPECT_FALSE(outside->complete);
  const ExifValue* huge = FindExifValue(values, ExifIfd::kIfd0, 305);
  // The size of the data bounds what is kept, not the count of 0xFFFFFFFF in the entry; complete
  // tells that the value is not all there.
  EXPECT_LE(huge->bytes.size(), tiff.size());
  EXPECT_FALSE(huge->complete);
}

}  // namespace
}  // namespace molva
