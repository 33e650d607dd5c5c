/*
 * A mutex-guarded queue shared by the output step and the cancel answer. Outputs and leftovers are
 * separate lists. TakeAll merges them without duplicates. A single held-back OCR run sits in an
 * optional, and its output also joins the output list.
 */
#include "DeferredOutFiles.h"

#include <algorithm>
#include <utility>

void DeferredOutFiles::Add(const std::u16string& path) {
  std::lock_guard lock(m_mutex);
  m_files.push_back(path);
}

void DeferredOutFiles::AddLeftover(const std::u16string& path) {
  std::lock_guard lock(m_mutex);
  m_leftovers.push_back(path);
}

std::vector<std::u16string> DeferredOutFiles::Copy() const {
  std::lock_guard lock(m_mutex);
  return m_files;
}

std::vector<std::u16string> DeferredOutFiles::Take() {
  std::lock_guard lock(m_mutex);
  return std::exchange(m_files, {});
}

std::vector<std::u16string> DeferredOutFiles::TakeAll() {
  std::lock_guard lock(m_mutex);
  std::vector<std::u16string> all = std::exchange(m_files, {});
  for (std::u16string& path : std::exchange(m_leftovers, {}))
    if (std::find(all.begin(), all.end(), path) == all.end()) all.push_back(std::move(path));
  return all;
}

void DeferredOutFiles::AddOcr(DeferredOcrRun run) {
  std::lock_guard lock(m_mutex);
  m_files.push_back(run.output);
  // Only one run is held. A second AddOcr replaces the first, while both outputs stay listed.
  m_ocr = std::move(run);
}

std::optional<DeferredOcrRun> DeferredOutFiles::TakeOcr() {
  std::lock_guard lock(m_mutex);
  return std::exchange(m_ocr, std::nullopt);
}

std::u16string DeferredOutFiles::HeldOcrOutput() const {
  std::lock_guard lock(m_mutex);
  return m_ocr ? m_ocr->output : std::u16string();
}
