// The start of a scan job and the worker thread of each of its batches.
#pragma once

#include <memory>
#include <optional>

#include "ButtonCfg.h"
#include "output/core/JobOptions.h"

class CScanJob;
class CScanThreads;

// What a job is built from, read once at its press from its own button's file: nothing read
// later, by this job or another, changes it.
struct JobSettings {
  int nButton = 1;  // 1 to 4
  ButtonCfg record{};
  JobOptions options;
};

// The settings of button nButton's job (1 to 4): its file (a user folder that lacks it gets it
// from the button's shipped default first), its options matched in every language, the model's
// highest resolution, the user's pictures folder. None when the file cannot be read: the job
// must not start then. UI thread.
std::optional<JobSettings> ReadJobSettings(int nButton);
// A new job on settings. UI thread.
std::shared_ptr<CScanJob> MakeScanJob(const JobSettings& settings);

// The worker of one batch of job: selects the job's source, starts the batch and, when it does
// not start, ends the job with the pages gathered so far and tells the user. Returns 0.
int ScanThreadProc(const std::shared_ptr<CScanJob>& job);

// The program's scan worker threads, joined at shutdown.
CScanThreads& GetScanThreads();
// Starts ScanThreadProc of job on a new worker thread.
void StartScanThread(const std::shared_ptr<CScanJob>& job);
