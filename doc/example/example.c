#include <stdio.h>
#include "molva.h"

int main(int argc, char** argv) {
  MemBlock block;
  uint32_t size;
  DateTimeDesc date = {0};
  ResultCode r = CreateMemFromFile(&block, argc > 1 ? argv[1] : NULL, &size);
  if (r == XIF_OK) {
    r = GetXIFDateTimeMem(&block, &size, &date); /* the recording date */
    MemBlockFree(block);                         /* the caller owns the blocks the library hands out */
  }
  printf("result %u, recorded %04u-%02u-%02u %02u:%02u:%02u\n", (unsigned)r, (unsigned)date.Year,
         (unsigned)date.Month, (unsigned)date.Day, (unsigned)date.Hour, (unsigned)date.Minute,
         (unsigned)date.Second);
  return r == XIF_OK ? 0 : 1;
}
