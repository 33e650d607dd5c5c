// One scan job, from the press that starts it to the last file it writes: its button, a
// snapshot of the button's settings taken at the start (the serial number advances in it as
// pages and outputs are named), the options settled once from them, its page files in the
// order the hardware layer reported them (kept across the batches of a continuous job), the
// names it reserved, and what its cancel flow holds back. Nothing of it is shared with
// another job; the button's file hears of it only at the job's end (ScanJobCallbacks).
//
// Threads: made on the UI thread by the press; the hardware layer asks for each next page's
// name and reports each finished page on threads of its own; the end of the batch runs the
// output step on its thread; the cancel flow and the deferred OCR run hold it afterwards. Every
// holder keeps it alive through a shared pointer, and what changes is guarded.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ButtonCfg.h"
#include "output/core/DeferredOutFiles.h"
#include "output/core/IDesktopShell.h"
#include "output/core/IHardwareLayer.h"
#include "output/core/JobOptions.h"

class CScanJob {
 public:
  // A job of button nButton (1 to 4) on the settings record, settled on options, that names
  // its files through hld and opens them through shell. An empty save folder of the record
  // becomes the options' folder, so the job's end can store it.
  CScanJob(IHardwareLayer& hld, IDesktopShell& shell, const JobOptions& options, const ButtonCfg& record = {},
           int nButton = 1);
  CScanJob(const CScanJob&) = delete;
  CScanJob& operator=(const CScanJob&) = delete;

  int Button() const { return m_nButton; }
  // The serial number the job started from; the job advanced it when its record's differs.
  int StartSerial() const { return m_nStartSerial; }
  const JobOptions& Options() const { return m_options; }
  // The services the job's output step and its end work with; they outlive every job.
  IHardwareLayer& HardwareLayer() const { return m_hld; }
  IDesktopShell& Shell() const { return m_shell; }
  // Whether the job's running batch was stopped through Cancel: it then ends early as the user
  // asked, not as a failure. Each batch starts uncancelled.
  void BeginBatch() { m_batchCancelled = false; }
  void CancelBatch() { m_batchCancelled = true; }
  bool BatchCancelled() const { return m_batchCancelled.load(); }
  // A copy of the job's settings as they stand (the serial advanced by the names so far).
  ButtonCfg Record() const;
  // Runs edit(ButtonCfg&) on the job's settings under their lock; keep it short.
  template <typename Edit>
  void UpdateRecord(Edit&& edit) {
    std::lock_guard lock(m_recordMutex);
    edit(m_record);
  }

  // Whether the folder is opened after the job; a scan the hardware layer refused clears it
  // for this job alone.
  bool OpensFolder() const { return m_openFolder.load(); }
  void KeepFolderClosed() { m_openFolder = false; }
  // The folder the job's outputs went to: the output step's, else the page names', else the
  // options' save folder.
  std::u16string OutputFolder() const;
  void NoteOutputFolder(const std::u16string& folder);

  // The job's own queue of its cancel flow.
  DeferredOutFiles& Deferred() { return m_deferred; }
  // The output of the held-back OCR run that the keep answer started: its name stays reserved
  // past the job's end, until that run has written it.
  void NoteDeferredOcrOutput(const std::u16string& output);
  std::u16string DeferredOcrOutput() const;
  // True for the first call only: the job ends once, whichever road ends it.
  bool MarkEnded() { return !m_ended.exchange(true); }
  bool Ended() const { return m_ended.load(); }
  // True when no cancel flow of the job is under way, which then is; a second Cancel press
  // while the question is open asks nothing.
  bool BeginCancelFlow() { return !m_cancelFlow.exchange(true); }
  void EndCancelFlow() { m_cancelFlow = false; }
  // The discard answer: deletes every page of the job and every file its output step queued
  // or held back, and gives the held-back output's name back.
  void Discard();

  // Writes the next page's full path (at most HLD_PATH_CHARS units with the terminator) into
  // buffer; returns 1. Every page is written in the private temporary folder. A JPG, BMP or PNG
  // page is its own output: it is given its final name in the options' save folder now (in the
  // fallback folder, else the last resort, when the save folder cannot be written), and AddFile
  // moves it there once it is complete, so that a full disk or a kill mid-page leaves no part
  // of a page under a final name. A folder that does not take the page gives way to the next;
  // when none does, the page stays where it was written. Every other format's page waits in
  // the private folder for the output step. A path that does not fit, or no name, gives an
  // empty text. The name is made with the job's own settings.
  int GetNextFileName(char16_t* buffer);
  // Appends a finished page under its final name; returns 1.
  int AddFile(const char16_t* path);
  // What to tell the user when a folder of the job did not take its pages (it names each such
  // folder and where the pages are instead), once for every new place the pages go, then "";
  // asked after each name and each finished page.
  std::u16string TakeFolderNotice();

  std::vector<std::u16string> GetFiles() const;
  // Hands the list out and leaves it empty; a page that was named but never finished is
  // removed from the disk.
  std::vector<std::u16string> TakeFiles();
  // Deletes every page file from the disk (one that cannot be deleted is passed over) and
  // empties the list.
  void DeleteFiles();

 private:
  IHardwareLayer& m_hld;
  IDesktopShell& m_shell;
  const int m_nButton;
  const int m_nStartSerial;
  const JobOptions m_options;
  // Taken before m_mutex.
  mutable std::mutex m_recordMutex;
  ButtonCfg m_record;
  std::atomic<bool> m_openFolder;
  std::atomic<bool> m_ended{false};
  std::atomic<bool> m_cancelFlow{false};
  std::atomic<bool> m_batchCancelled{false};
  DeferredOutFiles m_deferred;
  mutable std::mutex m_mutex;
  std::u16string m_outputFolder;
  std::u16string m_deferredOcrOutput;
  struct FolderFailure {
    std::u16string folder;
    int error;
  };

  // The save folder, the fallback and the last resort, each once.
  std::vector<std::u16string> PageFolders() const;
  // The first of PageFolders that takes files and has not failed; "" when none does.
  std::u16string WritablePageFolder();
  // A final name in the first writable page folder; "" when there is none.
  std::u16string FinalPageName(const std::u16string& extension);
  std::u16string MoveIntoPlace(const std::u16string& temporary);
  bool FolderFailed(const std::u16string& folder) const;
  void NoteFolderFailure(const std::u16string& folder, int error);
  // After a folder failed: tells the user where the pages go when that is a new place.
  void TellWherePagesGo(const std::u16string& folder, bool privateFolder);
  void RemoveUnfinished();

  struct Pending {
    std::u16string final;
    bool overwrite;
  };

  std::vector<std::u16string> m_vecFiles;
  // Temporary page names handed out and not reported finished yet.
  std::map<std::u16string, Pending> m_pending;
  std::vector<FolderFailure> m_failures;
  std::u16string m_toldFolder;
  std::u16string m_folderNotice;
};

// When the disk of the private temporary folder, where every page is written first, is full:
// the notice that says so and names the folder; "" while it has room.
std::u16string PageFolderFullNotice();
