// What a scanner button press or a scanner's scan request means, decided in one place: while
// a job is open a request only confirms an open continue prompt and never starts a second job.
#pragma once

enum class ScanRequestKind { kNothing, kConfirmPrompt, kStartButton };

struct ScanRequestAction {
  ScanRequestKind kind = ScanRequestKind::kNothing;
  int nButton = 0;  // 1 to 4 with kStartButton
};

// The button (1 to 4) of a GetButtonStatus value, 0 for none or an unknown value.
int ButtonOfStatus(int status);

// A press of scanner button nButton (0 = none) seen by the poll.
ScanRequestAction DecideButtonPress(int nButton, bool bSessionOpen, bool bPromptVisible);
// The scanner's own scan request, which starts the button nApplyWith (0 to 3) names.
ScanRequestAction DecideScannerRequest(int nApplyWith, bool bSessionOpen, bool bPromptVisible);
