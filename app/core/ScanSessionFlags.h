// Flags that the UI thread, the scan worker threads and the hardware layer's callback threads
// share about the running scan job. Every one of them is atomic: no thread ever sees a torn
// value, and the worker's test-and-set of the batch flag is a single compare-exchange.
#pragma once

#include <atomic>

// A batch runs: the button poll and the tray menu wait.
extern std::atomic<bool> g_bScanRunning;

// Sets g_bScanRunning when it was clear; false when another batch holds it already.
bool TryBeginScanBatch();
