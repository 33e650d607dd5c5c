// Makes the destination page of the settings window: a child of `view` that edits `record`,
// the window's own job record, and may read and set the window's OCR mode.
#pragma once

#include "ButtonCfg.h"

class CSettingDlg;
class CSettingPage;
class QWidget;

CSettingPage* CreateDestinationPage(CSettingDlg& window, ButtonCfg& record, QWidget* view);
