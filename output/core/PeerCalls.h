// Whether the output step is waiting on a peer it does not control (the print server, the
// mail server): at exit the program waits for its own work, never long for a peer's answer.
// Thread-safe.
#pragma once

// Held while a call to a peer is under way.
class PeerCall {
 public:
  PeerCall();
  ~PeerCall();
  PeerCall(const PeerCall&) = delete;
  PeerCall& operator=(const PeerCall&) = delete;
};

bool WaitingOnPeer();
