// The running scan job: the options it settled on at its start and its page files, in the order
// the hardware layer reported them, kept across the batches of a continuous job. The hardware
// layer asks for each next page's name and reports each finished page on threads of its own,
// and the UI thread starts the job, so both are guarded.
#pragma once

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
  // buffer; returns 1. JPG, BMP and PNG pages get their final names in the options' save
  // folder, every other format a temporary JPEG name. A path that does not fit, or no name,
  // gives an empty text.
  int GetNextFileName(ButtonCfg& job, char16_t* buffer);
  // Appends a finished page; returns 1.
  int AddFile(const char16_t* path);

  std::vector<std::u16string> GetFiles() const;
  // Hands the list out and leaves it empty.
  std::vector<std::u16string> TakeFiles();
  // Deletes every page file from the disk (one that cannot be deleted is passed over) and
  // empties the list.
  void DeleteFiles();

 private:
  IHardwareLayer& m_hld;
  mutable std::mutex m_mutex;
  JobOptions m_options;
  std::vector<std::u16string> m_vecFiles;
};
