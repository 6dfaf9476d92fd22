// The frame of every export: whatever the body throws comes out as a
// result code, and the body's own result passes through unchanged.
#include "exports/guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

TEST(Guard, TurnsWhatIsThrownIntoAResultCode) {
  struct Case {
    const char* what;
    std::function<ResultCode()> body;
    ResultCode expected;
  };
  const std::vector<Case> cases = {
      {"a result", [] { return XIF_ERR_NO_ITEM; }, XIF_ERR_NO_ITEM},
      {"allocation failure", []() -> ResultCode { throw std::bad_alloc(); }, XIF_ERR_MEMORY},
      {"array too long", []() -> ResultCode { throw std::bad_array_new_length(); }, XIF_ERR_MEMORY},
      {"standard exception", []() -> ResultCode { throw std::out_of_range("index"); }, XIF_ERR_FORMAT},
      {"anything else", []() -> ResultCode { throw 7; }, XIF_ERR_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(molva::Guard(c.body), c.expected);
  }
}

}  // namespace
