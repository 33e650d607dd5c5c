/*
 * Queries the scanner's power-saving support and time only when the preference asks for it, then
 * always writes both a mode and a time.
 */
#include "PowerSaving.h"

#include "ZvScan_HLDHelper.h"

PowerSavingPlan DecidePowerSaving(int nPowerSaving, int available, int nTime) {
  if (nPowerSaving == 1 && available == 1) return {true, nTime};
  return {};
}

void ApplyPowerSaving(ZvScan_HLDHelper& hld, int nPowerSaving) {
  int available = -1;
  int time = -1;
  if (nPowerSaving == 1) {
    hld.GetSavePowerModeAvailable(&available);
    int minimum = -1;
    int maximum = -1;
    if (available == 1) hld.GetSavePowerModeTimeRange(&time, &minimum, &maximum);
  }
  // When nothing was queried, available stays -1, so the plan is off with the default 15 minutes.
  const PowerSavingPlan plan = DecidePowerSaving(nPowerSaving, available, time);
  hld.SetSavePowerMode(plan.bOn ? 1 : 0);
  hld.SetSavePowerModeTime(plan.nMinutes);
}
