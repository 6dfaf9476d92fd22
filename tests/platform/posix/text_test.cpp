// Tests of the character services of the POSIX backend: ASCII
// classification and UTF-8 stepping.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace molva::platform {
namespace {

TEST(Text, AlphaNumeric) {
  EXPECT_TRUE(IsCharAlphaNumeric('a'));
  EXPECT_TRUE(IsCharAlphaNumeric('Z'));
  EXPECT_TRUE(IsCharAlphaNumeric('5'));
  EXPECT_FALSE(IsCharAlphaNumeric('_'));
  EXPECT_FALSE(IsCharAlphaNumeric(' '));
  EXPECT_FALSE(IsCharAlphaNumeric('-'));
  EXPECT_FALSE(IsCharAlphaNumeric(static_cast<char>(0xE9)));
}

TEST(Text, CharNextStepsWholeCharacters) {
  const char* s = "a\xC3\xA9\xE3\x83\x95\\";  // a, e-acute, katakana fu, backslash
  const char* p = CharNext(s);
  EXPECT_EQ(p - s, 1);
  p = CharNext(p);
  EXPECT_EQ(p - s, 3);
  p = CharNext(p);
  EXPECT_EQ(p - s, 6);
  p = CharNext(p);
  EXPECT_EQ(p - s, 7);
  EXPECT_EQ(CharNext(p), p);        // never beyond the zero byte
  const char* broken = "\xE3\x83";  // a cut sequence steps byte by byte
  EXPECT_EQ(CharNext(broken) - broken, 1);
}

}  // namespace
}  // namespace molva::platform
