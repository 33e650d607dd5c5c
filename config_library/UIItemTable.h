// GetScannerBrastel: the 266-slot UI text table from the UI item list and a language file.
#pragma once

#include "UIItemCfg.h"

// The slot that UI item list position item fills (slot 123 receives none).
int SlotOfItem(int item);

int FillUIItemTable(int languageId, const char* languageFolder, UIItemCfg* slots, const char* itemListPath);
