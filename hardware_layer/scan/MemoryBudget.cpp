/*
 * Hands out a byte budget to pages strictly by turn. Take waits for a page's turn and for room,
 * then passes the turn on, and Give returns the bytes and wakes the waiters.
 */
#include "scan/MemoryBudget.h"

namespace fenrowe {

bool MemoryBudget::Take(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, int index,
                        std::size_t bytes, const std::atomic<bool>& stop) {
  changed.wait(lock, [&] { return stop.load() || (m_turn == index && (bytes > m_total || m_held + bytes <= m_total)); });
  if (m_turn != index) return false;
  ++m_turn;
  changed.notify_all();
  // The turn has already moved on, so a page too big for the whole budget fails without holding up
  // later pages.
  if (bytes > m_total) return false;
  m_held += bytes;
  return true;
}

void MemoryBudget::Give(std::condition_variable& changed, std::size_t bytes) {
  m_held -= bytes;
  changed.notify_all();
}

}  // namespace fenrowe
