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

ScanRequestAction DecideButtonPress(int nButton, bool bSessionOpen, bool bPromptVisible) {
  if (nButton < 1 || nButton > 4) return {};
  if (bSessionOpen) {
    return bPromptVisible ? ScanRequestAction{ScanRequestKind::kConfirmPrompt, 0} : ScanRequestAction{};
  }
  return {ScanRequestKind::kStartButton, nButton};
}

ScanRequestAction DecideScannerRequest(int nApplyWith, bool bSessionOpen, bool bPromptVisible) {
  if (bSessionOpen) return DecideButtonPress(1, true, bPromptVisible);
  if (nApplyWith < 0 || nApplyWith > 3) return {};
  return {ScanRequestKind::kStartButton, nApplyWith + 1};
}
