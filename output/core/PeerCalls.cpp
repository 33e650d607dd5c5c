/*
 * A process-wide atomic counter, raised by each live PeerCall and lowered when it is destroyed.
 */
#include "PeerCalls.h"

#include <atomic>

namespace {

std::atomic<int> g_peerCalls{0};

}  // namespace

PeerCall::PeerCall() { ++g_peerCalls; }

PeerCall::~PeerCall() { --g_peerCalls; }

bool WaitingOnPeer() { return g_peerCalls.load() > 0; }
