/*
 * Turns the engine's concurrent per-slot reports into one overall percentage. Begin resets every
 * counter under the lock, Report updates one slot and recomputes the figure, and the three readers
 * take the same lock so each returns a value from one consistent state.
 */
#include "COCRProgressCounter.h"

#include <algorithm>
#include <numeric>

int OCROverallPercent(int pagesDone, const std::array<int, 4>& slotPercents, int total) {
  if (total <= 0) return 0;
  const long long sum = std::accumulate(slotPercents.begin(), slotPercents.end(), 0LL);
  // The sum of the slots' percents counts as that many hundredths of pages. Example: 2 pages done,
  // slots at 50, 30, 0 and 0, total 4: (200 + 80) x 100 / 400 = 70.
  return static_cast<int>((pagesDone * 100LL + sum) * 100 / (total * 100LL));
}

void COCRProgressCounter::Begin(int total) {
  std::lock_guard lock(m_lock);
  m_slotPercent.fill(0);
  m_slotPage.fill(0);
  m_pagesDone = 0;
  m_total = std::max(total, 0);
}

int COCRProgressCounter::Report(int percent, int pageId, int slot) {
  std::lock_guard lock(m_lock);
  if (slot >= 0 && slot < kSlots) {
    const auto index = static_cast<std::size_t>(slot);
    // The report that marks the old page done also clears the slot, and its own percent is
    // dropped. The new page enters the slot on its next report.
    if (pageId != m_slotPage[index] && m_slotPercent[index] > 0) {
      ++m_pagesDone;
      m_slotPage[index] = 0;
      m_slotPercent[index] = 0;
    } else {
      m_slotPage[index] = pageId;
      m_slotPercent[index] = percent;
    }
  }
  return OCROverallPercent(m_pagesDone, m_slotPercent, m_total);
}

int COCRProgressCounter::PagesDone() const {
  std::lock_guard lock(m_lock);
  return m_pagesDone;
}

int COCRProgressCounter::Total() const {
  std::lock_guard lock(m_lock);
  return m_total;
}

int COCRProgressCounter::Overall() const {
  std::lock_guard lock(m_lock);
  return OCROverallPercent(m_pagesDone, m_slotPercent, m_total);
}
