/* A C program against the public header: it must compile as C11 and link
 * against the shared library. */
#include <stdio.h>

#include "molva.h"

int main(void) {
  MemBlock block = MemBlockAlloc(MEMBLOCK_DEFAULT, 16);
  ResultCode r;
  if (block == 0) return 1;
  /* A stub export: takes its arguments and answers XIF_ERR_UNSUPPORTED. */
  r = ReadAPP1Mem(1, 2, 3, 4);
  if (r != XIF_ERR_UNSUPPORTED) return 2;
  if (MemBlockFree(block) != 0) return 3;
  printf("ok\n");
  return 0;
}
