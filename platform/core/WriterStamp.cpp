#include "WriterStamp.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace writer_stamp {

namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Field 22 of /proc/self/stat, this process's start time. The command name in field 2 may hold
// blanks and parentheses, so the fields are counted from its last ")". Unchanged when /proc
// does not answer.
void ReadStartTime(std::string& start) {
  const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buffer[1024];
  const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (got <= 0) return;
  const std::string line(buffer, static_cast<std::size_t>(got));
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int number = 3; number <= 22 && fields >> field; ++number)
    if (number == 22) start = field;
}

}  // namespace

// Looked up each time: a forked child is a writer of its own.
std::string OfThisProcess() {
  // Should /proc not answer, the stamp names no start time that any process has.
  std::string start(1, '0');
  ReadStartTime(start);
  std::string stamp = std::to_string(::getpid());
  stamp += '-';
  stamp += start;
  return stamp;
}

bool IsStamp(std::string_view text) {
  const std::size_t dash = text.find('-');
  return dash != std::string_view::npos && AllDigits(text.substr(0, dash)) && AllDigits(text.substr(dash + 1));
}

}  // namespace writer_stamp
