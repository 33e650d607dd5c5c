// The scanner's power saving, set from the preference "Power Saving" at start and after the
// preferences dialog.
#pragma once

class ZvScan_HLDHelper;

struct PowerSavingPlan {
  bool bOn = false;
  int nMinutes = 15;
};

// On with the scanner's own time when the user ticked power saving (nPowerSaving 1) and the
// scanner offers it (available 1); else off with 15 minutes.
PowerSavingPlan DecidePowerSaving(int nPowerSaving, int available, int nTime);
// Asks the scanner what it offers and applies the plan.
void ApplyPowerSaving(ZvScan_HLDHelper& hld, int nPowerSaving);
