// The page files of the running scan job, in the order the hardware layer reported them,
// kept across the batches of a continuous job. The hardware layer asks for each next page's
// name and reports each finished page on threads of its own, so the list is guarded.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "ButtonCfg.h"
#include "output/core/CFormatCaptions.h"
#include "output/core/IHardwareLayer.h"

class CScanJob {
 public:
  CScanJob(IHardwareLayer& hld, const CFormatCaptions& captions) : m_hld(hld), m_captions(captions) {}
  CScanJob(const CScanJob&) = delete;
  CScanJob& operator=(const CScanJob&) = delete;

  // Writes the next page's full path (at most HLD_PATH_CHARS units with the terminator) into
  // buffer; returns 1. JPG, BMP and PNG pages get their final names in the save folder, every
  // other format a temporary JPEG name; an empty save folder becomes the pictures folder in
  // the job. A path that does not fit, or no temporary name, gives an empty text.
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
  const CFormatCaptions& m_captions;
  mutable std::mutex m_mutex;
  std::vector<std::u16string> m_vecFiles;
};
