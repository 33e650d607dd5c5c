// The running scan job: the options it settled on at its start and its page files, in the order
// the hardware layer reported them, kept across the batches of a continuous job. The hardware
// layer asks for each next page's name and reports each finished page on threads of its own,
// and the UI thread starts the job, so both are guarded.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ButtonCfg.h"
#include "output/core/IHardwareLayer.h"
#include "output/core/JobOptions.h"

class CScanJob {
 public:
  explicit CScanJob(IHardwareLayer& hld) : m_hld(hld) {}
  CScanJob(const CScanJob&) = delete;
  CScanJob& operator=(const CScanJob&) = delete;

  // The job's options from now on, until the next job begins.
  void Begin(const JobOptions& options);
  JobOptions Options() const;

  // Writes the next page's full path (at most HLD_PATH_CHARS units with the terminator) into
  // buffer; returns 1. A JPG, BMP or PNG page is its own output: it gets its final name in the
  // options' save folder (in the fallback folder when the save folder cannot be written), but
  // the hardware layer writes it under a temporary name beside it ("final.NNNNNN.part.jpg",
  // created empty here so no one else can take it) that AddFile moves to the final name; a
  // kill mid-page leaves no part of a page under a final name. Every other format gets a
  // temporary JPEG name in the private folder. A path that does not fit, or no name, gives an
  // empty text.
  int GetNextFileName(ButtonCfg& job, char16_t* buffer);
  // Appends a finished page under its final name; returns 1.
  int AddFile(const char16_t* path);
  // The text to tell the user once when the job's save folder could not be written (it names
  // the folder and where the pages go instead), then ""; asked after each name.
  std::u16string TakeFolderNotice();

  std::vector<std::u16string> GetFiles() const;
  // Hands the list out and leaves it empty; a page that was named but never finished is
  // removed from the disk.
  std::vector<std::u16string> TakeFiles();
  // Deletes every page file from the disk (one that cannot be deleted is passed over) and
  // empties the list.
  void DeleteFiles();

  // The suffixes of the temporary page names beside their final names.
  static const char* const kTemporaryPageSuffixes[3];

 private:
  IHardwareLayer& m_hld;
  mutable std::mutex m_mutex;
  std::u16string FinalPageName(ButtonCfg& job, const JobOptions& options, const char16_t* extension);
  std::u16string TemporaryPageName(const std::u16string& final, bool overwrite);
  std::u16string MoveIntoPlace(const std::u16string& temporary);
  void RemoveUnfinished();

  struct Pending {
    std::u16string final;
    bool overwrite;
  };

  JobOptions m_options;
  std::vector<std::u16string> m_vecFiles;
  // Temporary page names handed out and not reported finished yet.
  std::map<std::u16string, Pending> m_pending;
  bool m_folderFailed = false;
  std::u16string m_folderNotice;
};
