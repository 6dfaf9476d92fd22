// edit_fixture.h - the fixture of the tests of a file's replacement: an
// edit of target.jpg (holding "old") in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/test_support.h"

namespace molva::platform {

class Replace : public ::testing::Test {
 protected:
  void SetUp() override { target_ = dir_.Write("target.jpg", {'o', 'l', 'd'}); }
  void TearDown() override {
    inject::Reset();
    EditClose(&edit_);
  }
  // Writes the bytes to the edit's temporary file.
  void WriteTemp(const std::string& bytes) {
    ASSERT_TRUE(EditCreateTemp(&edit_));
    uint32_t done = 0;
    ASSERT_TRUE(FileWrite(edit_.temp, bytes.data(), static_cast<uint32_t>(bytes.size()), &done));
  }
  std::string Content() const {
    std::vector<uint8_t> bytes = test::ReadFile(target_);
    return std::string(bytes.begin(), bytes.end());
  }

  test::TempDir dir_;
  std::string target_;
  EditFile edit_;
};

}  // namespace molva::platform
