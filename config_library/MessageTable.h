// GetScannerErrorCfg: the 128-entry status message table from the message list and a
// language file.
#pragma once

#include "UIItemCfg.h"

int FillMessageTable(int languageId, const char* languageFolder, ErrorInfo* entries, const char* messageListPath);
