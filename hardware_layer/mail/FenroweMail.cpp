// fenrowe-mail: sends one message by SMTP for the hardware layer (mail/SmtpRequest.h).
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "mail/SmtpRequest.h"
#include "mail/SmtpTransfer.h"

namespace {
// Addresses, a subject, a password and file names: far below this.
constexpr std::size_t kMaxRequestBytes = 1 << 20;

bool ReadRequest(std::string& text) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > kMaxRequestBytes) return false;
  }
}

int Fail(const std::string& error) {
  std::fputs(error.c_str(), stdout);
  return 1;
}
}  // namespace

int main() {
  std::string text;
  const bool read = ReadRequest(text);
  auto request = read ? fenrowe::SmtpRequest::Decode(text) : std::nullopt;
  std::fill(text.begin(), text.end(), '\0');
  if (!request) return Fail("the mail request did not arrive whole");
  std::string error;
  const bool sent = fenrowe::SendBySmtp(*request, error);
  std::fill(request->password.begin(), request->password.end(), '\0');
  return sent ? 0 : Fail(error);
}
