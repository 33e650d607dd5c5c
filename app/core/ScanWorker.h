// The start of a scan job and the worker thread of each of its batches.
#pragma once

#include <memory>

#include "output/core/JobOptions.h"

class CScanJob;
class CScanThreads;

// Loads the job of button nButton (1 to 4) as the current record; a user folder that lacks
// the button's job file gets it from the button's shipped default first. False when the
// settings still cannot be read: the job must not start then.
bool LoadJobOfButton(int nButton);

// The options of the current job record: its captions matched in every language, the model's
// highest resolution, the user's pictures folder. UI thread.
JobOptions SettleJobOptions();
// A new job of the current button on a snapshot of the current record, settled on options.
// UI thread.
std::shared_ptr<CScanJob> MakeScanJob(const JobOptions& options);

// The worker of one batch of job: selects the job's source, starts the batch and, when it does
// not start, ends the job with the pages gathered so far and tells the user. Returns 0.
int ScanThreadProc(const std::shared_ptr<CScanJob>& job);

// The program's scan worker threads, joined at shutdown.
CScanThreads& GetScanThreads();
// Starts ScanThreadProc of job on a new worker thread.
void StartScanThread(const std::shared_ptr<CScanJob>& job);
