// quality_search_dialog_test.cpp - the quality search with the adjustment
// dialogs in the POSIX window model: the owner is disabled while the search
// runs and enabled again after it, the caller's messages are pumped at every
// pass and piece, and the dialog is gone at the end.
#include <gtest/gtest.h>

#include "core/blocks.h"
#include "image/drivers.h"
#include "image/progress.h"
#include "image/quality_search.h"
#include "platform/posix/window_model.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva::image {
namespace {

TEST(QualitySearchDialog, TheAdjustmentDialogsPumpAndCloseAgain) {
  OwnedBlock dib(test::MakeBlock(test::NaturalDib(64, 48))), raster;
  ASSERT_EQ(DibToEncodeRaster(dib.get(), raster.Receive(), nullptr, nullptr), XIF_OK);
  for (uint8_t mode : {kProgressEnglish, kProgressJapanese}) {
    SCOPED_TRACE(int(mode));
    ProgressClose(0);
    platform::model::Reset();
    const platform::Window owner = platform::model::CreateTopLevel();
    ProgressRecord record{};
    record.First.OwnerWindow = reinterpret_cast<void*>(owner);
    // The caller's messages, which the search takes one at a time.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(platform::MessagePost(owner, 0x0400, 0, 0));
    const WriteOptions options{0, 0, 1000, 4, mode, 0};
    codec::EncodeParams params = codec::MakeEncodeParams(1, 0);
    ASSERT_EQ(FindQualityForSize(raster.get(), &params, &options, &record, 64, 48, false), XIF_OK);
    EXPECT_EQ(platform::model::PendingMessages(), 0u);
    EXPECT_EQ(ProgressDialog(), 0u);
    EXPECT_EQ(platform::model::WindowCount(), 1u);  // the owner alone
    EXPECT_TRUE(platform::WindowIsEnabled(owner));
    EXPECT_GE(params.quality, 50);
  }
  platform::model::Reset();
}

}  // namespace
}  // namespace molva::image
