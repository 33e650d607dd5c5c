/*
 * One atomic pointer holds the installed status, which any thread may read or replace.
 */
#include "IOcrStatus.h"

#include <atomic>

namespace {
std::atomic<IOcrStatus*> g_pOcrStatus{nullptr};
}

IOcrStatus* GetOcrStatus() { return g_pOcrStatus.load(); }

void SetOcrStatus(IOcrStatus* status) { g_pOcrStatus = status; }
