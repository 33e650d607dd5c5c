/*
 * Maps each of the four button status codes to its number; any other gives 0.
 */
#include "ScanRequestRules.h"

#include "Fenrowe.h"

int ButtonOfStatus(int status) {
  switch (status) {
    case HLD_BUTTON_1: return 1;
    case HLD_BUTTON_2: return 2;
    case HLD_BUTTON_3: return 3;
    case HLD_BUTTON_4: return 4;
    default: return 0;
  }
}
