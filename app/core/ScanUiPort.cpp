/*
 * Keeps the installed port in an atomic pointer that any thread may read.
 */
#include "ScanUiPort.h"

#include <atomic>

namespace {
std::atomic<ScanUiPort*> g_pScanUiPort{nullptr};
}

ScanUiPort* GetScanUiPort() { return g_pScanUiPort.load(); }

void SetScanUiPort(ScanUiPort* port) { g_pScanUiPort.store(port); }
