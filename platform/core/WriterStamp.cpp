#include "WriterStamp.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <sstream>

namespace writer_stamp {

namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

enum class Lookup { kFound, kGone, kUnknown };

// Field 22 of /proc/<pid>/stat, the start time. The command name in field 2 may hold blanks
// and parentheses, so the fields are counted from its last ")".
Lookup StartTimeOf(const std::string& pid, std::string& start) {
  std::string path = "/proc/";
  path += pid;
  path += "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ESRCH ? Lookup::kGone : Lookup::kUnknown;
  char buffer[1024];
  const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (got <= 0) return got == 0 || errno == ESRCH ? Lookup::kGone : Lookup::kUnknown;
  const std::string line(buffer, static_cast<std::size_t>(got));
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return Lookup::kUnknown;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int number = 3; number <= 22 && fields >> field; ++number) {
    if (number == 22) {
      start = field;
      return Lookup::kFound;
    }
  }
  return Lookup::kUnknown;
}

}  // namespace

// Looked up each time: a forked child is a writer of its own.
std::string OfThisProcess() {
  const std::string pid = std::to_string(::getpid());
  // Should /proc not answer, the stamp names no start time that any process has.
  std::string start(1, '0');
  StartTimeOf(pid, start);
  std::string stamp = pid;
  stamp += '-';
  stamp += start;
  return stamp;
}

bool IsStamp(std::string_view text) {
  const std::size_t dash = text.find('-');
  return dash != std::string_view::npos && AllDigits(text.substr(0, dash)) && AllDigits(text.substr(dash + 1));
}

bool WriterRuns(std::string_view stamp) {
  if (!IsStamp(stamp)) return true;
  const std::size_t dash = stamp.find('-');
  std::string start;
  switch (StartTimeOf(std::string(stamp.substr(0, dash)), start)) {
    case Lookup::kGone: return false;
    case Lookup::kUnknown: return true;
    case Lookup::kFound: return start == stamp.substr(dash + 1);
  }
  return true;
}

}  // namespace writer_stamp
