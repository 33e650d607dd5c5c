/*
 * The compare-exchange sets the batch flag only when it was clear.
 */
#include "ScanSessionFlags.h"

std::atomic<bool> g_bScanRunning{false};

bool TryBeginScanBatch() {
  bool expected = false;
  return g_bScanRunning.compare_exchange_strong(expected, true);
}
