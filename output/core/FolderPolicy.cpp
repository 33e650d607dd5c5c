/*
 * Orders a job's folders from save to last resort without duplicates. NextWritableFolder then
 * walks that chain past a given folder.
 */
#include "FolderPolicy.h"

#include <algorithm>

#include "FolderTree.h"

std::vector<std::u16string> FolderChain(const std::u16string& save, const std::u16string& fallback,
                                        const std::u16string& lastResort) {
  std::vector<std::u16string> chain;
  // SameFolder, not string equality, drops a repeat, so "a" and "a/" count once. The first
  // spelling stays.
  for (const std::u16string& folder : {save, fallback, lastResort}) {
    if (!folder.empty() &&
        std::none_of(chain.begin(), chain.end(), [&](const std::u16string& f) { return SameFolder(f, folder); }))
      chain.push_back(folder);
  }
  return chain;
}

std::vector<std::u16string> JobFolders(const JobOptions& options) {
  return FolderChain(options.saveFolder, options.fallbackFolder, options.lastResortFolder);
}

std::u16string NextWritableFolder(const std::vector<std::u16string>& chain, const std::u16string& after) {
  const auto current =
      std::find_if(chain.begin(), chain.end(), [&](const std::u16string& f) { return SameFolder(f, after); });
  // An unknown after starts from the first folder. For example, with the chain {save, fallback,
  // last} and after set to fallback, only last is checked.
  for (auto it = current == chain.end() ? chain.begin() : current + 1; it != chain.end(); ++it) {
    if (FolderWriteError(*it) == 0) return *it;
  }
  return {};
}
