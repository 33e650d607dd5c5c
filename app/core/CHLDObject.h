// The program's one scan-session object: the hardware layer's binding plus the scanner's
// opening, the start of a scan batch and the shutdown of the hardware layer.
//
// Threads: the flags are shared by the UI thread, the scan worker threads and the hardware
// layer's callback threads, so they are atomic. Scan runs on a scan worker thread; the rest
// on the UI thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "CDesktopShell.h"
#include "CScanJob.h"
#include "app/core/CCfgFormatCaptions.h"
#include "app/core/CHardwareLayerPort.h"
#include "ZvScan_HLDHelper.h"

class CHLDObject : public ZvScan_HLDHelper {
 public:
  static CHLDObject* GetInstance();
  // Deletes the instance: the hardware layer is shut down and unloaded.
  static void DeleteInstance();

  CHLDObject();
  virtual ~CHLDObject();

  // Opens the scanner with the model names (at most the first ten); registers the auto-scan
  // callback when direct scan is on. True when Init succeeded.
  bool InitAllScanners(const std::vector<std::u16string>& models);
  // Opens the scanner with one model; Init's result. Changes neither flag nor registration.
  int InitScanner(const std::u16string& model);
  // Asks the status dialog to show itself.
  void ShowScanStatus();
  // One batch of job, the scan session's open job, which the callbacks reach through it: 0 started;
  // -1 a set-up step failed; -13 no paper and -19 a cancelled direct scan (the job is ended by
  // both); else the refusal of Scan.
  int Scan(const std::shared_ptr<CScanJob>& job);
  // Ends job with the pages gathered by its earlier batches as its output; true.
  bool AbortScan(const std::shared_ptr<CScanJob>& job);
  // Stops the running batch; its job then ends it early as the user asked, not as a failure.
  int CancelScan();
  // Unregisters every callback of the hardware layer, so that none reaches the program's
  // windows while they are destroyed.
  void UnregisterCallbacks();
  // Shuts the hardware layer down once; its threads call nothing afterwards.
  void ShutDown();

  std::atomic<bool> m_bCancelScan{false};
  std::atomic<bool> m_bConnected{false};
  // What the scan jobs and their output step work with; they live as long as the session.
  CCfgFormatCaptions m_Captions;
  CDesktopShell m_Shell;
  CHardwareLayerPort m_HardwareLayerPort{*this};

 private:
  int RegisterBatchCallbacks();
  int CheckPaper(const std::shared_ptr<CScanJob>& job);

  bool m_bShutDown = false;
};

// The working pointer of start-up; null before and after the object's life.
extern CHLDObject* g_pHLDObject;

// The preference nApplyWith: the button (0..3) that a scanner request starts.
int GetApplyWith();
