#include <stdio.h>
#include "molva.h"

/* "1 XIF_ERR_OPEN: ..." for a result code, from the header's table. */
static const char* Describe(ResultCode code) {
#define MOLVA_DESCRIBE(value, name, meaning) if (code == value) return #value " " #name ": " meaning;
  MOLVA_RESULT_CODES(MOLVA_DESCRIBE)
#undef MOLVA_DESCRIBE
  return "unknown result code";
}

int main(int argc, char** argv) {
  MemBlock block;
  uint32_t size;
  ResultCode r = CreateMemFromFile(&block, argc > 1 ? argv[1] : NULL, &size);
  if (r != XIF_OK) {
    printf("%s\n", Describe(r));
    return 1;
  }
  const unsigned char* bytes = MemBlockLock(block); /* a loaded file has at least 8 bytes */
  int locked = bytes != NULL;
  if (locked) {
    printf("%u bytes, starting %02x %02x\n", (unsigned)size, bytes[0], bytes[1]);
    MemBlockUnlock(block);
  }
  MemBlockFree(block); /* the caller owns the blocks the library hands out */
  return locked ? 0 : 1;
}
