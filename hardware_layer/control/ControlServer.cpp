#include "control/ControlServer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/LayerLog.h"

namespace fenrowe {

namespace {
constexpr int kClientTimeoutSeconds = 5;

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The runtime folder must be the user's own and closed to others.
bool FolderIsPrivate(const std::string& path) {
  const std::string folder = path.substr(0, path.rfind('/'));
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 077) == 0;
}

bool SomeoneListens(const sockaddr_un& address) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool listening = probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (probe >= 0) close(probe);
  return listening;
}
}  // namespace

ControlServer::~ControlServer() { Stop(); }

bool ControlServer::Bind(std::string& error) {
  sockaddr_un address{};
  if (!FillAddress(m_path, address)) return (error = "socket path too long: " + m_path), false;
  if (!FolderIsPrivate(m_path)) return (error = "the runtime folder of " + m_path + " is not private"), false;
  if (SomeoneListens(address)) return (error = "another scanner already serves " + m_path), false;
  unlink(m_path.c_str());
  m_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listen < 0 || bind(m_listen, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      chmod(m_path.c_str(), 0600) != 0 || listen(m_listen, 8) != 0) {
    error = "cannot listen on " + m_path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool ControlServer::Start(std::string& error) {
  m_path = control_protocol::SocketPath(error);
  if (m_path.empty() || !Bind(error) || pipe2(m_wake, O_CLOEXEC) != 0) {
    if (m_listen >= 0) close(m_listen), unlink(m_path.c_str());
    m_listen = -1;
    return false;
  }
  m_thread = std::thread(&ControlServer::Serve, this);
  LayerLog::Printf(LOG_INFO, "Control channel on %s", m_path.c_str());
  return true;
}

void ControlServer::Stop() {
  if (!m_thread.joinable()) return;
  const char wake = 1;
  while (write(m_wake[1], &wake, 1) < 0 && errno == EINTR) {
  }
  if (m_thread.get_id() == std::this_thread::get_id()) {
    m_thread.detach();  // stopped from one of its own requests: it ends after the answer
  } else {
    m_thread.join();
  }
  close(m_listen);
  close(m_wake[0]);
  close(m_wake[1]);
  unlink(m_path.c_str());
  m_listen = m_wake[0] = m_wake[1] = -1;
}

void ControlServer::Serve() {
  pollfd watched[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
  while (true) {
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[1].revents) break;
    if (!(watched[0].revents & POLLIN)) continue;
    const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    Answer(client);
    close(client);
  }
}

void ControlServer::Answer(int client) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
    LayerLog::Printf(LOG_WARN, "Control channel: refused a peer of another user (uid %u)", peer.uid);
    control_protocol::WriteAll(client, control_protocol::Encode(control_protocol::Reply{false, "not your scanner\n"}));
    return;
  }
  // A client that sends nothing must not hold the channel.
  timeval timeout{kClientTimeoutSeconds, 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  control_protocol::Request request;
  control_protocol::Reply reply{false, "malformed request\n"};
  if (control_protocol::Decode(control_protocol::ReadMessage(client, control_protocol::RequestComplete), request))
    reply = m_handler(request);
  control_protocol::WriteAll(client, control_protocol::Encode(reply));
}

}  // namespace fenrowe
