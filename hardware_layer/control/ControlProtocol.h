// The control channel between fenrowe-ctl and the hardware layer: a UNIX stream socket in
// $XDG_RUNTIME_DIR, one request per connection. A request is its command and its arguments,
// one a line, ended by an empty line; the reply is "ok" or "error" on its first line, then
// its text, and the server closes the connection.
#pragma once

#include <string>
#include <vector>

namespace fenrowe {

namespace control_protocol {
inline constexpr std::size_t kMaxMessageBytes = 256 * 1024;

struct Request {
  std::string command;
  std::vector<std::string> arguments;
};

struct Reply {
  bool ok = false;
  std::string text;
};

// Empty with `error` set when $XDG_RUNTIME_DIR is not set.
std::string SocketPath(std::string& error);
std::string Encode(const Request& request);
std::string Encode(const Reply& reply);
// false when the text is not a whole request (no ending empty line, a line too many).
bool Decode(const std::string& text, Request& request);
Reply DecodeReply(const std::string& text);
bool WriteAll(int fd, const std::string& data);
// Reads until `complete` says the text is whole, the peer closes, or kMaxMessageBytes.
std::string ReadMessage(int fd, bool (*complete)(const std::string&));
bool RequestComplete(const std::string& text);
}  // namespace control_protocol

}  // namespace fenrowe
