// The hardware layer's callbacks of a scan batch and the end of a scan job.
//
// Threads: the callbacks run on the hardware layer's own threads. They reach the job of the
// batch through one context pointer, set when the batch starts (SetBatchJob) and cleared when
// that job ends; they reach windows only through the window port (posts, or questions
// answered on the UI thread), and the end of a batch runs the whole output step on its thread.
#pragma once

#include <cstdint>
#include <memory>

class CScanJob;

int OnGetFileNameCallback(char16_t* path);
int OnFileTransferredCallback(char16_t* path);
int OnScanBarCallback(int nType, int a, int b, int c);
void OnScanEndCallback(bool bOK);
void OnAutoScanCallback(int nEvent);

// The job whose batch the hardware layer runs or ran last, until that job ends; null between
// jobs. Any thread.
void SetBatchJob(const std::shared_ptr<CScanJob>& job);
std::shared_ptr<CScanJob> CurrentScanJob();

// Ends the job once: clears both flags (when it is still the open job), gives back the names
// it reserved (not those of an output still held back), writes what it advanced to its own
// button's file and tells the panel and the status dialog. Returns 1.
int EndScanSession(const std::shared_ptr<CScanJob>& job);
// The job's pages become its output, the folder of its outputs is opened when the job asks for
// it and bOpenFolder allows, and the job ends.
void FinishScanJob(const std::shared_ptr<CScanJob>& job, bool bOpenFolder);
// Writes back to button nButton's file (1 to 4) what a job advances, and nothing else: the
// serial number, the save folder when the file has none, the printer when the file names none.
// The file is read again under the job-cache lock, so edits saved meanwhile stay.
int SaveJobButtonCfg(int nButton, const CScanJob& job);

// Counts finished batch ends; a waiter notes the count, then waits for it to change.
uint64_t GetBatchEndCount();
// An end of a batch (its prompt, its output step) is under way on a callback thread.
bool IsBatchEndRunning();
