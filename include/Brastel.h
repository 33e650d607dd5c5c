// The exports of the configuration library Brastel.
//
// Contract: every export has C linkage, returns an int result code (ResultCodes.h) and never
// throws. Paths are narrow strings in the ANSI code page chosen by the caller. Calls may come
// from several threads; the library serialises them with one lock. Every text the library
// hands out (captions, messages, the selected scanner name, scanner names) is allocated with
// new[] and owned by the caller, who frees it with delete[] (DeleteScannerName for a scanner
// name): both sides must share one C++ run-time.
#pragma once

#include "ButtonCfg.h"
#include "PreferenceCfg.h"
#include "SaveFileItem.h"
#include "UIItemCfg.h"

extern "C" {
int SetHKCfg(ButtonCfg record, const char* path);
int GetHKCfg(ButtonCfg* record, const char* path, int reload);
int SetPreferenceCfg(PreferenceCfg* record, const char* path);
int GetPreferenceCfg(PreferenceCfg* record, const char* path);
int GetScannerBrastel(int languageId, const char* languageFolder, UIItemCfg* slots, const char* itemListPath);
int GetScannerErrorCfg(int languageId, const char* languageFolder, ErrorInfo* entries, const char* messageListPath);
int SetFileCfg(SaveFileItem* items, const char* path);
int GetfileCfg(SaveFileItem* items, const char* path);
int GetScannerNameCount(const char* path);
int GetScannerName(char** name, int index);
int DeleteScannerName(char** name);
}
