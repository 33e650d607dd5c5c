#include "ScanSessionFlags.h"

std::atomic<bool> g_bScanRunning{false};
std::atomic<bool> g_bScanSession{false};
std::atomic<int> g_nJobButton{1};

bool TryBeginScanBatch() {
  bool expected = false;
  return g_bScanRunning.compare_exchange_strong(expected, true);
}
