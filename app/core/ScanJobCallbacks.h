// The hardware layer's callbacks of a scan batch and the end of a scan job.
//
// Threads: the callbacks run on the hardware layer's own threads. They reach windows only
// through the window port (posts, or questions answered on the UI thread), and the end of a
// batch runs the whole output step on its thread.
#pragma once

#include <cstdint>

int OnGetFileNameCallback(char16_t* path);
int OnFileTransferredCallback(char16_t* path);
int OnScanBarCallback(int nType, int a, int b, int c);
void OnScanEndCallback(bool bOK);
void OnAutoScanCallback(int nEvent);

// Ends the job: clears both flags, saves the job's settings to its own button's file and
// tells the panel and the status dialog. Returns 1.
int EndScanSession();
// The job's pages become its output, the save folder is opened when the job asks for it and
// bOpenFolder allows, and the job ends.
void FinishScanJob(bool bOpenFolder);
// Saves the current job record as button nButton (1 to 4): the library's cache is read from
// that button's own file first, so the other destinations stored there are kept.
int SaveJobButtonCfg(int nButton);

// Counts finished batch ends; a waiter notes the count, then waits for it to change.
uint64_t GetBatchEndCount();
// An end of a batch (its prompt, its output step) is under way on a callback thread.
bool IsBatchEndRunning();
