// fenrowe-ctl: drives the virtual scanner of a running Quillon through its control channel.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "control/ControlProtocol.h"

namespace control_protocol = fenrowe::control_protocol;

namespace {
const char kUsage[] =
    "Usage: fenrowe-ctl COMMAND [ARGUMENT...]\n"
    "Drives the virtual scanner of the Quillon that runs in your session.\n"
    "\n"
    "Commands:\n"
    "  press N        press scanner button N (1 to 4)\n"
    "  load FILE...   put page images (JPEG, PNG, TIFF, PDF) into the feeder, in this order;\n"
    "                 each page of a PDF is a sheet of its own\n"
    "  empty          take every page out of the feeder\n"
    "  unplug         unplug the scanner\n"
    "  plug           plug the scanner back in\n"
    "  scan           ask for a scan, as the scanner's own scan key does\n"
    "  cancel         ask to cancel the running scan, as the scanner's stop key does\n"
    "  state          show the scanner's state\n"
    "  help           show this text\n"
    "\n"
    "The channel is the socket $XDG_RUNTIME_DIR/fenrowe.sock; only you can use it.\n"
    "Exit status: 0 done, 1 refused or no scanner reachable, 2 wrong use.\n";

// Uses the same XDG_RUNTIME_DIR rule as the server, so both sides must see the same value.
int Connect(std::string& error) {
  const std::string path = control_protocol::SocketPath(error);
  if (path.empty()) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return (error = "socket path too long"), -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) close(fd);
  error = "no virtual scanner answers on " + path + " (is Quillon running?)";
  return -1;
}

// Files go with their full paths: the scanner runs in another folder.
bool AddFiles(int argc, char** argv, control_protocol::Request& request) {
  for (int i = 2; i < argc; ++i) {
    char resolved[PATH_MAX];
    // realpath makes the path absolute and fails for a file that does not exist.
    if (!realpath(argv[i], resolved)) {
      std::fprintf(stderr, "fenrowe-ctl: cannot find %s\n", argv[i]);
      return false;
    }
    // Each argument travels as one line, so a line break would split the path into two arguments.
    if (std::strchr(resolved, '\n')) {
      std::fprintf(stderr, "fenrowe-ctl: a file name with a line break cannot be loaded: %s\n", argv[i]);
      return false;
    }
    request.arguments.push_back(resolved);
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  // No command at all is wrong use (usage on stderr, exit 2); asking for help prints to stdout and
  // exits 0.
  if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0 ||
      std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  control_protocol::Request request{argv[1], {}};
  if (request.command == "load") {
    // "load" with no file is wrong use and ends before any connection.
    if (argc < 3) return std::fputs(kUsage, stderr), 2;
    if (!AddFiles(argc, argv, request)) return 1;
  } else {
    // Other arguments go as given; the server checks their number and form.
    for (int i = 2; i < argc; ++i) request.arguments.push_back(argv[i]);
  }
  std::string error;
  const int fd = Connect(error);
  if (fd < 0) {
    std::fprintf(stderr, "fenrowe-ctl: %s\n", error.c_str());
    return 1;
  }
  // A failed write is not checked here; the reply read below then comes back empty or cut short.
  control_protocol::WriteAll(fd, control_protocol::Encode(request));
  // Closing the write half gives the server end-of-file, so a request without its ending empty
  // line is answered as malformed at once instead of waiting for the deadline.
  shutdown(fd, SHUT_WR);
  // With no completeness test, this reads until the server closes the connection, which it does
  // after every reply.
  const control_protocol::Reply reply = control_protocol::DecodeReply(control_protocol::ReadMessage(fd, nullptr));
  close(fd);
  // A lost connection gives an empty reply, which decodes to ok false with empty text: nothing is
  // printed and the exit status is 1.
  std::fputs(reply.text.c_str(), reply.ok ? stdout : stderr);
  return reply.ok ? 0 : 1;
}
