/*
 * Reads builder values from the hardware layer that start-up sets. A value is accepted as a path
 * only when it is relative and has no ".." part.
 */
#include "BuilderConfig.h"

#include "ZvScan_HLDHelper.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<ZvScan_HLDHelper*> g_pBuilderSource{nullptr};
}

void SetBuilderCfgSource(ZvScan_HLDHelper* pHLD) { g_pBuilderSource = pHLD; }

std::string GetBuilderCfgText(const char* key) {
  // A single atomic load, so the null check and the call below use the same pointer.
  ZvScan_HLDHelper* hld = g_pBuilderSource;
  if (hld == nullptr) {
    return {};
  }
  const char* value = hld->GetBuilderCfgValue(key);
  return value != nullptr ? std::string(value) : std::string();
}

bool IsSafeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.front() == '\\') {
    return false;
  }
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
    // Every part between separators is checked, including the last: "a/../b" fails, while "a..b"
    // and "a/b/" pass.
    if (path.substr(start, end - start) == "..") {
      return false;
    }
    start = end + 1;
  }
  return true;
}

std::string GetBuilderRelativePath(const char* key, const char* defaultValue) {
  std::string value = GetBuilderCfgText(key);
  return IsSafeRelativePath(value) ? value : std::string(defaultValue);
}
