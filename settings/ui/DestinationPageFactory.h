// Makes the destination page of the settings window: a child of `view` that edits `record`,
// the window's own job record, and may read and set the window's OCR mode through `mode`.
#pragma once

#include "ButtonCfg.h"
#include "IOcrModeSwitch.h"

class CSettingPage;
class QWidget;

CSettingPage* CreateDestinationPage(IOcrModeSwitch& mode, ButtonCfg& record, QWidget* view);
