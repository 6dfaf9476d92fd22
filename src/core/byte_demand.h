// byte_demand.h - how a parse tells a loader that holds only parts of a file
// (the head-only loader) which bytes it is about to read, so that they are
// loaded first.
//
// A parser that takes a ByteDemand calls Need for every range it reads
// outside what its caller gave it whole, before reading it; with no demand
// (a null pointer, the usual case) it reads as it always does. Running a
// parse once with a demand over a partly loaded image thus loads exactly
// what that parse reads, and a second run of the same parse over the image
// reads only loaded bytes and gives what it gives over the whole file.
#pragma once

#include <cstddef>

#include "core/bytes.h"

namespace molva {

class ByteDemand {
 public:
  // The bytes of the view, a sub-view of the image being parsed, are about
  // to be read. A failure to load them is the loader's to report: the
  // parse reads on (zeros where nothing was loaded) and its result is not
  // used.
  virtual void Need(const ByteView& bytes) = 0;

 protected:
  ~ByteDemand() = default;
};

// Needs the part of [offset, offset + count) that lies inside the view.
inline void NeedBytes(ByteDemand* demand, const ByteView& view, size_t offset, size_t count) {
  if (demand == nullptr || offset >= view.size()) return;
  demand->Need(view.FromOrEmpty(offset).FirstUpTo(count));
}

}  // namespace molva
