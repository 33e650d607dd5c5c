// Serves the control channel on a thread of its own. Only the user who runs the library may
// connect: the socket is mode 0600 in the user's runtime folder and every peer's uid is
// checked (SO_PEERCRED).
#pragma once

#include <functional>
#include <string>
#include <thread>

#include "control/ControlProtocol.h"

namespace fenrowe {

class ControlServer {
 public:
  using Handler = std::function<control_protocol::Reply(const control_protocol::Request&)>;

  explicit ControlServer(Handler handler) : m_handler(std::move(handler)) {}
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  bool Start(std::string& error);
  void Stop();

 private:
  bool Bind(std::string& error);
  void Serve();
  void Answer(int client);

  Handler m_handler;
  std::string m_path;
  int m_listen = -1;
  int m_wake[2] = {-1, -1};
  std::thread m_thread;
};

}  // namespace fenrowe
