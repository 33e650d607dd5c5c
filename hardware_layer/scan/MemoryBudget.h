// The memory that the pages in flight of one batch may hold at once: decoded source images,
// pages kept whole to be turned, decoder buffers. Pages take their turn in page order, so a
// later page never holds memory that the page ahead of it waits for. Guarded by the batch's
// mutex; the waits are on the batch's condition variable.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace fenrowe {

class MemoryBudget {
 public:
  static constexpr std::size_t kDefaultBytes = 224u << 20;

  explicit MemoryBudget(std::size_t total = kDefaultBytes) : m_total(total) {}

  // Waits with `lock` held until page `index` (0, 1, ... in page order; each page takes its turn
  // once) may hold `bytes`. false, with the turn passed on, when the page alone needs more than
  // the whole budget; false when `stop` is set first.
  bool Take(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, int index, std::size_t bytes,
            const std::atomic<bool>& stop);
  // Gives back what a page took, with the mutex held.
  void Give(std::condition_variable& changed, std::size_t bytes);
  std::size_t Total() const { return m_total; }

 private:
  std::size_t m_total;
  std::size_t m_held = 0;
  int m_turn = 0;
};

}  // namespace fenrowe
