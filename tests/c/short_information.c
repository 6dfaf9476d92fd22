/* A caller that passes room for one value where the DCF 98 check writes
 * three: the header's prototype lets the compiler refuse it. */
#include "molva.h"

int main(void) {
  uint16_t status = 0;
  uint32_t warnings = 0;
  uint32_t information = 0;
  return (int)CheckDCF98Mem(0, 0, &status, &warnings, &information);
}
