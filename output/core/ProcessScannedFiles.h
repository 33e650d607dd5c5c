// The hand-off of a finished scan job's pages to the output step. Lives with the output step
// because it builds a CSaveType: the scanner event core ends a batch by calling it.
#pragma once

#include <string>
#include <vector>

#include "OutputContext.h"

// Moves the pages out of list (leaving it empty), sets bOCRText in the job when its
// destination is OCR, converts and delivers them on the calling thread, then posts
// UPDATE_PAGE_DONE 1 to the scanner status dialog, also for an empty list. Returns 0.
int ProcessScannedFiles(std::vector<std::u16string>& list, OutputContext& context);
