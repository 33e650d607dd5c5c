// Where a job's files go: the save folder, else the fallback folder (the pictures folder), else
// the last resort (the documents folder). One rule for the pages as they arrive, the outputs,
// the pages an output could not hold and the pages a start recovers.
#pragma once

#include <string>
#include <vector>

#include "output/core/JobOptions.h"

// The folders in that order, each once (whatever trailing "/" it has), none empty.
std::vector<std::u16string> FolderChain(const std::u16string& save, const std::u16string& fallback,
                                        const std::u16string& lastResort);
std::vector<std::u16string> JobFolders(const JobOptions& options);

// The first folder of chain after the one that is after (from the first when after is none of
// them) that can be created and written; empty when none can.
std::u16string NextWritableFolder(const std::vector<std::u16string>& chain, const std::u16string& after);
