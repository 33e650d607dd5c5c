/*
 * Frames the messages of the control channel. The client encodes a Request, sends it with WriteAll
 * and reads until the server closes; the server gathers bytes until RequestComplete holds and then
 * calls Decode. A reply has no terminator: its end is the end of the connection.
 */
#include "control/ControlProtocol.h"

#include <cerrno>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace fenrowe {

namespace control_protocol {
std::string SocketPath(std::string& error) {
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  // A relative value is treated as unset.
  if (!folder || folder[0] != '/') {
    error = "XDG_RUNTIME_DIR is not set";
    return std::string();
  }
  return std::string(folder) + "/fenrowe.sock";
}

std::string Encode(const Request& request) {
  std::string text = request.command + "\n";
  for (const auto& argument : request.arguments) text += argument + "\n";
  // The extra newline after the last argument makes the ending empty line; for example, {"press",
  // {"1"}} gives "press\n1\n\n".
  return text + "\n";
}

std::string Encode(const Reply& reply) { return std::string(reply.ok ? "ok" : "error") + "\n" + reply.text; }

bool RequestComplete(const std::string& text) {
  return text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0;
}

bool Decode(const std::string& text, Request& request) {
  if (!RequestComplete(text)) return false;
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  // The last line is the empty one that ends the request.
  lines.pop_back();
  // "\n\n" gives an empty command and is refused.
  if (lines.empty() || lines[0].empty()) return false;
  request.command = lines[0];
  request.arguments.assign(lines.begin() + 1, lines.end());
  return true;
}

Reply DecodeReply(const std::string& text) {
  Reply reply;
  const auto newline = text.find('\n');
  const std::string head = text.substr(0, newline);
  reply.ok = head == "ok";
  // With no newline, a bare "ok" or "error" has empty text; any other text, an empty one included,
  // is kept whole with ok false.
  reply.text = newline == std::string::npos ? (reply.ok || head == "error" ? "" : text) : text.substr(newline + 1);
  return reply;
}

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL: a peer that hung up must not end the whole process with SIGPIPE.
    const ssize_t written = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    // A send that returns 0 counts as failure, so the loop cannot spin without progress.
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

std::string ReadMessage(int fd, bool (*complete)(const std::string&)) {
  std::string text;
  char buffer[4096];
  // The size is checked before each read, so the text can pass kMaxMessageBytes by up to one
  // buffer. With a null `complete`, reading goes on until the peer closes.
  while (text.size() < kMaxMessageBytes && !(complete && complete(text))) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}
}  // namespace control_protocol

}  // namespace fenrowe
