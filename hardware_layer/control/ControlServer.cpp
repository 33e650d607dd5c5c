/*
 * Serves the control socket from one polling thread and hands each complete request to a worker
 * thread that calls the handler. A Client goes from reading (POLLIN, with a deadline) to handling
 * (not polled, no deadline) to answering (POLLOUT, with a fresh deadline), then gets fd -1 and is
 * erased. A worker stores its reply under the mutex and writes to the wake pipe; the serving
 * thread then joins it and answers its client. The server and every worker share the Channel, so
 * it lives until the last of them lets go. Start binds and makes the pipe before the thread
 * begins; Stop sets stopping, wakes and joins the thread, then joins the workers.
 */
#include "control/ControlServer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "support/LayerLog.h"

namespace fenrowe {

namespace {
using Clock = std::chrono::steady_clock;

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // sun_path needs room for the terminating zero byte.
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

// A connect that succeeds means a live server holds the path; a leftover socket file refuses the
// connection, and Bind then unlinks it.
bool SomeoneListens(const sockaddr_un& address) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool listening = probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (probe >= 0) close(probe);
  return listening;
}

bool PeerIsUs(int client) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid()) return true;
  LayerLog::Printf(LOG_WARN, "Control channel: refused a peer of another user (uid %u)", peer.uid);
  return false;
}

// One connection: its request as far as it came, then its answer on the way out.
struct Client {
  int fd = -1;
  // Workers find their client by id, because the clients vector is erased from and grows while a
  // request is handled.
  std::uint64_t id = 0;
  // Covers the request at first, then the answer; it is max() while handling.
  Clock::time_point deadline;
  std::string received;
  std::string answer;
  bool handling = false;  // its request is with a handler, which has no deadline
  // Once this is set, the fd is polled for POLLOUT and Receive is no longer called on it.
  bool answering = false;
};

// A request being handled, on a thread of its own.
struct Worker {
  std::thread thread;
  std::uint64_t client = 0;
  control_protocol::Reply reply;
  bool done = false;
};
}  // namespace

// What the serving thread and the handlers work with. A handler's thread holds it too, so that
// a Stop from within a handler can return while that handler finishes.
struct ControlServer::Channel : std::enable_shared_from_this<Channel> {
  Handler handler;
  std::chrono::milliseconds deadline;
  int listening = -1;
  // A self-pipe: Wake writes to [1], and the serving thread polls and drains [0].
  int wake[2] = {-1, -1};
  // Atomic because Stop sets it from another thread.
  std::atomic<bool> stopping{false};
  // Touched only by the serving thread.
  std::vector<Client> clients;
  std::uint64_t lastId = 0;
  std::mutex mutex;  // guards `workers`
  std::list<Worker> workers;

  ~Channel();
  void Serve();
  void Accept();
  void Receive(Client& client);
  void Handle(Client& client, control_protocol::Request request);
  void AnswerHandled();
  void Send(Client& client);
  void Answer(Client& client, const control_protocol::Reply& reply);
  void DropExpired();
  int PollTimeout() const;
  void Wake();
  void JoinWorkers();
};

ControlServer::Channel::~Channel() {
  for (auto& client : clients) close(client.fd);
  for (int fd : {listening, wake[0], wake[1]}) {
    if (fd >= 0) close(fd);
  }
}

void ControlServer::Channel::Answer(Client& client, const control_protocol::Reply& reply) {
  client.answer = control_protocol::Encode(reply);
  client.answering = true;
  // The answer gets a deadline of its own: a client that does not read it is let go too.
  client.deadline = Clock::now() + deadline;
  Send(client);
}

void ControlServer::Channel::Send(Client& client) {
  while (!client.answer.empty()) {
    const ssize_t sent = send(client.fd, client.answer.data(), client.answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    // The socket is full: the rest stays in `answer`, and Serve polls for POLLOUT and calls Send
    // again.
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (sent <= 0) break;
    client.answer.erase(0, static_cast<std::size_t>(sent));
  }
  // Reached when everything is sent or on an error; either way the client is closed, and fd -1
  // marks it for erasing.
  client.answer.clear();
  close(client.fd);
  client.fd = -1;
}

void ControlServer::Channel::Accept() {
  const int fd = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  // The deadline starts at accept and covers the whole request.
  clients.push_back({fd, ++lastId, Clock::now() + deadline, {}, {}, false, false});
  // A refused peer gets this answer and its request is never read.
  if (!PeerIsUs(fd)) Answer(clients.back(), {false, "not your scanner\n"});
}

void ControlServer::Channel::Receive(Client& client) {
  char buffer[4096];
  bool ended = false;
  while (true) {
    const ssize_t got = read(client.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got <= 0) {
      ended = true;
      break;
    }
    client.received.append(buffer, static_cast<std::size_t>(got));
    if (client.received.size() >= control_protocol::kMaxMessageBytes) break;
  }
  const bool whole = control_protocol::RequestComplete(client.received);
  // A partial request with the peer still open waits for more. A hang-up or reaching the cap
  // without an ending empty line is answered as malformed.
  if (!whole && !ended && client.received.size() < control_protocol::kMaxMessageBytes) return;
  control_protocol::Request request;
  if (!whole || !control_protocol::Decode(client.received, request))
    return Answer(client, {false, "malformed request\n"});
  Handle(client, std::move(request));
}

void ControlServer::Channel::Handle(Client& client, control_protocol::Request request) {
  client.handling = true;
  // max() keeps this client out of DropExpired and out of the PollTimeout minimum.
  client.deadline = Clock::time_point::max();
  std::lock_guard lock(mutex);
  Worker& worker = workers.emplace_back();
  worker.client = client.id;
  // The reference to the worker stays valid because std::list never moves its nodes. The lock is
  // held until the thread is stored, so JoinWorkers on another thread cannot take a Worker whose
  // thread is not set yet.
  worker.thread = std::thread([self = shared_from_this(), &worker, request = std::move(request)] {
    control_protocol::Reply reply = self->handler(request);
    {
      std::lock_guard done(self->mutex);
      worker.reply = std::move(reply);
      worker.done = true;
    }
    self->Wake();
  });
}

void ControlServer::Channel::AnswerHandled() {
  std::list<Worker> done;
  {
    std::lock_guard lock(mutex);
    for (auto it = workers.begin(); it != workers.end();) {
      auto next = std::next(it);
      // Splicing moves the nodes out under the lock, so the joins below run without blocking
      // workers that are finishing.
      if (it->done) done.splice(done.end(), workers, it);
      it = next;
    }
  }
  for (Worker& worker : done) {
    // The worker has set done, so the join waits at most for its Wake call.
    worker.thread.join();
    const auto client = std::find_if(clients.begin(), clients.end(), [&](const Client& c) { return c.id == worker.client; });
    // A client no longer in the list gets no answer.
    if (client == clients.end()) continue;
    client->handling = false;
    Answer(*client, worker.reply);
  }
}

void ControlServer::Channel::Wake() {
  const char byte = 1;
  // A full pipe wakes the serving thread as well.
  while (write(wake[1], &byte, 1) < 0 && errno == EINTR) {
  }
}

void ControlServer::Channel::JoinWorkers() {
  std::list<Worker> joined;
  {
    std::lock_guard lock(mutex);
    joined.swap(workers);
  }
  for (auto it = joined.begin(); it != joined.end();) {
    auto next = std::next(it);
    // Stop called inside a handler runs on that worker's thread, and a thread cannot join itself.
    if (it->thread.get_id() == std::this_thread::get_id()) {
      // Stopped from this handler: it ends after its answer, holding the channel until then.
      it->thread.detach();
      std::lock_guard lock(mutex);
      // Moved back into `workers` so the node that the running lambda refers to stays alive; the
      // lambda's `self` keeps the Channel alive.
      workers.splice(workers.end(), joined, it);
    } else {
      it->thread.join();
    }
    it = next;
  }
}

void ControlServer::Channel::DropExpired() {
  const auto now = Clock::now();
  for (auto& client : clients) {
    if (client.fd < 0 || client.handling || now < client.deadline) continue;
    if (!client.answering) {
      // What came while a handler ran on this thread came in time.
      Receive(client);
      if (client.answering || client.handling || client.fd < 0) continue;
    }
    if (client.answering) {
      // An answer not taken by its deadline is dropped unsent.
      close(client.fd);
      client.fd = -1;
    } else {
      LayerLog::Printf(LOG_WARN, "Control channel: a client did not send its request in time");
      // Told once, as far as the socket takes it at once: a client this slow is not waited for.
      Answer(client, {false, "the request did not come in time\n"});
      // Answer may leave the fd open when the socket is full, so it is closed here either way.
      if (client.fd >= 0) close(client.fd);
      client.fd = -1;
    }
  }
}

int ControlServer::Channel::PollTimeout() const {
  Clock::time_point first = Clock::time_point::max();
  for (const auto& client : clients) first = std::min(first, client.deadline);
  // No deadline at all gives -1: poll waits only for events, as when every client is being
  // handled.
  if (first == Clock::time_point::max()) return -1;
  // Rounding up keeps poll from waking just before the deadline and looping; 1.2 ms left gives 2,
  // and a deadline already past clamps to 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

void ControlServer::Channel::Serve() {
  std::vector<pollfd> watched;
  while (!stopping.load()) {
    watched.assign(
        {{wake[0], POLLIN, 0}, {listening, static_cast<short>(clients.size() < kMaxClients ? POLLIN : 0), 0}});
    for (const auto& client : clients) {
      const short events = client.handling ? 0 : client.answering ? POLLOUT : POLLIN;
      // A client being handled is not watched: its fd stays out of the poll.
      watched.push_back({client.handling ? -1 : client.fd, events, 0});
    }
    if (poll(watched.data(), watched.size(), PollTimeout()) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[0].revents) {
      char drained[64];
      // Drains every pending byte so the pipe stops reporting readable.
      while (read(wake[0], drained, sizeof drained) > 0) {
      }
      if (stopping.load()) break;
      AnswerHandled();
    }
    for (std::size_t i = 0; i < clients.size() && !stopping.load(); ++i) {
      if (!watched[i + 2].revents) continue;
      if (clients[i].answering) {
        Send(clients[i]);
      } else {
        Receive(clients[i]);
      }
    }
    if (stopping.load()) break;
    DropExpired();
    // Erasing only after the loop keeps the poll indexes aligned with the clients.
    std::erase_if(clients, [](const Client& client) { return client.fd < 0; });
    // Accepting last gives the new client its first poll in the next round.
    if (watched[1].revents & POLLIN) Accept();
  }
}

ControlServer::~ControlServer() { Stop(); }

bool ControlServer::Bind(int& listening, std::string& error) {
  sockaddr_un address{};
  if (!FillAddress(m_path, address)) return (error = "socket path too long: " + m_path), false;
  if (!FolderIsPrivate(m_path)) return (error = "the runtime folder of " + m_path + " is not private"), false;
  if (SomeoneListens(address)) return (error = "another scanner already serves " + m_path), false;
  // Removes a leftover socket file, which would otherwise make bind fail.
  unlink(m_path.c_str());
  listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listening < 0 || bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      chmod(m_path.c_str(), 0600) != 0 || listen(listening, static_cast<int>(kMaxClients)) != 0) {
    error = "cannot listen on " + m_path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool ControlServer::Start(std::string& error) {
  auto channel = std::make_shared<Channel>();
  channel->handler = m_handler;
  channel->deadline = m_deadline;
  m_path = control_protocol::SocketPath(error);
  if (m_path.empty()) return false;
  const bool bound = Bind(channel->listening, error);
  if (!bound || pipe2(channel->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    // The listening fd itself is closed by the Channel's destructor when `channel` goes out of
    // scope.
    if (channel->listening >= 0) unlink(m_path.c_str());
    if (bound) error = std::string("cannot make the wake-up pipe: ") + std::strerror(errno);
    return false;
  }
  m_channel = channel;
  // The thread holds its own shared_ptr to the channel.
  m_thread = std::thread([channel] { channel->Serve(); });
  LayerLog::Printf(LOG_INFO, "Control channel on %s", m_path.c_str());
  return true;
}

void ControlServer::Stop() {
  // Does nothing when the server was never started or is already stopped.
  if (!m_thread.joinable()) return;
  m_channel->stopping = true;
  m_channel->Wake();
  m_thread.join();
  // After Serve has returned no new worker can start, since only the serving thread calls Handle.
  m_channel->JoinWorkers();
  m_channel.reset();
  unlink(m_path.c_str());
}

}  // namespace fenrowe
