// Serves the control channel on a thread of its own. Only the user who runs the library may
// connect: the socket is mode 0600 in the user's runtime folder and every peer's uid is
// checked (SO_PEERCRED).
//
// Every client is read and answered without waiting on any other, and has a deadline for its
// whole request: a slow or silent client is told so and let go, and never holds the channel.
// Each request is handled on a thread of its own once it is complete, so a long one (a load of
// a large file) holds up no other; the handler has no deadline. Stop waits for the handlers
// that run; it may be called from a handler (that one ends after its answer).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "control/ControlProtocol.h"

namespace fenrowe {

class ControlServer {
 public:
  using Handler = std::function<control_protocol::Reply(const control_protocol::Request&)>;
  static constexpr std::chrono::milliseconds kRequestDeadline{2000};
  // More clients than this at once wait in the socket's backlog until one is done.
  static constexpr std::size_t kMaxClients = 32;

  explicit ControlServer(Handler handler, std::chrono::milliseconds deadline = kRequestDeadline)
      : m_handler(std::move(handler)), m_deadline(deadline) {}
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  bool Start(std::string& error);
  void Stop();

 private:
  struct Channel;
  bool Bind(int& listening, std::string& error);

  Handler m_handler;
  std::chrono::milliseconds m_deadline;
  std::string m_path;
  // Shared with the thread, which may outlive Stop when Stop came from one of its handlers.
  std::shared_ptr<Channel> m_channel;
  std::thread m_thread;
};

}  // namespace fenrowe
