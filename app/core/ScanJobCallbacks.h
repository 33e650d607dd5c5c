// The hardware layer's callbacks of a scan batch and the end of a scan job.
//
// Threads: the callbacks run on the hardware layer's own threads. They have no context of
// their own: they reach the scan session, and through it the job of the batch, through one
// trampoline (SetCallbackSession), set at start-up; they reach windows only through the window port (posts, or questions
// answered on the UI thread), and the end of a batch runs the whole output step on its thread.
#pragma once

#include <memory>

class CScanJob;
class ScanSession;

int OnGetFileNameCallback(char16_t* path);
int OnFileTransferredCallback(char16_t* path);
int OnScanBarCallback(int nType, int a, int b, int c);
void OnScanEndCallback(bool bOK);
void OnAutoScanCallback(int nEvent);

// The session the callbacks and the end of a job report to; null before start-up and after
// shutdown, when they find no job.
void SetCallbackSession(ScanSession* session);
// The session's open job; null between jobs or without a session. Any thread.
std::shared_ptr<CScanJob> CurrentScanJob();

// Ends the job once: the session is idle again (when it was still its job), gives back the names
// it reserved (not those of an output still held back), writes what it advanced to its own
// button's file and tells the panel and the status dialog. Returns 1.
int EndScanSession(const std::shared_ptr<CScanJob>& job);
// The job's pages become its output, the folder of its outputs is opened when the job asks for
// it and bOpenFolder allows, and the job ends. A job whose cancel is pending asks keep or
// discard once its outputs are made and before anything is delivered: keep delivers them, opens
// the queued outputs or starts the held-back OCR run; discard deletes every file of the job and
// delivers nothing.
void FinishScanJob(const std::shared_ptr<CScanJob>& job, bool bOpenFolder);
// Writes back to button nButton's file (1 to 4) what a job advances, and nothing else: the
// serial number when the job advanced it and the file still holds the one the job started from
// (a serial set in the file meanwhile stays), the save folder when the file has none, the
// printer when the file names none. The file is read again under the job-cache lock, so edits
// saved meanwhile stay.
int SaveJobButtonCfg(int nButton, const CScanJob& job);

// An end of a batch (its prompt, its output step) is under way on a callback thread.
bool IsBatchEndRunning();
