// One fenrowe-sane process (sane/SaneChannel.h) and the socket to it. The helper ends with the
// thread that started it; after that any one thread at a time may talk to it. A helper that is
// dropped is stopped and waited for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fenrowe {

class SaneHelper {
 public:
  // Null with `error` set when the helper cannot be started.
  static std::unique_ptr<SaneHelper> Start(const std::string& path, std::string& error);
  ~SaneHelper();
  SaneHelper(const SaneHelper&) = delete;
  SaneHelper& operator=(const SaneHelper&) = delete;

  bool Send(const std::string& line);
  // The next line, split into its fields; false when the helper ended, sent what is no line
  // or stayed silent for `timeoutMs`.
  bool Receive(std::vector<std::string>& fields, int timeoutMs);
  // Exactly `size` bytes, as Receive.
  bool ReceiveBytes(std::uint8_t* data, std::size_t size, int timeoutMs);
  pid_t Pid() const { return m_pid; }

 private:
  SaneHelper() = default;
  bool Fill(int timeoutMs);
  void Stop();

  pid_t m_pid = -1;
  int m_socket = -1;
  std::vector<char> m_buffer;
  std::size_t m_taken = 0;
};

}  // namespace fenrowe
