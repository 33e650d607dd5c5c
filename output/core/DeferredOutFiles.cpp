#include "DeferredOutFiles.h"

#include <utility>

DeferredOutFiles g_vecDeferredOutFiles;
std::atomic<bool> g_bCancelPending{false};

void DeferredOutFiles::Clear() {
  std::lock_guard lock(m_mutex);
  m_files.clear();
  m_ocr.reset();
}

void DeferredOutFiles::Add(const std::u16string& path) {
  std::lock_guard lock(m_mutex);
  m_files.push_back(path);
}

std::vector<std::u16string> DeferredOutFiles::Copy() const {
  std::lock_guard lock(m_mutex);
  return m_files;
}

std::vector<std::u16string> DeferredOutFiles::Take() {
  std::lock_guard lock(m_mutex);
  return std::exchange(m_files, {});
}

void DeferredOutFiles::AddOcr(DeferredOcrRun run) {
  std::lock_guard lock(m_mutex);
  m_files.push_back(run.output);
  m_ocr = std::move(run);
}

std::optional<DeferredOcrRun> DeferredOutFiles::TakeOcr() {
  std::lock_guard lock(m_mutex);
  return std::exchange(m_ocr, std::nullopt);
}
