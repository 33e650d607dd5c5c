/*
 * Hands a batch's pages to a CSaveType saver, then posts that the batch is done.
 */
#include "ProcessScannedFiles.h"

#include "CSaveType.h"
#include "WindowMessages.h"

#include <utility>

int ProcessScannedFiles(std::vector<std::u16string>& list, OutputContext& context) {
  {
    CSaveType output(context);
    if (!list.empty()) {
      output.m_vecScanFiles = std::exchange(list, {});
      output.Save();
    }
  }
  if (context.postStatus) context.postStatus(UPDATE_PAGE_DONE, 1);
  return 0;
}
