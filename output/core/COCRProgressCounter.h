// The overall progress of one OCR conversion, computed from the engine's progress reports: the
// engine recognises up to four pages at once, one in each slot, and reports (percent of the
// page, page identifier, slot). A slot's page counts as done when the slot reports another page
// after its page had made progress.
//
// Threads: Report is called on the engine's threads, several at once; Begin on the converting
// thread; the readers on the UI thread. One lock guards the counters.
#pragma once

#include <array>
#include <mutex>

// (pages done x 100 + the sum of the slots' percents) as a percentage of the total's pages, in
// integers; 0 when the total is 0 or less.
int OCROverallPercent(int pagesDone, const std::array<int, 4>& slotPercents, int total);

class COCRProgressCounter {
 public:
  static constexpr int kSlots = 4;

  // Zeroes the slots and the pages done; total is the number of pages of the conversion (a
  // negative count, an engine's error, is taken as 0).
  void Begin(int total);
  // Takes one report and returns the overall percentage. A slot outside 0..3 changes nothing.
  int Report(int percent, int pageId, int slot);

  int PagesDone() const;
  int Total() const;
  int Overall() const;

 private:
  mutable std::mutex m_lock;
  std::array<int, kSlots> m_slotPercent{};
  std::array<int, kSlots> m_slotPage{};
  int m_pagesDone = 0;
  int m_total = 0;
};
